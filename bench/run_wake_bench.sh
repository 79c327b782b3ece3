#!/usr/bin/env bash
# Run-mode figures of the built program, headless, against a test host in a
# network namespace of its own (run as root):
#   1. peak memory and CPU time of one run against an awake host;
#   2. CPU time spent waiting for a host that never wakes;
#   3. detection latency, from the moment a sleeping host starts answering to
#      the program's exit (linger 0), next to a shell loop of wakeonlan and
#      ping -c1 -W1.
#   bench/run_wake_bench.sh <build folder with tests> [latency runs]
# RETRIES (default "1200 2400") lists the retry values to time; IDLE_S (default
# 60) is the length of the idle wait. The program raises retry values under
# 1200 (three ping time-outs) to 1200.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-5}
retries=${RETRIES:-1200 2400}
idle_s=${IDLE_S:-60}
program="$build/zorbelfink"
peer="$build/tests/e2e/wol_peer"
clock="$build/bench/zf_bench_monotonic_ms"
mac=02:5E:10:00:00:02
server=198.51.100.2
# the host wakes this long after its first magic packet, late enough that the
# program has failed one server stage and runs in slow mode
boot_ms=4000

[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 1; }
for f in "$program" "$peer" "$clock" /usr/bin/time /usr/bin/wakeonlan; do
  [ -x "$f" ] || { echo "missing $f (build with tests; scripts/setup.sh test)" >&2; exit 1; }
done

tag="zfb$$"
client="${tag}_c"
host="${tag}_s"
work=$(mktemp -d)
peer_pid=""

cleanup() {
  if [ -n "$peer_pid" ]; then
    kill "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
  fi
  ip netns del "$client" 2>/dev/null || true
  ip netns del "$host" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The program's host and the sleeping server, joined by a veth pair; the
# program's side routes everything, the limited broadcast too, over it.
ip netns add "$client"
ip netns add "$host"
ip -n "$client" link set lo up
ip -n "$host" link set lo up
ip -n "$client" link add "${tag}a" type veth peer name "${tag}b" netns "$host"
ip -n "$client" addr add 198.51.100.1/24 dev "${tag}a"
ip -n "$client" link set "${tag}a" up
ip -n "$host" link set "${tag}b" address "$mac"
ip -n "$host" addr add "$server/24" dev "${tag}b"
ip -n "$host" link set "${tag}b" up
ip -n "$client" route add default via "$server"

mkdir -p "$work/home"
chmod 0777 "$work/home"
program_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home"
  XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
  XDG_RUNTIME_DIR="$work/home")

# Starts the test host: it answers pings `delay` ms after its first magic
# packet (at once when negative) and quits by itself after `seconds`.
start_peer() {
  local delay=$1 seconds=$2
  : >"$work/peer.log"
  ip netns exec "$host" "$peer" "$mac" "$work/peer.log" "$delay" "$seconds" >/dev/null &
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

magic_count() { grep -c '^magic' "$work/peer.log" || true; }
awake_ms() { awk '/^awake/ {print $2; exit}' "$work/peer.log"; }

# A line of /usr/bin/time -v output, by its label.
time_field() { awk -F': ' -v k="$2" 'index($0, k) {print $NF; exit}' "$1"; }
cpu_seconds() {
  awk -v u="$(time_field "$1" 'User time')" -v s="$(time_field "$1" 'System time')" \
    'BEGIN {printf "%.2f", u + s}'
}
wall_seconds() {
  time_field "$1" 'Elapsed (wall clock)' | awk -F: '{t = 0; for (i = 1; i <= NF; i++) t = t * 60 + $i; printf "%.2f", t}'
}

# median, min and max of numbers on standard input
summary() { sort -n | awk '{v[NR] = $1} END {printf "median %d ms, min %d, max %d (%d runs)", v[int((NR + 1) / 2)], v[1], v[NR], NR}'; }

echo "== one run against an awake host (retry 1200, default linger)"
start_peer -1 60
ip netns exec "$client" "${program_env[@]}" /usr/bin/time -v -o "$work/awake.time" \
  timeout -s TERM 60 "$program" server "$server" mac "$mac" 2>"$work/awake.err" || true
stop_peer
printf 'exit status %s, wall %s s, CPU (user+sys) %s s, peak RSS %s kB, magic packets %s\n' \
  "$(time_field "$work/awake.time" 'Exit status')" "$(wall_seconds "$work/awake.time")" \
  "$(cpu_seconds "$work/awake.time")" "$(time_field "$work/awake.time" 'Maximum resident')" \
  "$(magic_count)"

echo "== waiting ${idle_s} s for a host that never wakes (retry 1200), ended by SIGTERM"
start_peer 100000000 $((idle_s + 30))
ip netns exec "$client" "${program_env[@]}" /usr/bin/time -v -o "$work/idle.time" \
  timeout --preserve-status -s TERM "$idle_s" "$program" server "$server" mac "$mac" 2>"$work/idle.err" || true
stop_peer
cpu=$(cpu_seconds "$work/idle.time")
wall=$(wall_seconds "$work/idle.time")
printf 'exit status %s, CPU (user+sys) %s s = %s %% of one core, voluntary switches %s, ' \
  "$(time_field "$work/idle.time" 'Exit status')" "$cpu" \
  "$(awk -v c="$cpu" -v w="$idle_s" 'BEGIN {printf "%.3f", 100 * c / w}')" \
  "$(time_field "$work/idle.time" 'Voluntary context')"
printf 'peak RSS %s kB, magic packets %s, SIGTERM to exit %d ms\n' \
  "$(time_field "$work/idle.time" 'Maximum resident')" "$(magic_count)" \
  "$(awk -v w="$wall" -v i="$idle_s" 'BEGIN {printf "%d", (w - i) * 1000}')"

# One sleeping host, one waker; prints the ms from the host's first answer to
# the waker's end, or "fail".
time_wake() {
  local delay=$1
  shift
  start_peer "$delay" 90
  local status=0
  "$@" >/dev/null 2>"$work/wake.err" || status=$?
  local end
  end=$("$clock")
  stop_peer
  local awake
  awake=$(awake_ms)
  if [ "$status" -ne 0 ] || [ -z "$awake" ]; then
    echo "fail (status $status, awake '${awake}')" >&2
    echo fail
    return
  fi
  echo $((end - awake))
}

shell_loop='for i in $(seq 60); do
  ping -c1 -W1 '"$server"' >/dev/null && exit 0
  wakeonlan -i 255.255.255.255 '"$mac"' >/dev/null
done
exit 1'

# The host's wake-up moves through one pass of the program's slow mode
# (2 x retry/4 + 2 x retry) from run to run, so the figures cover every phase.
latency_series() {
  local name=$1 pass=$2
  shift 2
  : >"$work/latency"
  for i in $(seq 0 $((runs - 1))); do
    time_wake $((boot_ms + i * pass / runs)) "$@" >>"$work/latency"
  done
  printf '%-30s %s' "$name" "$(grep -v fail "$work/latency" | summary)"
  local failed
  failed=$(grep -c fail "$work/latency" || true)
  [ "$failed" -gt 0 ] && printf ', %s failed' "$failed"
  printf '   [%s]\n' "$(paste -sd' ' "$work/latency")"
}

echo "== detection latency: host answering -> waker's exit (host wakes ${boot_ms} ms + phase after its first magic packet)"
for retry in $retries; do
  pass=$((2 * (retry / 4) + 2 * retry))
  latency_series "zorbelfink retry $retry" "$pass" \
    ip netns exec "$client" "${program_env[@]}" timeout -s KILL 60 \
    "$program" server "$server" mac "$mac" retry "$retry" linger 0
  latency_series "wakeonlan + ping -c1 -W1" "$pass" \
    ip netns exec "$client" timeout -s KILL 70 bash -c "$shell_loop"
done
