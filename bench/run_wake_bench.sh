#!/usr/bin/env bash
# Run-mode figures of the built program, headless, against sleeping test hosts
# in network namespaces of their own (run as root), side by side: the default
# schedule (retry 1200, default linger), `quick linger 0`, and a shell loop of
# wakeonlan + ping -c1 -W1.
#   1. one run against an awake host: wall time, CPU time, peak memory; and
#      from exec to the first magic packet on the wire, beside wakeonlan's;
#   2. IDLE_S seconds with a host that never wakes (and answers no ARP): CPU
#      time, voluntary context switches, and the echo requests and ARP requests
#      on the wire, counted in a tshark capture;
#   3. WAKES wake moments from 1 to 5.5 s after the first magic packet, their
#      phases spread over the tenth of a second: from the moment the host starts
#      answering to its first answered echo, to the program's green server LED
#      (its status line) and to its exit. Side by side for three hosts: one
#      that answers no ARP while asleep (a sleeping NIC), one that still
#      answers ARP (only its ICMP sleeps), and one that is ARP-silent and sends
#      a gratuitous ARP at wake. Both sides forget their neighbours before each
#      run, as after hours of sleep. The resolver answers (the hosts file names
#      the server); RESOLVERS="answers silent" adds one that never does (a name
#      server that swallows every query).
# Each series runs in namespaces of its own, and the series run side by side.
#   bench/run_wake_bench.sh <build folder with tests and benchmarks>
# WAKES (default 11), IDLE_S (default 60); PROGRAM runs another build of the
# program; QUICK=0 leaves the quick series out (for a build without it);
# PEERS (default "silent answers announce") and RESOLVERS pick the series.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
wakes=${WAKES:-11}
idle_s=${IDLE_S:-60}
program=${PROGRAM:-$build/zorbelfink}
with_quick=${QUICK:-1}
peer="$build/tests/e2e/wol_peer"
runner="$build/bench/zf_bench_timed_run"
sink="$build/bench/zf_bench_udp_sink"
mac=02:5E:10:00:00:02
server=198.51.100.2
dns=198.51.100.53
retry=1200
read -r -a peers <<<"${PEERS:-silent answers announce}"
read -r -a resolvers <<<"${RESOLVERS:-answers}"

[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 1; }
for f in "$program" "$peer" "$runner" "$sink" /usr/bin/wakeonlan /usr/bin/ping /usr/bin/tshark; do
  [ -x "$f" ] || { echo "missing $f (build with tests and benchmarks; scripts/setup.sh test)" >&2; exit 1; }
done

tag="zfb$$"
work=$(mktemp -d)
labs=()
[ -d /etc/netns ] && netns_etc_existed=1 || netns_etc_existed=0

# Ends what runs inside our namespaces (the peers, sinks and captures we
# started), then removes the namespaces and their resolver files.
cleanup() {
  local ns pid
  for ns in "${labs[@]}"; do
    for side in c h; do
      for pid in $(ip netns pids "$tag$ns$side" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    done
  done
  wait 2>/dev/null || true
  for ns in "${labs[@]}"; do
    ip netns del "$tag${ns}c" 2>/dev/null || true
    ip netns del "$tag${ns}h" 2>/dev/null || true
    rm -rf "/etc/netns/$tag${ns}c"
  done
  [ "$netns_etc_existed" = 1 ] || rmdir /etc/netns 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# lab <name> <answers|silent>: the program's host <tag><name>c and the sleeping
# server <tag><name>h, joined by a veth pair. ip netns exec binds the files in
# /etc/netns/<namespace> over /etc, which gives the program's side a resolver
# of its own: the hosts file, then a name server on the server's side.
lab() {
  local name=$1 resolver=$2
  local c="$tag${name}c" h="$tag${name}h"
  labs+=("$name")
  ip netns add "$c"
  ip netns add "$h"
  ip -n "$c" link set lo up
  ip -n "$h" link set lo up
  # a sleeping host sends nothing: no IPv6 chatter from its link coming up
  ip netns exec "$h" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  ip -n "$c" link add "$tag${name}a" type veth peer name "$tag${name}b" netns "$h"
  ip -n "$c" addr add 198.51.100.1/24 dev "$tag${name}a"
  ip -n "$c" link set "$tag${name}a" up
  ip -n "$h" link set "$tag${name}b" address "$mac"
  ip -n "$h" addr add "$server/24" dev "$tag${name}b"
  ip -n "$h" addr add "$dns/24" dev "$tag${name}b"
  ip -n "$h" link set "$tag${name}b" up
  ip -n "$c" route add default via "$server"
  mkdir -p "/etc/netns/$c"
  {
    echo "127.0.0.1 localhost $(hostname)"
    [ "$resolver" = answers ] && echo "$server sleepy-server"
  } >"/etc/netns/$c/hosts"
  echo "nameserver $dns" >"/etc/netns/$c/resolv.conf"
  echo "hosts: files dns" >"/etc/netns/$c/nsswitch.conf"
  # the name server: it never answers (with "answers" the hosts file does first)
  ip netns exec "$h" "$sink" "$dns" 100000 >/dev/null 2>&1 &
}

mkdir -p "$work/home"
chmod 0777 "$work/home"
program_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home"
  XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
  XDG_RUNTIME_DIR="$work/home")
shell_loop='for i in $(seq 60); do
  ping -c1 -W1 '"$server"' >/dev/null && exit 0
  wakeonlan -i 255.255.255.255 '"$mac"' >/dev/null
done
exit 1'

# run_waker <kind> <lab> <log> <term after s> <kill after s>
run_waker() {
  local kind=$1 name=$2 log=$3 term=$4 kill=$5 c="$tag${2}c"
  case $kind in
    default) "$runner" "$log" "$term" "$kill" ip netns exec "$c" "${program_env[@]}" "$program" \
               server "$server" mac "$mac" retry "$retry" ;;
    quick) "$runner" "$log" "$term" "$kill" ip netns exec "$c" "${program_env[@]}" "$program" \
             server "$server" mac "$mac" retry "$retry" quick linger 0 ;;
    loop) "$runner" "$log" "$term" "$kill" ip netns exec "$c" bash -c "$shell_loop" ;;
  esac
}

# start_peer <lab> <log> <boot delay ms, <0 awake> <seconds> [answers|silent|announce]:
# sets peer_pid; both sides forget their neighbours first
start_peer() {
  local h="$tag${1}h"
  : >"$2"
  ip -n "$tag${1}c" neigh flush all
  ip -n "$h" neigh flush all
  ip netns exec "$h" "$peer" "$mac" "$2" "$3" "$4" "${5:-answers}" >/dev/null 2>&1 &
  peer_pid=$!
  for _ in $(seq 300); do
    grep -q '^ready' "$2" && return 0
    sleep 0.01
  done
  echo "test host did not start" >&2
  exit 1
}

stop_peer() {
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
}

# exit_field <runner log> <n>: field n of its exit line (2 ms, 3 status, 4 user
# us, 5 sys us, 6 voluntary switches, 7 max rss kB)
exit_field() { awk -v n="$2" '/^exit/ {print $n}' "$1"; }
start_ms() { awk '/^start/ {print $2}' "$1"; }

# "min / median / max" of the numbers on standard input
spread() {
  sort -n | awk '{v[NR] = $1} END {
    if (NR == 0) { printf "%s", "-"; exit }
    printf "%d / %d / %d", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
median() { sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else printf "-"}'; }

kinds=(default loop)
[ "$with_quick" = 1 ] && kinds=(default quick loop)

echo "zorbelfink: $program"
echo "retry $retry; $wakes wake moments; idle $idle_s s; series side by side on $(nproc) cores"
echo

# ---- 1. awake host --------------------------------------------------------
lab aw answers
echo "== one run against an awake host"
for kind in "${kinds[@]}"; do
  [ "$kind" = loop ] && continue
  start_peer aw "$work/aw.peer" -1 60
  run_waker "$kind" aw "$work/aw.$kind" 0 60
  stop_peer
  printf '%-8s exit status %s, wall %d ms, CPU (user+sys) %d ms, peak RSS %s kB, magic packets %s\n' "$kind" \
    "$(exit_field "$work/aw.$kind" 3)" "$(($(exit_field "$work/aw.$kind" 2) - $(start_ms "$work/aw.$kind")))" \
    "$((($(exit_field "$work/aw.$kind" 4) + $(exit_field "$work/aw.$kind" 5)) / 1000))" \
    "$(exit_field "$work/aw.$kind" 7)" "$(grep -c '^magic' "$work/aw.peer" || true)"
done
# exec -> first magic packet, WAKES runs each against the awake host
first_magic() { awk '/^magic/ {print $2; exit}' "$1"; }
for kind in "${kinds[@]}" wakeonlan; do
  [ "$kind" = loop ] && continue
  for _ in $(seq "$wakes"); do
    start_peer aw "$work/aw.peer" -1 60
    if [ "$kind" = wakeonlan ]; then
      "$runner" "$work/aw.$kind" 0 10 ip netns exec "${tag}awc" wakeonlan -i 255.255.255.255 "$mac"
    else
      run_waker "$kind" aw "$work/aw.$kind" 0 60
    fi
    sleep 0.05
    stop_peer
    m=$(first_magic "$work/aw.peer")
    [ -n "$m" ] && echo $((m - $(start_ms "$work/aw.$kind")))
  done >"$work/aw.$kind.magic"
done
printf 'exec -> first magic packet (ms, min / median / max of %s):' "$wakes"
for kind in "${kinds[@]}" wakeonlan; do
  [ "$kind" = loop ] && continue
  printf '  %s %s' "$kind" "$(spread <"$work/aw.$kind.magic")"
done
echo
echo

# ---- 2. a host that never wakes -------------------------------------------
echo "== ${idle_s} s with a host that never wakes (ended by SIGTERM)"
idle_one() {
  local kind=$1 name="i${1:0:1}"
  local h="$tag${name}h"
  start_peer "$name" "$work/$name.peer" 100000000 $((idle_s + 30)) silent
  ip netns exec "$h" tshark -q -i "$tag${name}b" -f 'icmp[icmptype] == icmp-echo or arp[6:2] == 1' \
    -w "$work/$name.pcap" >/dev/null 2>"$work/$name.tshark" &
  local capture=$!
  for _ in $(seq 500); do grep -q 'Capturing on' "$work/$name.tshark" && break; sleep 0.02; done
  run_waker "$kind" "$name" "$work/$name.run" "$idle_s" $((idle_s + 20))
  sleep 0.5
  kill -INT "$capture" 2>/dev/null || true
  wait "$capture" 2>/dev/null || true
  stop_peer
  # echo and ARP requests per second on the wire: the most in any 1 s window,
  # the mean and the count
  local what
  for what in icmp arp; do
    tshark -r "$work/$name.pcap" -Y "$what" -T fields -e frame.time_epoch 2>/dev/null |
      awk -v s="$idle_s" '{t[NR] = $1} END {
        most = 0; j = 1
        for (i = 1; i <= NR; i++) { while (t[i] - t[j] >= 1) j++; if (i - j + 1 > most) most = i - j + 1 }
        printf "%d %.2f %d\n", most, NR / s, NR }' >"$work/$name.$what"
  done
}
for kind in "${kinds[@]}"; do lab "i${kind:0:1}" answers; done
jobs_started=()
for kind in "${kinds[@]}"; do
  idle_one "$kind" &
  jobs_started+=($!)
done
wait "${jobs_started[@]}"
printf '%-8s %10s %8s %11s %16s %12s %7s %14s %12s %6s\n' "" "CPU (ms)" "vs loop" "switches/s" \
  "echoes/s (mean)" "most in 1 s" "echoes" "ARP/s (mean)" "most in 1 s" "ARP"
loop_cpu=$((($(exit_field "$work/il.run" 4) + $(exit_field "$work/il.run" 5)) / 1000))
for kind in "${kinds[@]}"; do
  f="$work/i${kind:0:1}"
  cpu=$((($(exit_field "$f.run" 4) + $(exit_field "$f.run" 5)) / 1000))
  read -r most mean total <"$f.icmp"
  read -r amost amean atotal <"$f.arp"
  printf '%-8s %10d %8s %11s %16s %12s %7s %14s %12s %6s\n' "$kind" "$cpu" "$(ratio "$cpu" "$loop_cpu")" \
    "$(awk -v n="$(exit_field "$f.run" 6)" -v s="$idle_s" 'BEGIN {printf "%.1f", n / s}')" "$mean" "$most" "$total" \
    "$amean" "$amost" "$atotal"
done
echo

# ---- 3. wake latency ------------------------------------------------------
# Boot delays: 1000 + i x 5000 / WAKES ms, which spreads their phase over the
# tenth of a second (with 11: 0, 54, 9, 63, 18, 72, 27, 81, 36, 90, 45 ms).
# A series' lab is named <kind><resolver><peer>, by their first letters (g
# for the host that announces itself).
pl() { [ "$1" = announce ] && echo g || echo "${1:0:1}"; }
series() {
  local kind=$1 resolver=$2 arp=$3 name=$4
  : >"$work/$name.rows"
  local i
  for i in $(seq 0 $((wakes - 1))); do
    local delay=$((1000 + i * 5000 / wakes))
    start_peer "$name" "$work/$name.peer" "$delay" 60 "$arp"
    run_waker "$kind" "$name" "$work/$name.run" 0 50
    # the host logs the echoes it has taken in before it is ended: an answer
    # released by a gratuitous ARP can end the waker before the host's next read
    sleep 0.3
    stop_peer
    local awake first green end status
    awake=$(awk '/^awake/ {print $2; exit}' "$work/$name.peer")
    first=$(awk -v a="${awake:-0}" '/^echo/ && $2 >= a {print $2; exit}' "$work/$name.peer")
    green=$(awk '/^line/ && /server 198\.51\.100\.2: green/ {print $2; exit}' "$work/$name.run")
    end=$(exit_field "$work/$name.run" 2)
    status=$(exit_field "$work/$name.run" 3)
    if [ -z "$awake" ] || [ -z "$first" ] || [ "$status" != 0 ]; then
      echo "fail $delay status=$status awake=$awake first=$first" >>"$work/$name.rows"
      continue
    fi
    [ "$kind" = loop ] && green=$first  # the loop has no LED: its ping's answer
    echo "ok $delay $((first - awake)) $((${green:-$end} - awake)) $((end - awake)) $((end - first))" >>"$work/$name.rows"
  done
}
for kind in "${kinds[@]}"; do
  for resolver in "${resolvers[@]}"; do
    for arp in "${peers[@]}"; do lab "${kind:0:1}${resolver:0:1}$(pl "$arp")" "$resolver"; done
  done
done
jobs_started=()
for kind in "${kinds[@]}"; do
  for resolver in "${resolvers[@]}"; do
    for arp in "${peers[@]}"; do
      series "$kind" "$resolver" "$arp" "${kind:0:1}${resolver:0:1}$(pl "$arp")" &
      jobs_started+=($!)
    done
  done
done
wait "${jobs_started[@]}"

column_of() { awk -v n="$2" '$1 == "ok" {print $n}' "$1"; }
peer_title() {
  case $1 in
    silent) echo "ARP-silent host" ;;
    answers) echo "host answers ARP" ;;
    announce) echo "gratuitous ARP at wake" ;;
  esac
}
for resolver in "${resolvers[@]}"; do
  r=${resolver:0:1}
  echo "== wake latency, resolver that $([ "$resolver" = answers ] && echo answers || echo never answers):" \
    "ms from the host's first answering moment, min / median / max"
  for col in "3 first answered echo" "4 noticed (LED green)" "5 exit" "6 first answer->exit"; do
    set -- $col
    n=$1
    shift
    printf '%-10s' "$*"
    for arp in "${peers[@]}"; do printf ' %-24s' "$(peer_title "$arp")"; done
    [ "${peers[0]}" = silent ] && [ "${peers[1]:-}" = answers ] && printf ' %s' "silent/answers"
    echo
    for kind in "${kinds[@]}"; do
      printf '  %-8s' "$kind"
      for arp in "${peers[@]}"; do printf ' %-24s' "$(column_of "$work/${kind:0:1}$r$(pl "$arp").rows" "$n" | spread)"; done
      if [ "${peers[0]}" = silent ] && [ "${peers[1]:-}" = answers ]; then
        printf ' %s' "$(ratio "$(column_of "$work/${kind:0:1}${r}s.rows" "$n" | median)" \
          "$(column_of "$work/${kind:0:1}${r}a.rows" "$n" | median)")"
      fi
      echo
    done
  done
  for kind in "${kinds[@]}"; do
    for arp in "${peers[@]}"; do
      f="$work/${kind:0:1}$r$(pl "$arp").rows"
      failed=$(grep -c '^fail' "$f" || true)
      [ "$failed" -gt 0 ] && echo "  $kind, $(peer_title "$arp"): $failed of $wakes runs failed: $(grep '^fail' "$f" | tr '\n' ';')"
    done
  done
  echo
done
echo "(ratios of medians; the loop's 'noticed' is its ping's answer)"
