#!/usr/bin/env bash
# Configuration mode by keyboard alone, on a real X server (Xvfb) with real
# key presses: Shift+Tab reaches "add autorun" and Return presses it (the
# entry appears), Alt+R removes the entry, F1 opens the help window and
# Escape closes it, and Ctrl+Q ends the program with 0. A screenshot of the
# focused button goes to the artifact folder.
#   config_keyboard.sh <program> <artifact folder> [leak suppressions]
# Exit 77 (skipped) when a tool is missing. Every wait is bounded.
set -euo pipefail
program=${1:?program}
artifacts=${2:?artifact folder}
if [ -n "${3:-}" ]; then export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$3:print_suppressions=0}; fi

for tool in Xvfb xdotool import convert timeout ip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh test installs it)"
    exit 77
  fi
done
# Configuration mode pings; it runs only in a network namespace of its own.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root for a network namespace"
  exit 77
fi
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
netns=""

cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  stop_xvfb
  if [ -n "$netns" ]; then ip netns del "$netns" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"
start_xvfb || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }

mkdir -p "$work/home" "$work/config" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
entry="$work/config/autostart/zorbelfink.desktop"
netns="zfk$$"
ip netns add "$netns" || { netns=""; fail "no network namespace"; }
ip -n "$netns" link set lo up
(
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  export XDG_RUNTIME_DIR="$work/runtime"
  exec ip netns exec "$netns" "$program"
) >"$work/app.log" 2>&1 &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbelfink - ' | head -n 1) || true
[ -n "$wid" ] || fail "no Zorbelfink window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot="$artifacts/xvfb_config_keyboard.png"
painted() {
  import -window root "$shot"
  [ "$(pixel "$shot" $((X + 486)) $((Y + 376)))" != "$(pixel "$shot" $((X + 20)) $((Y + 376)))" ]
}
until_true 100 painted || fail "the window was not painted within 10 s"
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]; }
until_true 50 has_focus || fail "the window did not get the keyboard focus"

# The first field has the focus; backwards from it: exit, help, copy,
# launcher, remove, add.
xdotool key --delay 50 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
sleep 0.3
import -window root "$shot"
[ ! -e "$entry" ] || fail "an autostart entry exists before any key pressed a button"
xdotool key Return
until_true 100 test -s "$entry" || fail "Return on the focused add button wrote no autostart entry"

xdotool key alt+r
entry_gone() { ! test -e "$entry"; }
until_true 100 entry_gone || fail "Alt+R did not remove the autostart entry"

xdotool key F1
help_wid=""
help_shown() { help_wid=$(xdotool search --onlyvisible --name 'Zorbelfink v' 2>/dev/null | head -n 1) && [ -n "$help_wid" ]; }
until_true 100 help_shown || fail "F1 opened no help window"
help_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$help_wid" ]; }
until_true 50 help_focus || fail "the help window did not get the keyboard focus (focus on $(xdotool getwindowfocus), help $help_wid: $(xdotool search --name "Zorbelfink v" | tr "\n" " "))"
xdotool key Escape
help_closed() { ! xdotool search --onlyvisible --name 'Zorbelfink v' >/dev/null 2>&1; }
until_true 100 help_closed || fail "Escape did not close the help window"
until_true 50 has_focus || fail "the window did not get the focus back after the help"

xdotool key ctrl+q
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
until_true 150 app_gone || fail "the program did not end within 15 s of Ctrl+Q"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || fail "the program ended with $rc"
echo "PASS: Return pressed the focused add button, Alt+R removed the entry, F1 and Escape opened and closed the help, Ctrl+Q ended with 0"
echo "screenshot: $shot"
