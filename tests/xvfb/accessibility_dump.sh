#!/usr/bin/env bash
# Configuration mode as a screen reader finds it over AT-SPI: a session bus and
# the accessibility bus of their own, the program under Xvfb, all in a network
# namespace of the script's own; accessibility_dump.py reads the tree.
#   accessibility_dump.sh <program> <artifact folder>
# Exit 77 (skipped) when a tool is missing. Every wait is bounded.
set -euo pipefail
program=${1:?program}
artifacts=${2:?artifact folder}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xdotool dbus-daemon ip timeout; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$launcher" ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  { echo "SKIP: python3-gi or gir1.2-atspi-2.0 is not installed"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for a network namespace"; exit 77; }
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid=""
netns=""
cleanup() {
  # Everything in the namespace was started here: the buses, the registry, the program.
  if [ -n "$netns" ]; then
    for pid in $(ip netns pids "$netns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    ip netns del "$netns" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/xvfb_lib.sh"
start_xvfb || fail "Xvfb did not start"
netns="zfa$$"
ip netns add "$netns" || { netns=""; fail "no network namespace"; }
ip -n "$netns" link set lo up
mkdir -p "$work/home" "$work/config" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
status=0
timeout 60 ip netns exec "$netns" env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C LANG=C \
  bash -c '
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile &
    for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
    "$1" --launch-immediately &
    sleep 1
    "$2" >"$3/app.log" 2>&1 &
    /usr/bin/python3 "$4" zorbelfink' zf "$launcher" "$program" "$work" "$here/accessibility_dump.py" \
  >"$work/dump.txt" 2>&1 || status=$?
cp "$work/dump.txt" "$artifacts/accessibility_dump.txt"
cat "$work/dump.txt"
[ "$status" -eq 0 ] || fail "the accessibility dump shows faults (exit $status)"
echo "PASS: a frame named by its title, every field described, the hidden LED says nothing"
