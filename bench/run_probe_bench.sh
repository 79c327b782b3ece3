#!/usr/bin/env bash
# Builds and runs the probe benchmark (optimised, no sanitizers). Needs root:
# it makes two network namespaces joined by a veth pair and removes them.
#   bench/run_probe_bench.sh [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORBELFINK_TESTS=OFF \
  -DZORBELFINK_BENCH=ON >/dev/null
cmake --build "$build" --target probe_bench -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
exec $sudo "$build/bench/probe_bench" "${1:-200}"
