#!/usr/bin/env bash
# Start-up to the first painted status window on the offscreen platform,
# measured from just before exec, over several runs (median and range).
#   bench/window_startup.sh <build folder> [runs]
# QT_QPA_PLATFORM=xcb under xvfb-run measures a real X server instead.
set -euo pipefail
build=${1:?build folder}
runs=${2:-20}
bin="$build/bench/zf_bench_window_startup"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
totals=()
inprocs=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  out=$("$bin")
  painted=$(awk '/^first_paint_realtime_ns/ {print $2}' <<<"$out")
  totals+=($(( (painted - start) / 1000 )))
  inproc=$(awk '/^main_to_first_paint_ms/ {print $2}' <<<"$out")
  inprocs+=("$inproc")
done
printf '%s\n' "${totals[@]}" | sort -n | awk '
  { v[NR] = $1 }
  END { printf "exec to first paint: median %.1f ms, min %.1f, max %.1f (%d runs)\n",
        v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000, NR }'
printf '%s\n' "${inprocs[@]}" | sort -n | awk '
  { v[NR] = $1 }
  END { printf "main() to first paint: median %.1f ms\n", v[int((NR + 1) / 2)] }'
