# The namespaces of bench/run_wake_bench.sh (sourced by it): a lab is the
# program's host <tag><name>c and a sleeping server <tag><name>h, on one link
# or, for the host behind a router, with a router <tag><name>r between them.
# Uses tag, work, mac, peer and sink from the script; sets lab_server,
# lab_bcast and lab_args per lab.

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
