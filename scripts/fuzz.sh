#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for at most the
# given number of seconds (default 60). Fails on a crash, hang or
# sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if [ ! -f fuzz/CMakeLists.txt ] || ! grep -q add_executable fuzz/CMakeLists.txt; then
  echo "fuzz.sh: no fuzz targets yet"; exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRVX_FUZZ=ON -DRVX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(sed -n 's/^rvx_add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build build-fuzz --parallel "$(nproc)" --target $targets
for t in $targets; do
  corpus="build-fuzz/corpus-$t"; mkdir -p "$corpus"
  seeds="fuzz/seeds/$t"; [ -d "$seeds" ] || seeds=""
  echo "fuzzing $t for ${seconds}s"
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" $seeds
done
