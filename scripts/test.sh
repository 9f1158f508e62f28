#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything, runs a bounded
# fuzzing run of the file reader, then every test suite; builds the Debian
# package, installs it and checks the installed programs; then the whole
# suite once more on a tree built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), halting on the first report.
# Both trees build with warnings as errors (RVX_WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRVX_WERROR=ON
cmake --build build --parallel "$(nproc)"
bash scripts/fuzz.sh 60
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
bash scripts/package-check.sh build
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRVX_SANITIZE=ON -DRVX_WERROR=ON -DRVX_BENCH=OFF -DRVX_FUZZ=OFF
cmake --build build-asan --parallel "$(nproc)"
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
