#!/usr/bin/env bash
# A live acquisition without the radio hardware: starts the simulated
# receiver (telmora-sim), registers it as port number 9 in Telmora's
# settings, then starts Telmora. Closing Telmora stops the simulator and
# puts tm.ini back as it was (or removes it when there was none), so that
# no mapping to the simulator's deleted link is left behind.
#   scripts/demo.sh [telmora-sim options]     (./run demo builds first)
set -euo pipefail
cd "$(dirname "$0")/.."

port=9
sim=build/tools/sim/telmora-sim
telmora=build/app/telmora
settings=build/app/tm.ini

for program in "$sim" "$telmora"; do
  if [ ! -x "$program" ]; then
    echo "$program is missing; build first (./run demo does)." >&2
    exit 1
  fi
done
# Telmora keeps tm.ini beside itself only when it may write there; anywhere
# else the registration would not reach it.
if [ ! -w "$(dirname "$settings")" ]; then
  echo "$(dirname "$settings") is not writable, so the demo cannot register the simulated port there." >&2
  exit 1
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/telmora-demo.XXXXXX")
sim_pid=""
had_settings=0
if [ -e "$settings" ]; then
  cp -p "$settings" "$workdir/tm.ini.before"
  had_settings=1
fi
# shellcheck disable=SC2317  # called through the trap
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  # What Telmora changed during the demo goes with the demo's mapping.
  if [ "$had_settings" -eq 1 ]; then
    cp -p "$workdir/tm.ini.before" "$settings"
  else
    rm -f "$settings"
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$sim" --link "$workdir/receiver" --register "$port" --settings "$settings" "$@" \
  > "$workdir/sim.out" &
sim_pid=$!

for _ in $(seq 100); do
  if grep -q '^Receiver on ' "$workdir/sim.out"; then
    break
  fi
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "The simulated receiver did not start (see its message above)." >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^Receiver on ' "$workdir/sim.out"; then
  echo "The simulated receiver did not announce its port within 10 seconds." >&2
  exit 1
fi

cat <<EOF

Telmora demo
  A simulated receiver (telmora-sim) stands in for the radio and its
  sensors. It is registered as port number $port (COM$port = $workdir/receiver),
  and Telmora opens with port number $port selected.

  1. Press "Start Acquisition" and name a record file: received lines appear
     in the log within a second or two.
  2. Press "Stop Acquisition" when you like, then "Analyse record" and pick the
     same file to see the table of sensors.
  Close Telmora to end the demo; the simulated receiver stops with it, and
  $settings is put back as it was before the demo.

EOF

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; starting Telmora under Xvfb (xvfb-run)."
  xvfb-run -a "$telmora" || status=$?
else
  "$telmora" || status=$?
fi
exit "${status:-0}"
