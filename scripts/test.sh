#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything, runs a bounded
# fuzzing run of the file reader, then every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
bash scripts/fuzz.sh 60
cd build && ctest --output-on-failure --parallel "$(nproc)"
