#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for at most the
# given number of seconds (default 60). Fails on a crash, hang or
# sanitizer report; the fuzzer's own output goes to build-fuzz/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=$(sed -n 's/^rvx_add_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt 2>/dev/null || true)
if [ -z "$targets" ]; then
  echo "fuzz.sh: no fuzz targets"; exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRVX_FUZZ=ON -DRVX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target $targets >/dev/null
for t in $targets; do
  corpus="build-fuzz/corpus-$t"; mkdir -p "$corpus"
  seeds="fuzz/seeds/$t"; [ -d "$seeds" ] || seeds=""
  log="build-fuzz/$t.log"
  if "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 "$corpus" $seeds >"$log" 2>&1; then
    echo "fuzz $t: $(grep -m1 '^Done' "$log" || echo done), no crash, hang or sanitizer report"
  else
    tail -n 60 "$log"
    echo "fuzz $t: FAILED (full output in $log)"
    exit 1
  fi
done
