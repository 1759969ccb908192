#!/bin/bash
# A mistake on telmora's command line gets the usage on standard error and
# status 2, with a display and without one (no DISPLAY, no WAYLAND_DISPLAY,
# no QT_QPA_PLATFORM: Qt could not start a window system).
# usage: check_bad_option.sh TELMORA
set -u
program=$1
failed=0
for option in --bogus-option -x "--platform"; do
    err=$(env -i PATH=/usr/bin:/bin LC_ALL=C HOME="${TMPDIR:-/tmp}" "$program" $option 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 2 ]; then
        echo "FAIL: telmora $option without a display ended with $status, not 2: $err" >&2
        failed=1
    fi
    case $err in
        *"usage: telmora"*) ;;
        *) echo "FAIL: telmora $option without a display printed no usage: $err" >&2; failed=1 ;;
    esac
done
# With a display (offscreen) the same.
err=$(env -i PATH=/usr/bin:/bin LC_ALL=C QT_QPA_PLATFORM=offscreen HOME="${TMPDIR:-/tmp}" "$program" --bogus-option 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || { echo "FAIL: with a display the status is $status, not 2" >&2; failed=1; }
exit $failed
