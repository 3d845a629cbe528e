#!/usr/bin/env bash
# screenshot.sh SAMPLE_EXE OUT_PNG [ARGS]: shows the sample in a Wine desktop
# on the session's display and saves a screenshot of the whole screen.
# Run inside scripts/wine-session (it provides DISPLAY and the prefix).
set -u
exe=$1; out=$2; shift 2
wine explorer /desktop=shot,1024x768 "$exe" "$@" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 200); do
  xwininfo -root -tree 2>/dev/null | grep -q 'shot' && break
  sleep 0.1
done
sleep 4   # let the program paint inside the desktop
import -window root "$out"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
