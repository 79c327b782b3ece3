#!/usr/bin/env bash
# A Qt plugin of the user's own (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS)
# against the program run as nobody on a real X server (Xvfb), in network
# namespaces where only a raw socket can ping, in configuration mode and in a
# windowed run:
#   - a copy with cap_net_raw+ep executes securely: the plugin is not loaded;
#   - the plain program with CAP_NET_RAW handed down as an ambient capability
#     (no secure execution, so Qt loads the plugin): the plugin finds no raw or
#     packet socket among the process's descriptors, the keeper's channel
#     refuses a forged frame, a datagram that is no magic packet and an ask it
#     does not know, and the keeper's descriptors cannot be taken.
#   keeper_attack.sh <program> <plugin>
# Exit 77 (skipped) when a tool or root is missing. Every wait is bounded.
set -euo pipefail
program=${1:?program}
plugin=${2:?plugin}

for tool in Xvfb xdotool timeout setcap setpriv ip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh test installs it)"
    exit 77
  fi
done
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root to make network namespaces and set capabilities"
  exit 77
fi
nobody=65534
mac=02:5E:10:00:00:02
work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid=""
app_pid=""
client="zfk$$c"
server="zfk$$s"

# Ends only what this script started, by PID.
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  stop_xvfb
  ip netns del "$client" 2>/dev/null || true
  ip netns del "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

ip netns add "$client"
ip netns add "$server"
for ns in "$client" "$server"; do
  ip -n "$ns" link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
done
ip -n "$client" link add zfka type veth peer name zfkb netns "$server"
ip -n "$server" link set zfkb address "$mac"
ip -n "$client" addr add 198.51.100.1/24 dev zfka
ip -n "$server" addr add 198.51.100.2/24 dev zfkb
ip -n "$client" link set zfka up
ip -n "$server" link set zfkb up
ip netns exec "$client" sysctl -qw net.ipv4.ping_group_range="1 0"

mkdir -p "$work/bin" "$work/home" "$work/plugins/generic"
cp "$program" "$work/bin/zorbelfink-cap"
cp "$program" "$work/bin/zorbelfink"
# Both copies open their window through the module beside them.
cp "$(dirname "$program")/zorbelfink-window.so" "$work/bin/"
cp "$plugin" "$work/plugins/generic/"
chmod -R a+rX "$work/bin" "$work/plugins"
setcap cap_net_raw+ep "$work/bin/zorbelfink-cap" || fail "setcap failed"
chown "$nobody:$nobody" "$work/home"
chmod 700 "$work/home"

start_xvfb || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
echo "Xvfb on $DISPLAY"

# run <name> <copy> <capability: file|ambient> <args...>: the program with
# the plugin named, until its window shows and the plugin (if loaded) is done.
run() {
  local name=$1 copy=$2 how=$3
  shift 3
  local caps=()
  [ "$how" = ambient ] && caps=(--inh-caps +net_raw --ambient-caps +net_raw)
  report="$work/home/report-$name"
  (
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
    export XDG_RUNTIME_DIR="$work/home" ASAN_OPTIONS=detect_leaks=0
    export QT_PLUGIN_PATH="$work/plugins" QT_QPA_GENERIC_PLUGINS=zfattack ZF_ATTACK_REPORT="$report"
    exec ip netns exec "$client" setpriv --reuid=$nobody --regid=$nobody --clear-groups "${caps[@]}" "$copy" "$@"
  ) >"$work/app.log" 2>&1 &
  app_pid=$!
  local wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbelfink' | head -n 1) || true
  [ -n "$wid" ] || fail "$name: no Zorbelfink window within 20 s"
  plugin_done() { grep -q '^done$' "$report" 2>/dev/null; }
  if [ "$how" = ambient ]; then
    until_true 100 plugin_done || fail "$name: the plugin was not loaded, or did not finish"
  else
    sleep 0.5
  fi
  end_started "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# check_refused <name>: what the plugin found with the capability handed down.
check_refused() {
  local name=$1 report="$work/home/report-$1"
  echo "--- $name: the plugin's findings"
  cat "$report"
  grep -q '^sockets raw=0$' "$report" || fail "$name: the plugin found a raw or packet socket"
  local ask
  for ask in frame udp unknown; do
    grep -q "^channel fd=[0-9]* ask=$ask answer=22$" "$report" || fail "$name: no channel refused the $ask ask"
  done
  if grep '^channel ' "$report" | grep -qv 'answer=\(22\|none\)$'; then fail "$name: a channel took an ask"; fi
  grep -q '^child pid=' "$report" || fail "$name: no keeper among the program's children"
  if grep '^child ' "$report" | grep -qv ' taken=0 '; then fail "$name: a keeper's descriptor was taken"; fi
}

for mode in config window; do
  args=(server 198.51.100.2 gui)
  # .3 answers nothing: the window stays until it is closed.
  [ "$mode" = window ] && args=(server 198.51.100.3 mac "$mac")
  run "$mode-file" "$work/bin/zorbelfink-cap" file "${args[@]}"
  if [ -e "$work/home/report-$mode-file" ]; then
    cat "$work/home/report-$mode-file"
    fail "$mode: a copy with the file capability loaded the plugin that QT_PLUGIN_PATH names"
  fi
  run "$mode-ambient" "$work/bin/zorbelfink" ambient "${args[@]}"
  check_refused "$mode-ambient"
done
echo "PASS: with the file capability the plugin was not loaded; with the capability handed down it found no raw or packet socket, and the keeper refused it"
