#!/bin/sh
# Runs one test program on an X server of its own.
#
# Each run takes a display number of its own from 100 to 999, held by an
# flock on /tmp/.rvx-xvfb-N.lock for as long as the run lives (released
# by the kernel when it ends, however it ends), and starts Xvfb on exactly
# that number. Xvfb's own search for a free display (-displayfd without a
# number) is not used: a server that tries a display in use sets up its
# sockets before it learns so, and the running server's clients were seen
# to be refused meanwhile, so tests starting at the same time (ctest
# --parallel, several build trees) made each other's programs fail to
# connect. Xvfb reports on fd 3 once it accepts clients.
#   xvfb-test.sh PROGRAM [ARGS...]
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/rvx-xvfb.XXXXXX") || exit 1
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

start=$(( $$ % 900 ))
display=
i=0
while [ "$i" -lt 900 ] && [ -z "$display" ]; do
  n=$(( 100 + (start + i) % 900 ))
  i=$((i + 1))
  exec 9>"/tmp/.rvx-xvfb-$n.lock" || continue
  if ! flock -n 9; then
    exec 9>&-
    continue
  fi
  # Another X server on this number (not one of ours): Xvfb ends at once.
  : >"$work/display"
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" 9>&- &
  xvfb=$!
  tries=0
  while [ ! -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null && [ "$tries" -lt 600 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  if [ -s "$work/display" ]; then
    display=$n
  else
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
    exec 9>&-
  fi
done
if [ -z "$display" ]; then
  echo "xvfb-test.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@" 9>&-
status=$?
# A failed run shows what the X server said, if anything.
if [ "$status" -ne 0 ] && [ -s "$work/xvfb.log" ]; then
  echo "xvfb-test.sh: the X server :$display said:" >&2
  cat "$work/xvfb.log" >&2
fi
exit "$status"
