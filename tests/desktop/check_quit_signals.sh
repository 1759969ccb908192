#!/bin/bash
# Checks that the program ends in an orderly way, with status 0, when it is
# told to stop by SIGTERM, SIGHUP or SIGINT, rather than being killed by the
# signal's default action.
# usage: check_quit_signals.sh PROGRAM
set -u
program=$1
failed=0
for signal in TERM HUP INT; do
    number=$(kill -l "$signal")
    QT_QPA_PLATFORM=offscreen "$program" </dev/null >/dev/null 2>&1 &
    pid=$!
    # Wait until the program catches the signal, so that the default action
    # of a program still starting is not taken for a failure.
    caught=0
    for _ in $(seq 1 300); do
        mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || break
        [ -n "$mask" ] || break
        if (( (16#$mask >> (number - 1)) & 1 )); then
            caught=1
            break
        fi
        sleep 0.1
    done
    if [ "$caught" -ne 1 ]; then
        echo "FAIL: $program never caught SIG$signal" >&2
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        failed=1
        continue
    fi
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: after SIG$signal $program ended with status $status" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "$program quits on SIGTERM, SIGHUP and SIGINT"
exit "$failed"
