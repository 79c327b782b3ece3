#!/usr/bin/env bash
# From quick's last echo reply to the program's exit, as the script that
# started it sees it, with and without CAP_NET_RAW (run as root): a copy with
# cap_net_raw+ep run as nobody where only a raw socket can ping, beside the
# plain program run as nobody where ping sockets are allowed. The server (the
# kernel of a test namespace) answers at once, so each run ends after its
# first answered echo. min / median / max of RUNS (default 15) runs each,
# taken in turns.
#   bench/run_exit_bench.sh <build folder with benchmarks> [other program ...]
# Further programs (another build) are measured the same way, after the first.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
shift
runs=${RUNS:-15}
runner="$build/bench/zf_bench_exit_after_reply"
programs=("$build/zorbelfink" "$@")
mac=02:5E:10:00:00:02
nobody=65534

[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 1; }
for f in "$runner" "${programs[@]}"; do [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }; done

tag="zfx$$"
c="${tag}c"
h="${tag}h"
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  ip netns del "$c" 2>/dev/null || true
  ip netns del "$h" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$c"
ip netns add "$h"
for ns in "$c" "$h"; do
  ip -n "$ns" link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
done
ip -n "$c" link add "${tag}a" type veth peer name "${tag}b" netns "$h"
ip -n "$c" addr add 198.51.100.1/24 dev "${tag}a"
ip -n "$h" link set "${tag}b" address "$mac"
ip -n "$h" addr add 198.51.100.2/24 dev "${tag}b"
ip -n "$c" link set "${tag}a" up
ip -n "$h" link set "${tag}b" up

mkdir -p "$work/home"
chown "$nobody:$nobody" "$work/home"
program_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
  XDG_STATE_HOME="$work/home/state" XDG_RUNTIME_DIR="$work/home" ASAN_OPTIONS=detect_leaks=0)

# one <program> <cap|nocap>: the microseconds of one run, or "fail ...".
one() {
  local program=$1 how=$2 range="0 2147483647"
  [ "$how" = cap ] && range="1 0"
  ip netns exec "$c" sysctl -qw net.ipv4.ping_group_range="$range"
  local line
  line=$(ip netns exec "$c" "$runner" "${tag}a" "${program_env[@]}" setpriv --reuid=$nobody --regid=$nobody \
    --clear-groups "$program" server 198.51.100.2 mac "$mac" quick linger 0 2>/dev/null)
  set -- $line
  if [ "$2" -lt 0 ] || [ "$4" != 0 ]; then echo "fail $line"; else echo "$2"; fi
}

# spread: min / median / max in ms of the numbers (us) on standard input.
spread() {
  sort -n | awk '{v[NR] = $1} END {
    if (NR == 0) { print "-"; exit }
    printf "%.2f / %.2f / %.2f ms (%d runs)", v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000, NR }'
}

n=0
for program in "${programs[@]}"; do
  n=$((n + 1))
  cp "$program" "$work/cap$n"
  cp "$program" "$work/plain$n"
  chmod 755 "$work/cap$n" "$work/plain$n"
  setcap cap_net_raw+ep "$work/cap$n"
  : >"$work/cap$n.us"
  : >"$work/plain$n.us"
  for _ in $(seq "$runs"); do
    one "$work/cap$n" cap >>"$work/cap$n.us"
    one "$work/plain$n" nocap >>"$work/plain$n.us"
  done
  echo "$program: last echo reply -> exit (min / median / max)"
  for kind in cap plain; do
    grep -v '^fail' "$work/$kind$n.us" >"$work/$kind$n.ok" || true
    label="with cap_net_raw (raw ICMP, packet socket)"
    [ "$kind" = plain ] && label="without it (ping sockets)"
    printf '  %-44s %s' "$label" "$(spread <"$work/$kind$n.ok")"
    failed=$(grep -c '^fail' "$work/$kind$n.us" || true)
    [ "$failed" -gt 0 ] && printf ', %s failed: %s' "$failed" "$(grep '^fail' "$work/$kind$n.us" | head -n 1)"
    echo
  done
done
