#!/bin/bash
# Installs the build into a fresh folder and checks the tree as the desktop
# and Debian see it: programs, help file, desktop entry, metainfo, icons,
# record file type and manual pages; the installed programs run.
# usage: check_install_tree.sh BUILD_DIR DESKTOP_SOURCE_DIR
set -u
build=$1
desktop=$2
id=com.kestrix.Telmora
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1 \
    || { cat "$root/install.log" >&2; fail "cmake --install failed"; exit 1; }

for file in bin/telmora bin/telmora-cli bin/telmora-sim \
            share/telmora/quorvel.hlp \
            share/applications/$id.desktop \
            share/metainfo/$id.metainfo.xml \
            share/mime/packages/$id.xml \
            share/icons/hicolor/scalable/apps/$id.svg \
            share/man/man1/telmora.1.gz share/man/man1/telmora-cli.1.gz \
            share/man/man1/telmora-sim.1.gz \
            share/doc/telmora/copyright share/doc/telmora/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in telmora telmora-cli telmora-sim; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# Every PNG has the size its folder names, and at least the sizes menus use.
for size in 16 24 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ] \
        || fail "no ${size}x${size} icon"
done
for png in "$prefix"/share/icons/hicolor/*/apps/$id.png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    actual=$(file -b "$png" | sed -nE 's/^PNG image data, ([0-9]+) x ([0-9]+),.*/\1x\2/p')
    [ "$actual" = "$folder" ] || fail "$png is ${actual:-not a PNG}, its folder says $folder"
done

# The desktop entry, the metainfo and the type agree with each other.
entry=$prefix/share/applications/$id.desktop
grep -qx "Icon=$id" "$entry" || fail "the desktop entry's icon is not $id"
grep -qx 'Exec=telmora %f' "$entry" || fail "the desktop entry does not pass the file (%f)"
type=$(sed -nE 's/.*<mime-type type="([^"]+)".*/\1/p' "$prefix/share/mime/packages/$id.xml")
grep -qx "MimeType=$type;" "$entry" || fail "the desktop entry does not open $type"
grep -q "<mediatype>$type</mediatype>" "$prefix/share/metainfo/$id.metainfo.xml" \
    || fail "the metainfo does not name $type"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not launch $id.desktop"
grep -q '@' "$prefix/share/metainfo/$id.metainfo.xml" && fail "the metainfo has an unfilled @VARIABLE@"

# A .crf file is of that type once the type database is built.
if command -v update-mime-database >/dev/null; then
    errors=$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1)
    [ -z "$errors" ] || fail "update-mime-database: $errors"
    grep -q "^50:$type:\*\.crf\$" "$prefix/share/mime/globs2" \
        || fail "*.crf is not of type $type in globs2"
else
    fail "update-mime-database is missing: install the Debian package shared-mime-info"
fi

# The installed programs run from the installed tree.
"$prefix/bin/telmora-cli" --help >/dev/null 2>&1 || fail "installed telmora-cli --help failed"
# telmora-cli lists every command itself, on standard output, also those it
# hands over to its private painting program.
"$prefix/bin/telmora-cli" --help 2>/dev/null | grep -q "telmora-cli chart" \
    || fail "installed telmora-cli --help does not list its painting commands"
[ -x "$prefix/libexec/telmora/telmora-cli-painting" ] \
    || fail "libexec/telmora/telmora-cli-painting is not installed"
"$prefix/bin/telmora-sim" --help >/dev/null 2>&1 || fail "installed telmora-sim --help failed"
version=$("$prefix/bin/telmora" --version 2>&1)
[ "$version" = "Kestrix Telmora 2.1" ] || fail "installed telmora --version said: $version"
# The commands that paint live in a program of their own, which the
# installed telmora-cli must find.
printf '7,1414310400,90,False,False,1234,,A01234FFFFFF\r\n' >"$root/one.crf"
"$prefix/bin/telmora-cli" chart "$root/one.crf" --sensor 7 --kind rssi --csv "$root/chart.csv" \
    >"$root/chart.log" 2>&1 || fail "installed telmora-cli chart failed: $(cat "$root/chart.log")"
grep -q "^RSSI Distribution for ID=7" "$root/chart.csv" 2>/dev/null \
    || fail "installed telmora-cli chart wrote no distribution"
for page in telmora telmora-cli telmora-sim; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" \
        || fail "man cannot show $page.1.gz"
done

[ "$failed" -eq 0 ] && echo "installed tree in $prefix is complete"
exit "$failed"
