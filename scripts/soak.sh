#!/usr/bin/env bash
# A long recording in the real window: the simulated receiver sends 60 lines
# a second (the full speed of the 9600-baud line) while Telmora, started
# under Xvfb and driven with xdotool as a user would drive it, records them.
# At the end it reports the lines sent, the lines recorded, the malformed
# record lines, and the window's memory at the start and the end.
#   scripts/soak.sh [MINUTES] [--kill]   (default 10; needs a build in build/)
# With --kill the window is ended with kill -9 instead of "Stop Acquisition":
# the record file must then hold whole, well-formed lines only, and the lines
# lost are those of the last tick.
# The work folder (record file, logs, memory samples) is kept and named at
# the end. Exit status 0 when every line sent was recorded (with --kill: all
# but the last second's), well formed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

minutes=${1:-10}
kill_window=${2:-}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ] \
  || { [ -n "$kill_window" ] && [ "$kill_window" != --kill ]; }; then
  echo "usage: scripts/soak.sh [MINUTES] [--kill]   (whole minutes, at least 1)" >&2
  exit 2
fi

if [ -z "${TELMORA_SOAK_DISPLAY:-}" ]; then
  for program in xvfb-run xdotool; do
    if ! command -v "$program" > /dev/null; then
      echo "$program is missing (apt-get install xvfb xdotool)." >&2
      exit 1
    fi
  done
  # A display of its own, whatever display the caller has.
  exec env TELMORA_SOAK_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

sim=$root/build/tools/sim/telmora-sim
cli=$root/build/tools/cli/telmora-cli
telmora=$root/build/app/telmora
for program in "$sim" "$cli" "$telmora"; do
  if [ ! -x "$program" ]; then
    echo "$program is missing; build first (cmake --build build)." >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/telmora-soak.XXXXXX")
# A copy of the program keeps its settings beside itself, in the work
# folder: the soak never touches the build's tm.ini.
mkdir -p "$work/app"
cp "$telmora" "$work/app/telmora"
port=9
records=$work/soak.crf
sim_pid=""
telmora_pid=""
# shellcheck disable=SC2317  # called through the trap
cleanup() {
  for pid in "$sim_pid" "$telmora_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

"$sim" --link "$work/receiver" --register "$port" --settings "$work/app/tm.ini" \
  --rate 60 --seed 1 --log "$work/sent.log" > "$work/sim.out" 2> "$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^Receiver on ' "$work/sim.out" && break
  sleep 0.1
done
if ! grep -q '^Receiver on ' "$work/sim.out"; then
  echo "The simulated receiver did not start:" >&2
  cat "$work/sim.err" >&2
  exit 1
fi

"$work/app/telmora" > "$work/telmora.out" 2> "$work/telmora.err" &
telmora_pid=$!
window=$(xdotool search --sync --name '^Kestrix Telmora 2.1$' | head -n 1)
sleep 2
rss_start=$(rss_kib "$telmora_pid")

# "Start Acquisition" (at 156,334, 100 x 25 in the window), then the record
# file's name typed into the save dialog.
xdotool mousemove --window "$window" 206 346 click 1
dialog=$(xdotool search --sync --name '^Enter Coverage Report Filename$' | head -n 1)
sleep 1
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$records"
xdotool key Return
for _ in $(seq 100); do
  [ -s "$records" ] && break
  sleep 0.1
done
if [ ! -s "$records" ]; then
  echo "Recording did not start (no record file after 10 seconds); see $work" >&2
  import -window root "$work/screen.png" 2>/dev/null || true
  exit 1
fi
rss_recording=$(rss_kib "$telmora_pid")
started=$SECONDS
echo "Recording to $records for $minutes minute(s); memory samples in $work/memory.log"

end=$((SECONDS + minutes * 60))
while [ "$SECONDS" -lt "$end" ]; do
  sleep 10
  if ! kill -0 "$telmora_pid" 2>/dev/null; then
    echo "Telmora ended during the soak; see $work/telmora.err" >&2
    exit 1
  fi
  echo "$SECONDS $(rss_kib "$telmora_pid") $(wc -l < "$records")" >> "$work/memory.log"
done
rss_end=$(rss_kib "$telmora_pid")
recorded_seconds=$((SECONDS - started))
import -window root "$work/screen.png" 2>/dev/null || true

if [ -n "$kill_window" ]; then
  # The window dies in the middle of the recording; the receiver is stopped
  # right after, so "sent" counts what reached the port before the end.
  kill -KILL "$telmora_pid"
  wait "$telmora_pid" 2>/dev/null || true
  telmora_pid=""
  kill -TERM "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
else
  # The receiver stops first; a few ticks take in what it sent last, then
  # "Stop Acquisition".
  kill -TERM "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
  sleep 3
  xdotool mousemove --window "$window" 206 346 click 1
  sleep 1
fi

sent=$(wc -l < "$work/sent.log")
recorded=$(wc -l < "$records")
malformed=$(grep -cvE $'^[0-9]{1,3},-?[0-9]+,[0-9]{1,3},(True|False),(True|False),[0-9]+,,[0-9A-F]{6}FFFFFF\r$' \
  "$records" || true)
report_status=0
"$cli" report "$records" > "$work/report.txt" 2> "$work/report.err" || report_status=$?

cat <<EOF
Soak of $minutes minute(s)${kill_window:+ ended by kill -9}, the receiver set to 60 lines a second
  recording time:    $recorded_seconds s (about $((sent / (recorded_seconds > 0 ? recorded_seconds : 1))) lines a second sent)
  lines sent:        $sent
  lines recorded:    $recorded
  malformed lines:   $malformed
  window memory:     $rss_start KiB at start, $rss_recording KiB once recording, $rss_end KiB at the end
  telmora-cli report: exit status $report_status, $(head -n 1 "$work/report.txt")
  work folder:       $work
EOF
if [ -s "$work/telmora.err" ]; then
  echo "Telmora's error output ($work/telmora.err):"
  head -n 20 "$work/telmora.err"
fi
if [ -n "$kill_window" ]; then
  echo "  ended with kill -9: $((sent - recorded)) line(s) sent but not in the file"
  # At most the lines of the last tick and the second the kill took.
  [ $((sent - recorded)) -le 120 ] && [ "$malformed" -eq 0 ] && [ "$report_status" -eq 0 ]
else
  [ "$sent" -eq "$recorded" ] && [ "$malformed" -eq 0 ] && [ "$report_status" -eq 0 ]
fi
