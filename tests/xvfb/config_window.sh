#!/usr/bin/env bash
# The real program in configuration mode on a real X server (Xvfb): its window
# appears centred, a real mouse click on "add autorun" writes the autostart
# entry and lights LedAutorun, and a click on exit ends the program with 0.
# Screenshots of both states go to the artifact folder. The window's class is
# the one the menu entry's StartupWMClass names, and the written entry names
# the program in TryExec.
#   config_window.sh <program> <artifact folder> <menu entry> [leak suppressions]
# Exit 77 (skipped) when a tool is missing. Every wait is bounded.
set -euo pipefail
program=${1:?program}
artifacts=${2:?artifact folder}
menu_entry=${3:?menu entry}
# Under the sanitizer build, the X and D-Bus libraries keep caches for the
# process's life; a caller's own LSAN_OPTIONS win.
if [ -n "${4:-}" ]; then export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$4:print_suppressions=0}; fi

for tool in Xvfb xdotool xprop import convert timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh test installs it)"
    exit 77
  fi
done
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
netns=""

# Ends only what this script started, by PID.
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  stop_xvfb
  if [ -n "$netns" ]; then ip netns del "$netns" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"
start_xvfb || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
echo "Xvfb on $DISPLAY"

# A fresh home: no autorun entry, so no parameters mean configuration mode.
mkdir -p "$work/home" "$work/config" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
entry="$work/config/autostart/zorbelfink.desktop"
# The checks of configuration mode look up this machine's name and addresses;
# as root the program runs in a network namespace of its own, so nothing of it
# reaches a real network. X still works: its socket is a file.
run_in=()
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
  netns="zfx$$"
  if ip netns add "$netns" 2>/dev/null; then
    ip -n "$netns" link set lo up
    run_in=(ip netns exec "$netns")
  else
    netns=""
  fi
fi
(
  # ctest runs the widget tests offscreen; this one needs the X server.
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  export XDG_RUNTIME_DIR="$work/runtime"
  exec "${run_in[@]}" "$program"
) >"$work/app.log" 2>&1 &
app_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbelfink - ' | head -n 1) || true
[ -n "$wid" ] || fail "no Zorbelfink window within 20 s"
# WM_CLASS is "instance", "class"; a desktop matches StartupWMClass to the class.
wm_class=$(xprop -id "$wid" WM_CLASS)
wm_class=${wm_class##*, }
wm_class=${wm_class//\"/}
startup_class=$(sed -n 's/^StartupWMClass=//p' "$menu_entry")
[ -n "$startup_class" ] || fail "the menu entry $menu_entry has no StartupWMClass"
[ "$wm_class" = "$startup_class" ] || fail "the window's class is '$wm_class', the menu entry says '$startup_class'"
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
# No window manager, so no frame: the client area is the window, centred.
if [ "$WIDTH" != 510 ] || [ "$HEIGHT" != 405 ]; then
  fail "configuration window is ${WIDTH}x$HEIGHT, not 510x405"
fi
if [ "$X" != $(((1280 - 510) / 2)) ] || [ "$Y" != $(((1024 - 405) / 2)) ]; then
  fail "window at $X,$Y is not centred"
fi

# A pixel of LedAutorun's lamp clear of its mark, in screen pixels.
led_x=$((X + 270 + 3))
led_y=$((Y + 369 + 6))
shot1="$artifacts/xvfb_config.png"
shot2="$artifacts/xvfb_config_autorun.png"
# The window is mapped before it is painted: wait until the exit button's
# place differs from the bare background left of the LED row.
painted() {
  import -window root "$shot1"
  [ "$(pixel "$shot1" $((X + 486)) $((Y + 376)))" != "$(pixel "$shot1" $((X + 20)) $((Y + 376)))" ]
}
until_true 100 painted || fail "the window was not painted within 10 s"
before=$(pixel "$shot1" "$led_x" "$led_y")
is_green "$before" && fail "LedAutorun is lit before any entry exists ($before)"

xdotool mousemove --sync --window "$wid" $((295 + 16)) $((360 + 16)) click 1
until_true 100 test -s "$entry" || fail "no autostart entry after clicking add autorun"
# The composed line of a fresh start (the trailing space escaped as \s). The
# click takes the focus from the first field, and that field event re-reads the
# retry time with the window's lower bound of 4 x 400; when a stage begins
# between press and release, the line already says 1600.
data="X-Zorbelfink-Data=\"$program\" retry"
grep -Fqx -e "$data 1200\\s" -e "$data 1600\\s" "$entry" ||
  { cat "$entry"; fail "the entry lacks the composed line"; }
grep -Fqx "TryExec=$program" "$entry" || { cat "$entry"; fail "the entry does not name the program in TryExec"; }
# The set-up installs the validator: missing, it fails the test, not skips it.
command -v desktop-file-validate >/dev/null ||
  fail "desktop-file-validate is not installed (scripts/setup.sh test installs desktop-file-utils)"
problems=$(desktop-file-validate "$entry" 2>&1 | grep -E 'error:|warning:' || true)
[ -z "$problems" ] || fail "desktop-file-validate: $problems"
lit() { import -window root "$shot2" && is_green "$(pixel "$shot2" "$led_x" "$led_y")"; }
until_true 50 lit || fail "LedAutorun did not light up ($(pixel "$shot2" "$led_x" "$led_y"))"

xdotool mousemove --sync --window "$wid" $((470 + 16)) $((360 + 16)) click 1
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
until_true 150 app_gone || fail "the program did not end within 15 s of the exit click"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || fail "the program ended with $rc"
test -s "$entry" || fail "exit removed the autostart entry"
echo "PASS: window class $wm_class as in the menu entry, window centred, autorun click wrote the entry and lit the LED, exit ended with 0"
echo "screenshots: $shot1 $shot2"
