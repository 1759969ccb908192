#!/bin/bash
# An installed Telmora writes nothing under its prefix, whoever runs it: the
# settings go to the user's configuration folder, record files are proposed
# in the user's documents folder, and settings of an earlier version are
# taken over. Checked as the current user and, when the tests run as root,
# as the unprivileged user nobody too.
# usage: check_installed_paths.sh BUILD_DIR
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
prefix=$root/usr
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

cmake --install "$build" --prefix "$prefix" >"$root/install.log" 2>&1 \
    || { cat "$root/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
# What an old version run as root left beside the program.
printf '[Comms]\r\nPort=7\r\n' >"$prefix/bin/tm.ini"
snapshot() { (cd "$prefix" && find . -printf '%p %y %s %m %T@\n' | sort); }
before=$(snapshot)

taken_port=""
# check LABEL OWNER RUNNER...: runs the installed program through RUNNER with
# HOME set to a fresh folder owned by the user RUNNER makes.
check() {
    local label=$1 owner=$2
    shift 2
    local home=$root/home-$label work=$root/work-$label
    mkdir -p "$home" "$work"
    [ -n "$owner" ] && chown -R "$owner" "$home" "$work"
    # Called only in a subshell of its own ($(...) or &): the subshell
    # becomes the runner, which becomes the program, so that the process id
    # taken with $! is the program's own and ending it ends the program.
    run() {
        cd "$work" && exec "$@" env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C \
            QT_QPA_PLATFORM=offscreen ${TELMORA_TEST_RUN:+TELMORA_TEST_RUN="$TELMORA_TEST_RUN"} \
            "${program[@]}"
    }
    local runner=("$@")
    # No display needed for --paths.
    local program=(env -u QT_QPA_PLATFORM "$prefix/bin/telmora" --paths)
    local paths
    paths=$(run "${runner[@]}" 2>"$root/$label.err") || fail "$label: --paths failed: $(cat "$root/$label.err")"
    local expected="Settings: $home/.config/Telmora/tm.ini
Records: $home/Documents/Telmora
Port trace: $home/.config/Telmora/APRO.TRC"
    [ "$paths" = "$expected" ] || fail "$label: --paths said:
$paths
expected:
$expected"

    # A real run that writes the settings: the report of a record file puts
    # the file among the recent ones in tm.ini.
    local record=$home/Documents/Telmora/one.crf
    mkdir -p "$(dirname "$record")"
    printf '7,1414310400,90,False,False,1234,,A01234FFFFFF\r\n' >"$record"
    [ -n "$owner" ] && chown -R "$owner" "$home"
    program=("$prefix/bin/telmora" "$record")
    run "${runner[@]}" >"$root/$label.run" 2>&1 &
    local pid=$! settings=$home/.config/Telmora/tm.ini
    for _ in $(seq 1 200); do
        grep -qs "one.crf" "$settings" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    grep -qs "one.crf" "$settings" \
        || fail "$label: $settings does not list the record file opened: $(cat "$root/$label.run")"
    # The earlier settings were taken over: the user's own old ones when
    # there are some, else those beside the program.
    taken_port=$(sed -n 's/^Port=\([0-9]*\).*/\1/p' "$settings")
    [ -z "$(ls -A "$work")" ] || fail "$label: the current folder got $(ls -A "$work")"
}

# As the current user, with the user's own settings of an earlier version.
mkdir -p "$root/home-self/.local/share/Kestrix/Telmora"
printf '[Comms]\r\nPort=4\r\n' >"$root/home-self/.local/share/Kestrix/Telmora/tm.ini"
check self "" env
[ "$taken_port" = 4 ] || fail "self: the port number taken over is '$taken_port', not 4 (the user's old settings)"

if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null; then
        check nobody 65534:65534 setpriv --reuid=65534 --regid=65534 --clear-groups
        [ "$taken_port" = 7 ] || fail "nobody: the port number taken over is '$taken_port', not 7 (beside the program)"
    else
        echo "setpriv is missing: the run as an unprivileged user is skipped"
    fi
else
    echo "not root: the run as another, unprivileged user is skipped"
fi

after=$(snapshot)
[ "$before" = "$after" ] || fail "the installed tree changed:
$(diff <(echo "$before") <(echo "$after"))"

[ "$failed" -eq 0 ] && echo "the installed program keeps its files in the user's folders"
exit "$failed"
