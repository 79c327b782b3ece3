# The lab of the wake benches (sourced by bench/run_wake_bench.sh and
# bench/run_schedule_bench.sh): namespaces, the sleeping hosts, the wakers and
# the sums of their figures. A lab is the program's host <tag><name>c and a
# sleeping server <tag><name>h, on one link or, for the host behind a router,
# with a router <tag><name>r between them.
# Uses tag, work, mac, peer, sink, runner, program and retry from the script;
# sets lab_server, lab_bcast and lab_args per lab.

labs=()
declare -A lab_server lab_bcast lab_args
[ -d /etc/netns ] && netns_etc_existed=1 || netns_etc_existed=0

# Ends what runs inside our namespaces (the peers, sinks and captures we
# started), then removes the namespaces and their resolver files.
cleanup() {
  local name side pid
  for name in "${labs[@]}"; do
    for side in c r h; do
      for pid in $(ip netns pids "$tag$name$side" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    done
  done
  wait 2>/dev/null || true
  for name in "${labs[@]}"; do
    for side in c r h; do ip netns del "$tag$name$side" 2>/dev/null || true; done
    rm -rf "/etc/netns/$tag${name}c"
  done
  [ "$netns_etc_existed" = 1 ] || rmdir /etc/netns 2>/dev/null || true
  rm -rf "$work"
}

# lab <name> <answers|silent> [routed]: the program's side gets a resolver of
# its own (ip netns exec binds /etc/netns/<namespace> over /etc): the hosts
# file, then a name server on the server's side that never answers (with
# "answers" the hosts file names the server first).
#   one link:  198.51.100.1/24 -- server 198.51.100.2/24; the magic packet
#              goes to 255.255.255.255.
#   routed:    198.51.100.1/25 -- router .126/25 | .129/25 -- server
#              198.51.100.130/25. The router forwards directed broadcasts
#              (bc_forwarding), so the program adds `broadcast 198.51.100.255`
#              and the loops send there: the way to wake a routed server.
lab() {
  local name=$1 resolver=$2 routed=${3:-}
  local c="$tag${name}c" h="$tag${name}h" r="$tag${name}r" server dns
  labs+=("$name")
  ip netns add "$c"
  ip netns add "$h"
  ip -n "$c" link set lo up
  ip -n "$h" link set lo up
  # a sleeping host sends nothing: no IPv6 chatter from its link coming up
  ip netns exec "$h" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  if [ -z "$routed" ]; then
    server=198.51.100.2 dns=198.51.100.53
    ip -n "$c" link add "$tag${name}a" type veth peer name "$tag${name}b" netns "$h"
    ip -n "$c" addr add 198.51.100.1/24 dev "$tag${name}a"
    ip -n "$c" link set "$tag${name}a" up
    ip -n "$h" addr add "$server/24" dev "$tag${name}b"
    ip -n "$h" addr add "$dns/24" dev "$tag${name}b"
    ip -n "$c" route add default via "$server"
    lab_bcast[$name]=255.255.255.255
    lab_args[$name]=""
  else
    server=198.51.100.130 dns=198.51.100.153
    ip netns add "$r"
    ip -n "$r" link set lo up
    ip netns exec "$r" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 \
      net.ipv4.ip_forward=1 net.ipv4.conf.all.bc_forwarding=1
    ip -n "$c" link add "$tag${name}a" type veth peer name "$tag${name}x" netns "$r"
    ip -n "$r" link add "$tag${name}y" type veth peer name "$tag${name}b" netns "$h"
    # a directed broadcast is forwarded when its way in allows it too
    ip netns exec "$r" sysctl -qw "net.ipv4.conf.$tag${name}x.bc_forwarding=1"
    ip -n "$c" addr add 198.51.100.1/25 dev "$tag${name}a"
    ip -n "$c" link set "$tag${name}a" up
    ip -n "$r" addr add 198.51.100.126/25 brd + dev "$tag${name}x"
    ip -n "$r" addr add 198.51.100.129/25 brd + dev "$tag${name}y"
    ip -n "$h" addr add "$server/25" brd + dev "$tag${name}b"
    ip -n "$h" addr add "$dns/25" dev "$tag${name}b"
    ip -n "$r" link set "$tag${name}x" up
    ip -n "$r" link set "$tag${name}y" up
    ip -n "$c" route add default via 198.51.100.126
    lab_bcast[$name]=198.51.100.255
    lab_args[$name]="broadcast 198.51.100.255"
  fi
  ip -n "$h" link set "$tag${name}b" address "$mac"
  ip -n "$h" link set "$tag${name}b" up
  if [ -n "$routed" ]; then ip -n "$h" route add default via 198.51.100.129; fi
  lab_server[$name]=$server
  mkdir -p "/etc/netns/$c"
  {
    echo "127.0.0.1 localhost $(hostname)"
    [ "$resolver" = answers ] && echo "$server sleepy-server"
  } >"/etc/netns/$c/hosts"
  echo "nameserver $dns" >"/etc/netns/$c/resolv.conf"
  echo "hosts: files dns" >"/etc/netns/$c/nsswitch.conf"
  ip netns exec "$h" "$sink" "$dns" 100000 >/dev/null 2>&1 &
}

# start_peer <lab> <log> <boot delay ms, <0 awake> <seconds> [wol_peer mode]:
# sets peer_pid; every side forgets its neighbours first, as after hours of
# sleep
start_peer() {
  local name=$1 h="$tag${1}h" side
  : >"$2"
  for side in c r h; do
    [ -e "/run/netns/$tag$name$side" ] && ip -n "$tag$name$side" neigh flush all
  done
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

# ---- the wakers --------------------------------------------------------------
# A home in work that nobody may write too, and the program's environment.
lab_home() {
  mkdir -p "$work/home"
  chmod 0711 "$work"
  chmod 0777 "$work/home"
  program_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home"
    XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
    XDG_RUNTIME_DIR="$work/home")
}
# The loops, bounded in turns (and by the runner's kill) where a script would
# write `until ping ...; do :; done`.
loop_once='wakeonlan -i "$1" "$3" >/dev/null
for i in $(seq 300); do ping -c1 -W1 "$2" >/dev/null && exit 0; done
exit 1'
loop_every='for i in $(seq 60); do
  ping -c1 -W1 "$2" >/dev/null && exit 0
  wakeonlan -i "$1" "$3" >/dev/null
done
exit 1'

# [who=nobody] run_waker <kind> <lab> <log> <term after s> <kill after s>:
# kind is default (retry, default linger), quick (quick linger 0), once or
# every (the loops); who=nobody runs the program as nobody without
# CAP_NET_RAW (ping sockets, port 9), as a user without the setcap copy meets
# it.
run_waker() {
  local kind=$1 name=$2 log=$3 term=$4 kill=$5 c="$tag${2}c"
  local server=${lab_server[$2]} bcast=${lab_bcast[$2]} extra as_user=()
  read -r -a extra <<<"${lab_args[$2]}"
  if [ "${who:-root}" = nobody ]; then
    # without the capability the echo needs a ping socket, which the group
    # range of the program's namespace must allow
    ip netns exec "$c" sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
  fi
  case $kind in
    default) "$runner" "$log" "$term" "$kill" ip netns exec "$c" "${program_env[@]}" "${as_user[@]}" "$program" \
               server "$server" mac "$mac" retry "$retry" "${extra[@]}" ;;
    quick) "$runner" "$log" "$term" "$kill" ip netns exec "$c" "${program_env[@]}" "${as_user[@]}" "$program" \
             server "$server" mac "$mac" retry "$retry" quick linger 0 "${extra[@]}" ;;
    once) "$runner" "$log" "$term" "$kill" ip netns exec "$c" bash -c "$loop_once" loop "$bcast" "$server" "$mac" ;;
    every) "$runner" "$log" "$term" "$kill" ip netns exec "$c" bash -c "$loop_every" loop "$bcast" "$server" "$mac" ;;
  esac
}

# kind_title <kind>: its name in the tables
kind_title() {
  case $1 in
    default) echo "default" ;;
    quick) echo "quick linger 0" ;;
    once) echo "loop, wakeonlan once" ;;
    every) echo "loop, wakeonlan every turn" ;;
  esac
}
is_loop() { [ "$1" = once ] || [ "$1" = every ]; }

# ---- the sums ------------------------------------------------------------------
# exit_field <runner log> <n>: field n of its exit line (2 ms, 3 status, 4 user
# us, 5 sys us, 6 voluntary switches, 7 max rss kB)
exit_field() { awk -v n="$2" '/^exit/ {print $n}' "$1"; }
start_ms() { awk '/^start/ {print $2}' "$1"; }
# the first magic packet in a host's log
first_magic() { awk '/^magic/ {print $2; exit}' "$1"; }

# "min / median / max" of the numbers on standard input
spread() {
  sort -n | awk '{v[NR] = $1} END {
    if (NR == 0) { printf "%s", "-"; exit }
    printf "%d / %d / %d", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
median() { sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else printf "-"}'; }
