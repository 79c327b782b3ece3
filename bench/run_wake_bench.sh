#!/usr/bin/env bash
# Run-mode figures of the built program, headless, against sleeping test hosts
# in network namespaces of their own (run as root), side by side: the default
# schedule (retry 1200, default linger), `quick linger 0`, and two shell loops
# as a script would write them: "loop, wakeonlan once" (wakeonlan, then ping
# -c1 -W1 until it answers) and "loop, wakeonlan every turn" (ping -c1 -W1,
# wakeonlan after each miss).
#   1. one run against an awake host: wall time, CPU time, peak memory; and
#      from exec to the first magic packet on the wire, beside wakeonlan's;
#      and TURNS runs of quick linger 0 from exec to exit, taken in turns with
#      wakeonlan's;
#   2. IDLE_S seconds with a host that never wakes (and answers no ARP): CPU
#      time, voluntary context switches, and the magic packets, echo requests
#      and ARP requests on the wire, counted in a tshark capture;
#   3. WAKES wake moments from 1 to 5.5 s after the first magic packet, their
#      phases spread over the tenth of a second: from the host's wake to the
#      waker's exit (what a script waits for), to the first answered echo and
#      to the program's green server LED (its status line). Seven hosts (the
#      wol_peer modes): silent (answers no ARP while asleep, a sleeping NIC),
#      announce (silent, a gratuitous ARP at wake), answers (only its ICMP
#      sleeps), late (ARP at wake, ICMP 300-800 ms later), routed (silent,
#      behind a router that forwards directed broadcasts), dhcp (a router
#      solicitation and a DHCP discover at wake, ARP and ICMP 200 ms later),
#      reannounce (a gratuitous ARP at wake, ICMP 300 ms later with a second
#      one). Per run, for the program: from the first answered echo to its
#      green LED, and for the re-announcing host from its ICMP coming on to
#      the first answered echo.
#      Every side forgets its neighbours before each run, as after hours of
#      sleep. The resolver answers (the hosts file names the server);
#      RESOLVERS="answers silent" adds one that never does (a name server that
#      swallows every query).
# Each series runs in namespaces of its own, and the series run side by side.
#   bench/run_wake_bench.sh <build folder with tests and benchmarks>
# WAKES (default 11), IDLE_S (default 60), TURNS (default 21); PROGRAM runs
# another build of the program (its wol_peer and helpers still come from the
# build folder); QUICK=0 leaves the quick series out (for a build without
# it); PEERS (default "silent announce answers late routed dhcp reannounce")
# and RESOLVERS pick the series. NOCAP=1 runs the program as nobody without CAP_NET_RAW (ping
# sockets, port 9), as a user without the setcap copy meets it.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
wakes=${WAKES:-11}
idle_s=${IDLE_S:-60}
turns=${TURNS:-21}
program=${PROGRAM:-$build/zorbelfink}
with_quick=${QUICK:-1}
nocap=${NOCAP:-0}
peer="$build/tests/e2e/wol_peer"
runner="$build/bench/zf_bench_timed_run"
sink="$build/bench/zf_bench_udp_sink"
mac=02:5E:10:00:00:02
retry=1200
read -r -a peers <<<"${PEERS:-silent announce answers late routed dhcp reannounce}"
read -r -a resolvers <<<"${RESOLVERS:-answers}"

[ "$(id -u)" -eq 0 ] || { echo "run as root: it makes network namespaces" >&2; exit 1; }
for f in "$program" "$peer" "$runner" "$sink" /usr/bin/wakeonlan /usr/bin/ping /usr/bin/tshark; do
  [ -x "$f" ] || { echo "missing $f (build with tests and benchmarks; scripts/setup.sh test)" >&2; exit 1; }
done

tag="zfb$$"
work=$(mktemp -d)
# shellcheck source=bench/wake_bench_lab.sh
. "$(dirname "${BASH_SOURCE[0]}")/wake_bench_lab.sh"
trap cleanup EXIT
trap 'exit 130' INT TERM

lab_home
[ "$nocap" = 1 ] && who=nobody

kinds=(default once every)
[ "$with_quick" = 1 ] && kinds=(default quick once every)
letter() { echo "${1:0:1}"; }  # d, q, o, e

echo "zorbelfink: $program$([ "$nocap" = 1 ] && echo ' (as nobody, without CAP_NET_RAW)')"
echo "retry $retry; $wakes wake moments; idle $idle_s s; series side by side on $(nproc) cores"
echo

# ---- 1. awake host --------------------------------------------------------
lab aw answers
echo "== one run against an awake host"
echo "load before: $(uptime)"
for kind in "${kinds[@]}"; do
  is_loop "$kind" && continue
  start_peer aw "$work/aw.peer" -1 60
  run_waker "$kind" aw "$work/aw.$kind" 0 60
  stop_peer
  printf '%-16s exit status %s, wall %d ms, CPU (user+sys) %d ms, peak RSS %s kB, magic packets %s\n' \
    "$(kind_title "$kind")" "$(exit_field "$work/aw.$kind" 3)" \
    "$(($(exit_field "$work/aw.$kind" 2) - $(start_ms "$work/aw.$kind")))" \
    "$((($(exit_field "$work/aw.$kind" 4) + $(exit_field "$work/aw.$kind" 5)) / 1000))" \
    "$(exit_field "$work/aw.$kind" 7)" "$(grep -c '^magic' "$work/aw.peer" || true)"
done
# exec -> first magic packet, WAKES runs each against the awake host
for kind in "${kinds[@]}" wakeonlan; do
  is_loop "$kind" && continue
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
  is_loop "$kind" && continue
  printf '  %s %s' "$kind" "$(spread <"$work/aw.$kind.magic")"
done
echo
# the whole run of quick linger 0, exec -> exit, beside wakeonlan's, taken in
# turns so that both meet the same load
if [ "$with_quick" = 1 ]; then
  : >"$work/aw.quick.exit"
  : >"$work/aw.wakeonlan.exit"
  for _ in $(seq "$turns"); do
    for kind in quick wakeonlan; do
      start_peer aw "$work/aw.peer" -1 60
      if [ "$kind" = wakeonlan ]; then
        "$runner" "$work/aw.$kind" 0 10 ip netns exec "${tag}awc" wakeonlan -i 255.255.255.255 "$mac"
      else
        run_waker "$kind" aw "$work/aw.$kind" 0 60
      fi
      stop_peer
      [ "$(exit_field "$work/aw.$kind" 3)" = 0 ] &&
        echo $(($(exit_field "$work/aw.$kind" 2) - $(start_ms "$work/aw.$kind"))) >>"$work/aw.$kind.exit"
    done
  done
  printf 'exec -> exit, taken in turns (ms, min / median / max of %s, exit status 0):' "$turns"
  printf '  quick linger 0 %s (%s runs)  wakeonlan %s (%s runs)\n' "$(spread <"$work/aw.quick.exit")" \
    "$(wc -l <"$work/aw.quick.exit")" "$(spread <"$work/aw.wakeonlan.exit")" "$(wc -l <"$work/aw.wakeonlan.exit")"
fi
echo "load after: $(uptime)"
echo

# ---- 2. a host that never wakes -------------------------------------------
echo "== ${idle_s} s with a host that never wakes (ended by SIGTERM)"
echo "load before: $(uptime)"
idle_one() {
  local kind=$1 name="i$(letter "$1")"
  local h="$tag${name}h"
  start_peer "$name" "$work/$name.peer" 100000000 $((idle_s + 30)) silent
  # echo requests, ARP requests and magic packets (UDP broadcasts whose payload
  # begins with six 0xFF bytes)
  ip netns exec "$h" tshark -q -i "$tag${name}b" \
    -f 'icmp[icmptype] == icmp-echo or arp[6:2] == 1 or (udp and dst host 255.255.255.255 and udp[8:4] == 0xffffffff)' \
    -w "$work/$name.pcap" >/dev/null 2>"$work/$name.tshark" &
  local capture=$!
  for _ in $(seq 500); do grep -q 'Capturing on' "$work/$name.tshark" && break; sleep 0.02; done
  run_waker "$kind" "$name" "$work/$name.run" "$idle_s" $((idle_s + 20))
  sleep 0.5
  kill -INT "$capture" 2>/dev/null || true
  wait "$capture" 2>/dev/null || true
  stop_peer
  # echo requests, ARP requests and magic packets per second on the wire: the
  # most in any 1 s window, the mean and the count
  local what
  for what in icmp arp udp; do
    tshark -r "$work/$name.pcap" -Y "$what" -T fields -e frame.time_epoch 2>/dev/null |
      awk -v s="$idle_s" '{t[NR] = $1} END {
        most = 0; j = 1
        for (i = 1; i <= NR; i++) { while (t[i] - t[j] >= 1) j++; if (i - j + 1 > most) most = i - j + 1 }
        printf "%d %.2f %d\n", most, NR / s, NR }' >"$work/$name.$what"
  done
}
for kind in "${kinds[@]}"; do lab "i$(letter "$kind")" answers; done
jobs_started=()
for kind in "${kinds[@]}"; do
  idle_one "$kind" &
  jobs_started+=($!)
done
wait "${jobs_started[@]}"
cpu_ms() { echo $((($(exit_field "$1" 4) + $(exit_field "$1" 5)) / 1000)); }
once_cpu=$(cpu_ms "$work/io.run")
every_cpu=$(cpu_ms "$work/ie.run")
printf '%-27s %9s %9s %10s %11s %15s %12s %6s %16s %12s %7s %14s %12s %6s\n' "" "CPU (ms)" "vs once" \
  "vs every" "switches/s" "magic/s (mean)" "most in 1 s" "magic" "echoes/s (mean)" "most in 1 s" "echoes" \
  "ARP/s (mean)" "most in 1 s" "ARP"
for kind in "${kinds[@]}"; do
  f="$work/i$(letter "$kind")"
  cpu=$(cpu_ms "$f.run")
  read -r most mean total <"$f.icmp"
  read -r amost amean atotal <"$f.arp"
  read -r mmost mmean mtotal <"$f.udp"
  printf '%-27s %9d %9s %10s %11s %15s %12s %6s %16s %12s %7s %14s %12s %6s\n' "$(kind_title "$kind")" "$cpu" \
    "$(ratio "$cpu" "$once_cpu")" "$(ratio "$cpu" "$every_cpu")" \
    "$(awk -v n="$(exit_field "$f.run" 6)" -v s="$idle_s" 'BEGIN {printf "%.1f", n / s}')" \
    "$mmean" "$mmost" "$mtotal" "$mean" "$most" "$total" "$amean" "$amost" "$atotal"
done
echo "load after: $(uptime)"
echo

# ---- 3. wake latency ------------------------------------------------------
# Boot delays: 1000 + i x 5000 / WAKES ms, which spreads their phase over the
# tenth of a second (with 11: 0, 54, 9, 63, 18, 72, 27, 81, 36, 90, 45 ms).
# A series' lab is named <kind><resolver><host>, by their first letters (g
# for the host that announces itself, p for the one that asks DHCP, n for the
# one that announces itself again).
pl() {
  case $1 in
    announce) echo g ;;
    dhcp) echo p ;;
    reannounce) echo n ;;
    *) echo "${1:0:1}" ;;
  esac
}
# A row: ok <delay> <first echo> <green> <exit> <first echo->exit> <ICMP delay>
# <router solicitation> <first reply - ICMP on> <green - first reply>, in ms
# from the host's wake ("awake"); the first echo is the first one after its
# ICMP came on ("icmp", else the wake), the first reply the first echo reply
# that left the host after that ("-" when none did).
series() {
  local kind=$1 resolver=$2 arp=$3 name=$4
  local server=${lab_server[$4]}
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
    local awake answering first green end status icmp_delay rs
    awake=$(awk '/^awake/ {print $2; exit}' "$work/$name.peer")
    answering=$(awk -v a="${awake:-0}" '/^icmp/ {a = $2} END {print a}' "$work/$name.peer")
    icmp_delay=$(awk '/^icmp/ {d = $3} END {print d + 0}' "$work/$name.peer")
    rs=-
    if [ "$arp" = dhcp ]; then
      rs=$(awk '/^rs / {w = $3} /^rs-failed/ {w = "failed"} END {print w ? w : "none"}' "$work/$name.peer")
      grep -q '^dhcp ' "$work/$name.peer" || rs="$rs,no-dhcp"
    fi
    first=$(awk -v a="$answering" '/^echo/ && $2 >= a {print $2; exit}' "$work/$name.peer")
    reply=$(awk -v a="$answering" '/^reply/ && $2 >= a {print $2; exit}' "$work/$name.peer")
    green=$(awk -v s="server $server: green" '/^line/ && index($0, s) {print $2; exit}' "$work/$name.run")
    end=$(exit_field "$work/$name.run" 2)
    status=$(exit_field "$work/$name.run" 3)
    if [ -z "$awake" ] || [ -z "$first" ] || [ "$status" != 0 ]; then
      echo "fail $delay status=$status awake=$awake first=$first" >>"$work/$name.rows"
      continue
    fi
    is_loop "$kind" && green=$first  # a loop has no LED: its ping's answer
    local on=- led=-
    [ -n "$reply" ] && on=$((reply - answering)) && led=$((${green:-$end} - reply))
    echo "ok $delay $((first - awake)) $((${green:-$end} - awake)) $((end - awake)) $((end - first))" \
      "$icmp_delay $rs $on $led" >>"$work/$name.rows"
  done
}
for kind in "${kinds[@]}"; do
  for resolver in "${resolvers[@]}"; do
    for arp in "${peers[@]}"; do
      routed=""
      [ "$arp" = routed ] && routed=routed
      lab "$(letter "$kind")${resolver:0:1}$(pl "$arp")" "$resolver" $routed
    done
  done
done
echo "== wake latency: load before: $(uptime)"
jobs_started=()
for kind in "${kinds[@]}"; do
  for resolver in "${resolvers[@]}"; do
    for arp in "${peers[@]}"; do
      series "$kind" "$resolver" "$arp" "$(letter "$kind")${resolver:0:1}$(pl "$arp")" &
      jobs_started+=($!)
    done
  done
done
wait "${jobs_started[@]}"
echo "   load after:  $(uptime)"

column_of() { awk -v n="$2" '$1 == "ok" {print $n}' "$1"; }
peer_title() {
  case $1 in
    silent) echo "ARP-silent" ;;
    announce) echo "gratuitous ARP" ;;
    answers) echo "answers ARP" ;;
    late) echo "ICMP 300-800 late" ;;
    routed) echo "behind a router" ;;
    dhcp) echo "RS+DHCP first" ;;
    reannounce) echo "re-announces, ICMP" ;;
  esac
}
has_peer() { [[ " ${peers[*]} " == *" $1 "* ]]; }
for resolver in "${resolvers[@]}"; do
  r=${resolver:0:1}
  echo "== wake latency, resolver that $([ "$resolver" = answers ] && echo answers || echo never answers):" \
    "ms from the host's wake, min / median / max of $wakes"
  for col in "5 wake -> exit" "3 first answered echo" "4 noticed (LED green)" "6 first answer -> exit"; do
    set -- $col
    n=$1
    shift
    printf '%-28s' "$*"
    for arp in "${peers[@]}"; do printf ' %-20s' "$(peer_title "$arp")"; done
    has_peer silent && has_peer answers && printf ' %s' "silent/answers"
    echo
    for kind in "${kinds[@]}"; do
      printf '  %-26s' "$(kind_title "$kind")"
      for arp in "${peers[@]}"; do
        printf ' %-20s' "$(column_of "$work/$(letter "$kind")$r$(pl "$arp").rows" "$n" | spread)"
      done
      if has_peer silent && has_peer answers; then
        printf ' %s' "$(ratio "$(column_of "$work/$(letter "$kind")${r}s.rows" "$n" | median)" \
          "$(column_of "$work/$(letter "$kind")${r}a.rows" "$n" | median)")"
      fi
      echo
    done
  done
  for kind in "${kinds[@]}"; do
    for arp in "${peers[@]}"; do
      f="$work/$(letter "$kind")$r$(pl "$arp").rows"
      failed=$(grep -c '^fail' "$f" || true)
      [ "$failed" -gt 0 ] && echo "  $(kind_title "$kind"), $(peer_title "$arp"): $failed of $wakes runs failed:" \
        "$(grep '^fail' "$f" | tr '\n' ';')"
      case $arp in
        late) echo "  $(kind_title "$kind"), ICMP after ARP (ms): $(column_of "$f" 7 | tr '\n' ' ')" ;;
        dhcp) echo "  $(kind_title "$kind"), router solicitation per wake: $(column_of "$f" 8 | sort | uniq -c |
          awk '{printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1}')" ;;
      esac
    done
  done
  # per run: how long the program takes to see the host's first reply on the
  # wire, and how soon the re-announcing host's first reply follows its ICMP
  # coming on (with its second announcement)
  per_run() {
    awk -v n="$2" '$1 == "ok" {printf "%s ", $n; if ($n != "-" && $n + 0 > m) m = $n + 0}
      END {printf "(max %d)", m}' "$1"
  }
  for kind in "${kinds[@]}"; do
    is_loop "$kind" && continue
    for arp in "${peers[@]}"; do
      f="$work/$(letter "$kind")$r$(pl "$arp").rows"
      echo "  $(kind_title "$kind"), $(peer_title "$arp"): LED green - first reply on the wire, per run (ms):" \
        "$(per_run "$f" 10)"
      [ "$arp" = reannounce ] &&
        echo "  $(kind_title "$kind"), $(peer_title "$arp"): first reply on the wire - ICMP on, per run (ms):" \
          "$(per_run "$f" 9)"
    done
  done
  echo
done
echo "(ratios of medians; a loop's 'noticed' is its ping's answer; the host behind a router is woken by"
echo " the directed broadcast 198.51.100.255, which its router forwards: the program with 'broadcast'," \
  "the loops with wakeonlan -i)"
echo "(the bench took $SECONDS s)"
