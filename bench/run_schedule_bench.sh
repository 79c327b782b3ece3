#!/usr/bin/env bash
# The default run's schedule as a script sees it, on the wire of test hosts in
# network namespaces of their own (run as root), with the capability (root)
# and without it (nobody, ping sockets, port 9), beside the two shell loops
# ("loop, wakeonlan once", "loop, wakeonlan every turn"):
#   - wake -> exit: from the host's wake to the waker's exit;
#   - exec -> first magic packet;
#   - the passes on the wire, magic packet to magic packet: the first (fast)
#     pass, then each slow pass;
#   - fast reply -> exit: from the first echo reply on the wire of a host
#     awake from the start to the exit;
#   - slow reply -> exit: from a woken host's first echo reply (in a slow
#     pass) to the exit.
# The sleeping hosts (wol_peer modes): silent (answers nothing until woken),
# answers (only its ICMP sleeps) and chatter (answers ARP, and sends a frame
# from its MAC every 100-300 ms all along, but no echo until woken). They wake
# WAKES times, 2400 to 8400 ms after the first magic packet, so the answer
# falls in a slow pass at phases spread over it; the awake host runs WAKES
# times too. Every series runs in namespaces of its own, side by side.
#   bench/run_schedule_bench.sh <build folder with tests and benchmarks>
# WAKES (default 11); PROGRAM runs another build of the program (wol_peer and
# the helpers still come from the build folder); HOSTS (default "silent
# answers chatter") picks the sleeping hosts; COLUMNS (default "cap nocap once
# every") the wakers.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
wakes=${WAKES:-11}
program=${PROGRAM:-$build/zorbelfink}
peer="$build/tests/e2e/wol_peer"
runner="$build/bench/zf_bench_timed_run"
sink="$build/bench/zf_bench_udp_sink"
mac=02:5E:10:00:00:02
retry=1200
read -r -a hosts <<<"${HOSTS:-silent answers chatter}"
read -r -a columns <<<"${COLUMNS:-cap nocap once every}"

[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 1; }
for f in "$program" "$peer" "$runner" "$sink" /usr/bin/wakeonlan /usr/bin/ping /usr/bin/setpriv; do
  [ -x "$f" ] || { echo "missing $f (build with tests and benchmarks; scripts/setup.sh test)" >&2; exit 1; }
done

tag="zfs$$"
work=$(mktemp -d)
# shellcheck source=bench/wake_bench_lab.sh
. "$(dirname "${BASH_SOURCE[0]}")/wake_bench_lab.sh"
trap cleanup EXIT
trap 'exit 130' INT TERM
lab_home

column_title() {
  case $1 in
    cap) echo "default, CAP_NET_RAW" ;;
    nocap) echo "default, as nobody" ;;
    *) kind_title "$1" ;;
  esac
}
host_title() {
  case $1 in
    silent) echo "ARP-silent host" ;;
    answers) echo "host answering ARP" ;;
    chatter) echo "chattering host" ;;
  esac
}

# series <column> <host|awake> <lab>: WAKES runs; files <lab>.<figure> get one
# number a line (wake: wake -> exit, magic: exec -> first magic packet, first
# and slow: the passes, reply: the host's first echo reply on the wire ->
# exit), <lab>.fail the runs that did not end green.
series() {
  local column=$1 host=$2 name=$3 kind=default as=root
  case $column in
    nocap) as=nobody ;;
    once | every) kind=$column ;;
  esac
  local f="$work/$name" i
  : >"$f.wake"; : >"$f.magic"; : >"$f.first"; : >"$f.slow"; : >"$f.reply"; : >"$f.fail"
  for i in $(seq 0 $((wakes - 1))); do
    local delay=-1 mode=answers
    if [ "$host" != awake ]; then
      delay=$((2400 + i * 6000 / wakes))
      mode=$host
    fi
    start_peer "$name" "$f.peer" "$delay" 60 "$mode"
    who=$as run_waker "$kind" "$name" "$f.run" 0 50
    # the host logs what it has taken in before it is ended
    sleep 0.3
    stop_peer
    local start end status awake reply
    start=$(start_ms "$f.run")
    end=$(exit_field "$f.run" 2)
    status=$(exit_field "$f.run" 3)
    awake=$(awk '/^awake/ {print $2; exit}' "$f.peer")
    reply=$(awk -v a="${awake:-0}" '/^reply/ && $2 >= a {print $2; exit}' "$f.peer")
    if [ "$status" != 0 ] || [ -z "$reply" ] || { [ "$host" != awake ] && [ -z "$awake" ]; }; then
      echo "delay $delay: status=$status awake=$awake first reply=$reply" >>"$f.fail"
      continue
    fi
    [ "$host" != awake ] && echo $((end - awake)) >>"$f.wake"
    echo $((end - reply)) >>"$f.reply"
    awk -v s="$start" -v f="$f" '/^magic/ {
        if (n == 0) print $2 - s >> (f ".magic")
        else if (n == 1) print $2 - last >> (f ".first")
        else print $2 - last >> (f ".slow")
        last = $2; n++ }' "$f.peer"
  done
}

echo "zorbelfink: $program"
echo "retry $retry, default linger; $wakes runs a series; series side by side on $(nproc) cores"
echo "load before: $(uptime)"
for column in "${columns[@]}"; do
  for host in "${hosts[@]}" awake; do lab "${column:0:2}${host:0:2}" answers; done
done
jobs_started=()
for column in "${columns[@]}"; do
  for host in "${hosts[@]}" awake; do
    series "$column" "$host" "${column:0:2}${host:0:2}" &
    jobs_started+=($!)
  done
done
wait "${jobs_started[@]}"
echo "load after:  $(uptime)"
echo

# row <title> <host> <figure>: one figure of every column
row() {
  printf '%-40s' "$1"
  local column
  for column in "${columns[@]}"; do
    printf ' %-26s' "$(spread <"$work/${column:0:2}${2:0:2}.$3")"
  done
  echo
}
echo "== the default run's schedule: ms, min / median / max (passes: of every pass of $wakes runs)"
printf '%-40s' ""
for column in "${columns[@]}"; do printf ' %-26s' "$(column_title "$column")"; done
echo
for host in "${hosts[@]}"; do row "wake -> exit, $(host_title "$host")" "$host" wake; done
row "exec -> first magic packet (awake host)" awake magic
for host in "${hosts[@]}"; do
  row "first pass, $(host_title "$host")" "$host" first
  row "slow passes, $(host_title "$host")" "$host" slow
done
row "fast reply -> exit (awake host)" awake reply
for host in "${hosts[@]}"; do row "slow reply -> exit, $(host_title "$host")" "$host" reply; done
for column in "${columns[@]}"; do
  for host in "${hosts[@]}" awake; do
    f="$work/${column:0:2}${host:0:2}.fail"
    [ -s "$f" ] && echo "  $(column_title "$column"), ${host}: $(wc -l <"$f") of $wakes runs failed:" \
      "$(tr '\n' ';' <"$f")"
  done
done
echo "(a pass: from one magic packet to the next on the host's wire; a loop that sends once has none)"
echo "(the bench took $SECONDS s)"
