#!/bin/sh
# Runs one test program on an X server of its own. Xvfb chooses a free
# display itself (-displayfd) and reports it once it accepts clients, so
# tests started at the same time (ctest --parallel, several build trees)
# never share a server or lose theirs; xvfb-run -a can give two of them the
# same number, and the second then talks to a server that goes away.
#   xvfb-test.sh PROGRAM [ARGS...]
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/rvx-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
tries=0
while [ ! -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null && [ "$tries" -lt 600 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
display=$(head -n 1 "$work/display" 2>/dev/null)
if [ -z "$display" ]; then
  echo "xvfb-test.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
