#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test
# suite, then a bounded fuzzing run of the file reader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
(cd build && ctest --output-on-failure --parallel "$(nproc)")
bash scripts/fuzz.sh 60
