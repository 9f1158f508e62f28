#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds a program and starts it: the
# entry program rvx3401, or with `rvx3402` as the first argument the
# application register. Further arguments are passed to the program (a
# launcher passes eight).
#   run.sh [rvx3401|rvx3402] [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
program=rvx3401
case "${1:-}" in
  rvx3401|rvx3402) program=$1; shift ;;
esac
bash scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target "$program"
exec "build/app/$program/$program" "$@"
