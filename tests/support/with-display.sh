#!/bin/sh
# Runs one test program on an X display of its own: Xvfb picks a free display
# number itself (-displayfd), so windowed test programs can run side by side
# without covering each other's windows or taking each other's focus.
set -u
numfile=$(mktemp "${TMPDIR:-/tmp}/vorn-display.XXXXXX") || exit 1
# Xvfb's own output goes nowhere: a server slow to end must not hold the
# output pipe CTest waits on.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$numfile" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "with-display: Xvfb did not start" >&2
    rm -f "$numfile"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$numfile")"
export DISPLAY
rm -f "$numfile"
# Run the program in the background so that a stop (CTest's time limit) is
# passed on to it and the display goes with it. It leads a process group of
# its own, so that what it started and left behind (a window manager, a
# server, the program under test) ends with it even when it was killed.
setsid "$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' INT TERM
wait "$child"
status=$?
if kill -0 "$child" 2>/dev/null; then # interrupted: wait for its real end
  wait "$child"
  status=$?
fi
kill -KILL "-$child" 2>/dev/null
kill "$xvfb" 2>/dev/null
# Xvfb ends at once when told; one that does not is not waited on for long.
tries=0
while kill -0 "$xvfb" 2>/dev/null && [ "$tries" -lt 50 ]; do
  tries=$((tries + 1))
  sleep 0.1
done
kill -KILL "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit "$status"
