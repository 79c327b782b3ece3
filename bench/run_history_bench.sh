#!/usr/bin/env bash
# Builds and runs the history benchmark (optimised, no sanitizers): one run's
# load and save of files of 10 to 100,000 lines, time per line and peak memory.
#   bench/run_history_bench.sh [rounds [folder]]   (folder: where the files go, default $TMPDIR)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORBELFINK_TESTS=OFF \
  -DZORBELFINK_BENCH=ON >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" --target history_bench -j"$(( jobs < 6 ? jobs : 6 ))" >/dev/null
exec "$build/bench/history_bench" "$@"
