#!/usr/bin/env bash
# A headless run of two builds side by side (run as root), against a sleeping
# test host in network namespaces of its own:
#   1. the standard-error lines of a green run (the host is awake), a
#      red-then-green run (it answers BOOT_MS after the first magic packet), the
#      same with `quick`, a bad-input run, and `listen` on the host's side
#      (standard output and error, a magic packet once it listens), for each build,
#      and their diff (no diff: the same bytes);
#   2. RUNS green runs of each, taken in turns: exec to the first standard-error
#      line and peak RSS, min / median / max.
#   bench/headless_run.sh <build folder> <other build folder>
# Both folders need the program; the first also wol_peer and zf_bench_first_line
# (a build with tests and benchmarks). RUNS (default 11), BOOT_MS (default 1500).
set -euo pipefail
new=$(cd "${1:?build folder}" && pwd)
old=$(cd "${2:?build folder to compare with}" && pwd)
runs=${RUNS:-11}
boot_ms=${BOOT_MS:-1500}
peer="$new/tests/e2e/wol_peer"
first_line="$new/bench/zf_bench_first_line"
mac=02:5E:10:00:00:02
server=198.51.100.2

[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 1; }
for f in "$new/zorbelfink" "$old/zorbelfink" "$peer" "$first_line"; do
  [ -x "$f" ] || { echo "missing $f (build with tests and benchmarks)" >&2; exit 1; }
done

tag="zfh$$"
c="${tag}c"
h="${tag}h"
work=$(mktemp -d)
peer_pid=""
cleanup() {
  [ -n "$peer_pid" ] && { kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; }
  ip netns del "$c" 2>/dev/null || true
  ip netns del "$h" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The program's host and the sleeping server, joined by a veth pair; both
# builds run in the same pair, so their route words name the same interface.
ip netns add "$c"
ip netns add "$h"
ip -n "$c" link set lo up
ip -n "$h" link set lo up
ip -n "$c" link add "${tag}a" type veth peer name "${tag}b" netns "$h"
ip -n "$c" addr add 198.51.100.1/24 dev "${tag}a"
ip -n "$c" link set "${tag}a" up
ip -n "$h" link set "${tag}b" address "$mac"
ip -n "$h" addr add "$server/24" dev "${tag}b"
ip -n "$h" link set "${tag}b" up
ip -n "$c" route add default via "$server"

mkdir -p "$work/home"
program_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home"
  XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state" XDG_RUNTIME_DIR="$work/home")

# start_peer <boot delay ms, <0 awake>
start_peer() {
  : >"$work/peer.log"
  ip netns exec "$h" "$peer" "$mac" "$work/peer.log" "$1" 60 >/dev/null 2>&1 &
  peer_pid=$!
  for _ in $(seq 300); do
    grep -q '^ready' "$work/peer.log" && return 0
    sleep 0.01
  done
  echo "test host did not start" >&2
  exit 1
}
stop_peer() {
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
  peer_pid=""
}

# run <build> <stderr copy> <report> <args...>: one run of the program of <build>
run() {
  local build=$1 err=$2 report=$3
  shift 3
  ip netns exec "$c" "${program_env[@]}" "$first_line" "$err" "$build/zorbelfink" "$@" >"$report"
}
field() { awk -v k="$2" '$1 == k {print $2}' "$1"; }

# ---- 1. the lines ---------------------------------------------------------
green=(server "$server" mac "$mac")
bad=(status server "$server" mac 02:5E:10:00:00 frobnicate)
# listen_run <build> <output copy>: listen on the host's side for 2.5 s, one
# magic packet from the program's side once it says it listens (a loaded
# machine can take longer than a fixed pause to get there). The clock time that starts
# each packet's line is the one part that differs between runs: it is masked.
listen_run() {
  local build=$1 out=$2
  ip netns exec "$h" "${program_env[@]}" "$build/zorbelfink" listen timeout 2500 >"$out" 2>&1 &
  local pid=$!
  for _ in $(seq 200); do
    grep -q '^zorbelfink: listening ' "$out" && break
    sleep 0.01
  done
  ip netns exec "$c" wakeonlan -i 198.51.100.255 -p 9 "$mac" >/dev/null
  wait "$pid" || true
  sed -Ei 's/^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} /hh:mm:ss.mmm /' "$out"
}
echo "== standard error of the five runs (<: $old, >: $new)"
same=1
for kind in green red_green quick_red_green bad_input listen; do
  for side in old new; do
    build=$old
    [ "$side" = new ] && build=$new
    case $kind in
      green) start_peer -1; run "$build" "$work/$kind.$side" "$work/$kind.$side.report" "${green[@]}"; stop_peer ;;
      red_green) start_peer "$boot_ms"; run "$build" "$work/$kind.$side" "$work/$kind.$side.report" "${green[@]}"; stop_peer ;;
      quick_red_green) start_peer "$boot_ms"; run "$build" "$work/$kind.$side" "$work/$kind.$side.report" quick "${green[@]}"; stop_peer ;;
      bad_input) run "$build" "$work/$kind.$side" "$work/$kind.$side.report" "${bad[@]}" ;;
      listen) listen_run "$build" "$work/$kind.$side"; echo "status -" >"$work/$kind.$side.report" ;;
    esac
  done
  echo "-- $kind: exit status $(field "$work/$kind.old.report" status) and $(field "$work/$kind.new.report" status)"
  cat "$work/$kind.new"
  if diff "$work/$kind.old" "$work/$kind.new" >"$work/$kind.diff"; then
    echo "   (identical bytes)"
  else
    same=0
    cat "$work/$kind.diff"
  fi
done
echo

# ---- 2. start-up and memory -----------------------------------------------
echo "== $runs green runs each, in turns: exec to first standard-error line (ms), peak RSS (kB)"
start_peer -1
for i in $(seq "$runs"); do
  for side in old new; do
    build=$old
    [ "$side" = new ] && build=$new
    run "$build" "$work/bench.err" "$work/bench.report" "${green[@]}"
    echo "$(field "$work/bench.report" first_line_us) $(field "$work/bench.report" max_rss_kb)" >>"$work/bench.$side"
  done
done
stop_peer
spread() {
  sort -n | awk '{v[NR] = $1} END {printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR]}'
}
printf '%-5s %-32s %s\n' "" "first line, ms (min/median/max)" "peak RSS, kB (min/median/max)"
for side in old new; do
  build=$old
  [ "$side" = new ] && build=$new
  printf '%-5s %-32s %s   %s\n' "$side" \
    "$(awk '{printf "%.1f\n", $1 / 1000}' "$work/bench.$side" | spread)" \
    "$(awk '{print $2}' "$work/bench.$side" | spread)" "$build/zorbelfink"
done
[ "$same" = 1 ] || { echo "the lines differ" >&2; exit 1; }
