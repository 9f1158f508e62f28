#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it.
# Arguments are passed to the program (a launcher passes eight).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target rvx3401
exec build/app/rvx3401/rvx3401 "$@"
