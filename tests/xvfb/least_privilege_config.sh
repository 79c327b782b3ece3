#!/usr/bin/env bash
# Configuration mode of a copy that carries cap_net_raw+ep, run as nobody on
# a real X server (Xvfb) in a network namespace where only a raw socket can
# ping: the server LED turns green, a click on "<" copies the MAC found for
# the server into the command line (read back from the autostart entry that
# "add autorun" writes), and from 50 ms after exec to the end no thread of the
# program holds a capability and no_new_privs is set.
#   least_privilege_config.sh <program>
# Exit 77 (skipped) when a tool or root is missing. Every wait is bounded.
set -euo pipefail
program=${1:?program}

for tool in Xvfb xdotool import convert timeout setcap setpriv ip; do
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
watch_pid=""
client="zfq$$c"
server="zfq$$s"

# Ends only what this script started, by PID.
cleanup() {
  for pid in "$app_pid" "$watch_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
  stop_xvfb
  ip netns del "$client" 2>/dev/null || true
  ip netns del "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

# The program's host and the server, one veth pair; the server's kernel answers pings.
ip netns add "$client"
ip netns add "$server"
for ns in "$client" "$server"; do
  ip -n "$ns" link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
done
ip -n "$client" link add zfqa type veth peer name zfqb netns "$server"
ip -n "$server" link set zfqb address "$mac"
ip -n "$client" addr add 198.51.100.1/24 dev zfqa
ip -n "$server" addr add 198.51.100.2/24 dev zfqb
ip -n "$client" link set zfqa up
ip -n "$server" link set zfqb up
# Only a raw socket can ping here, as on Debian.
ip netns exec "$client" sysctl -qw net.ipv4.ping_group_range="1 0"

mkdir -p "$work/bin" "$work/home" "$work/config" "$work/state" "$work/runtime"
copy="$work/bin/zorbelfink"
cp "$program" "$copy"
cp "$(dirname "$program")/zorbelfink-window.so" "$work/bin/"
chmod 755 "$work/bin" "$copy"
chmod 644 "$work/bin/zorbelfink-window.so"
setcap cap_net_raw+ep "$copy" || fail "setcap failed"
chown "$nobody:$nobody" "$work/home" "$work/config" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
entry="$work/config/autostart/zorbelfink.desktop"

start_xvfb || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
echo "Xvfb on $DISPLAY"
(
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  export XDG_RUNTIME_DIR="$work/runtime"
  # Leak checking cannot attach to a process that is not dumpable, as one
  # started from a file with capabilities is.
  export ASAN_OPTIONS=detect_leaks=0
  exec ip netns exec "$client" setpriv --reuid=$nobody --regid=$nobody --clear-groups \
    "$copy" server 198.51.100.2 gui
) >"$work/app.log" 2>&1 &
app_pid=$!

# Samples every thread's capability sets and no_new_privs every 10 ms until
# the program ends; the first checked sample that holds anything goes to
# $work/breach, the count of checked samples to $work/samples. Samples from
# 50 ms after exec are checked. Loading the libraries of the sanitizer build
# alone can take that long on a busy machine, and nothing of ours runs then,
# so a sample is checked only from 10 ms after main began (main's first step
# blocks the stop signals; its second is the privileged phase).
stop_mask=$(((1 << (2 - 1)) | (1 << (15 - 1)) | (1 << (1 - 1))))  # SIGINT, SIGTERM, SIGHUP
stop_signals_blocked() {
  local key value
  while read -r key value; do
    [ "$key" = SigBlk: ] && [ $((16#$value & stop_mask)) -eq $stop_mask ] && return 0
  done <"/proc/$app_pid/status" 2>/dev/null
  return 1
}
watch_privileges() {
  local exec_ms="" main_ms="" now samples=0 status key value bad lines
  while kill -0 "$app_pid" 2>/dev/null; do
    now=${EPOCHREALTIME/./}
    now=$((10#$now / 1000))
    if [ -z "$exec_ms" ] && [ "$(readlink "/proc/$app_pid/exe" 2>/dev/null)" = "$copy" ]; then exec_ms=$now; fi
    if [ -n "$exec_ms" ] && [ -z "$main_ms" ] && stop_signals_blocked; then main_ms=$now; fi
    if [ -n "$main_ms" ] && [ $((now - exec_ms)) -ge 50 ] && [ $((now - main_ms)) -ge 10 ]; then
      for status in /proc/"$app_pid"/task/*/status; do
        bad=0
        lines=""
        while read -r key value; do
          case $key in
          CapInh: | CapPrm: | CapEff: | CapAmb:)
            lines+="$key $value"$'\n'
            [ "$value" = 0000000000000000 ] || bad=1
            ;;
          NoNewPrivs:)
            lines+="$key $value"$'\n'
            [ "$value" = 1 ] || bad=1
            ;;
          esac
        done 2>/dev/null <"$status" || continue
        [ -n "$lines" ] || continue
        samples=$((samples + 1))
        if [ $bad -eq 1 ] && [ ! -s "$work/breach" ]; then
          printf '%s at %d ms after exec (main at %d ms):\n%s' "$status" $((now - exec_ms)) \
            $((main_ms - exec_ms)) "$lines" >"$work/breach"
        fi
        [ "$status" = "/proc/$app_pid/task/$app_pid/status" ] && printf '%s' "$lines" >"$work/last"
      done
    fi
    echo "$samples" >"$work/samples"
    sleep 0.01
  done
}
: >"$work/breach"
watch_privileges &
watch_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbelfink - ' | head -n 1) || true
[ -n "$wid" ] || fail "no Zorbelfink window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot="$work/shot.png"

# LedServer (a pixel of its lamp off the mark in the centre): green once the
# server answered a ping through the raw socket opened before the capability
# was given up.
server_green() { import -window root "$shot" && is_green "$(pixel "$shot" $((X + 10 + 5)) $((Y + 152 + 5)))"; }
until_true 200 server_green || fail "LedServer did not turn green within 20 s ($(pixel "$shot" $((X + 15)) $((Y + 157))))"

# "<" copies the MAC the cycle found for the server (the lookup follows the
# answered ping, and the command line is composed again in the cycle's next
# turn); "add autorun" writes the command line as it stands.
copied() {
  xdotool mousemove --sync --window "$wid" $((251 + 9)) $((171 + 10)) click 1
  sleep 0.4
  xdotool mousemove --sync --window "$wid" $((295 + 16)) $((360 + 16)) click 1
  until_true 20 test -s "$entry" && grep -q "^X-Zorbelfink-Data=.* mac $mac" "$entry"
}
until_true 30 copied || { cat "$entry" 2>/dev/null; fail "the entry lacks the MAC copied with <"; }

xdotool mousemove --sync --window "$wid" $((470 + 16)) $((360 + 16)) click 1
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
until_true 150 app_gone || fail "the program did not end within 15 s of the exit click"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
wait "$watch_pid" || true
watch_pid=""
[ "$rc" -eq 0 ] || fail "the program ended with $rc"

samples=$(cat "$work/samples")
[ "$samples" -ge 20 ] || fail "only $samples samples of the program's threads: too few to tell"
if [ -s "$work/breach" ]; then
  echo "--- first sample that held something"
  cat "$work/breach"
  fail "a thread held a capability or lacked no_new_privs from 50 ms after exec"
fi
echo "at the end:"
cat "$work/last"
echo "PASS: $samples samples from 50 ms after exec held nothing; LedServer green; < copied $mac"
