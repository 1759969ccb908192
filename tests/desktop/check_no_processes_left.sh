#!/usr/bin/env bash
# Fails, naming them, when processes started by a test run are still running
# after it: programs of ours or the Xvfb servers of the widget tests. The run
# marks everything it starts with TELMORA_TEST_RUN in the environment, which
# children inherit; the processes found are ended so that they do not pile
# up on the machine.
#   check_no_processes_left.sh MARK
set -u
mark=${1:?usage: check_no_processes_left.sh MARK}

left() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = $$ ] && continue
        # Processes come and go meanwhile, and some cannot be read: skip them.
        { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qx "TELMORA_TEST_RUN=$mark" || continue
        # The shell that runs this check and its parents carry the mark too.
        case "$(cat "$dir/comm" 2>/dev/null)" in
            telmora*|Xvfb|xvfb-run|socat) echo "$pid" ;;
        esac
    done
}

# A test's program may still be on its way out: give it a few seconds.
for _ in $(seq 1 50); do
    [ -z "$(left)" ] && { echo "no process of the test run is left"; exit 0; }
    sleep 0.1
done

echo "processes started by the tests are still running:" >&2
for pid in $(left); do
    ps -o pid=,ppid=,user=,args= -p "$pid" >&2
    kill -TERM "$pid" 2>/dev/null
done
exit 1
