#!/usr/bin/env bash
# fuzz_smoke.sh <fuzz target> <seed folder> <seconds>: runs the target that
# long on a copy of its seeds (the folder itself stays as it is). Fails when
# the target is missing, finds a crash, or ran no input.
set -euo pipefail
target=$1 seeds=$2 seconds=$3
name=$(basename "$target")
if [ ! -x "$target" ]; then
  echo "$name: no such fuzz target at $target (scripts/setup.sh test builds it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$seeds"/* "$work/corpus/"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$input" ] && echo "$name: input that failed (base64): $(base64 -w0 "$input")"
  done
  echo "$name: failed (exit $status)" >&2
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
if [ "${runs:-0}" -le 0 ]; then
  cat "$work/log"
  echo "$name: ran no input" >&2
  exit 1
fi
echo "$name: $runs inputs in $seconds s, no crash; $(grep -o 'DONE *cov: [0-9]* ft: [0-9]*' "$work/log" | sed 's/DONE *//')"
