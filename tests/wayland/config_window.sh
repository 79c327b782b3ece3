#!/usr/bin/env bash
# The real program in configuration mode on a Wayland compositor (weston's
# headless backend). Without Qt's Wayland plugin (hidden in a mount namespace
# of its own, so that neither Qt nor the program can find it) the program
# names the plugin and the package that brings it; with the plugin its window
# maps on the compositor.
#   config_window.sh <program> <Qt plugin folder> [leak suppressions]
# Exit 77 (skipped) when a tool is missing or namespaces cannot be made.
# Every wait is bounded.
set -euo pipefail
program=${1:?program}
plugins=${2:?Qt plugin folder}
# Under the sanitizer build, Qt's Wayland plugin keeps its proxies for the
# process's life; the full unwinder lets the suppressions see whose they are.
if [ -n "${3:-}" ]; then
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$3:print_suppressions=0:fast_unwind_on_malloc=0}
fi

for tool in weston unshare mount timeout; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh test installs it)"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: hiding the plugin needs a mount namespace (root)"; exit 77; }
unshare --net --mount true 2>/dev/null || { echo "SKIP: cannot make namespaces here"; exit 77; }
ls "$plugins"/platforms/libqwayland*.so >/dev/null 2>&1 ||
  { echo "FAIL: no Wayland plugin in $plugins/platforms (scripts/setup.sh test installs qt6-wayland)"; exit 1; }

work=$(mktemp -d)
weston_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  end_started "$weston_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in weston app; do
    if [ -f "$work/$log.log" ]; then echo "--- $log output"; tail -n 40 "$work/$log.log"; fi
  done
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_waits.sh"

mkdir -p "$work/runtime" "$work/home" "$work/config" "$work/state" "$work/platforms"
chmod 700 "$work/runtime"
socket="zf-wayland-$$"
XDG_RUNTIME_DIR="$work/runtime" weston --no-config --backend=headless-backend.so --socket="$socket" \
  --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
until_true 100 test -S "$work/runtime/$socket" || fail "weston did not open its socket within 10 s"

# Copies, not links: the bind mount hides the files links would point to.
for f in "$plugins"/platforms/*.so; do
  case $(basename "$f") in libqwayland*) ;; *) cp "$f" "$work/platforms/" ;; esac
done

# run_program <hide plugin: 0|1> <extra env...>: in a network namespace of its
# own (configuration mode looks up this machine's names and addresses), the
# compositor's socket being a file that it still reaches.
run_program() {
  local hide=$1
  shift
  (
    unset QT_QPA_PLATFORM DISPLAY QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
    export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$socket" "$@"
    if [ "$hide" = 1 ]; then
      exec unshare --net --mount sh -c 'mount --bind "$1" "$2" && exec "$3"' sh \
        "$work/platforms" "$plugins/platforms" "$program"
    fi
    exec unshare --net "$program"
  ) >"$work/app.log" 2>&1 &
  app_pid=$!
}

# 1. No plugin: told so, with the package, and the run ends.
run_program 1
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
until_true 300 app_gone || fail "without the plugin the program did not end within 30 s"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || fail "without the plugin the program ended with $rc"
grep -Fq "zorbelfink: WAYLAND_DISPLAY is set ($socket), but Qt's Wayland platform plugin (libqwayland) is not installed: install the package qt6-wayland" "$work/app.log" ||
  fail "the missing plugin was not named"
grep -Fq "configuration mode needs a screen (install qt6-wayland for the Wayland display)" "$work/app.log" ||
  fail "configuration mode did not say what it needs"
echo "without the plugin: $(head -n 1 "$work/app.log")"

# 2. With the plugin: the window is a toplevel that the compositor configured
# and that has drawn into a buffer.
# Leak checking is off for this run alone: now and then a 128-byte block from
# a Wayland event thread is reported at exit with no frame of ours or Qt's to
# suppress it by; what this run proves is the mapped window and the exit code.
run_program 0 WAYLAND_DEBUG=client ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mapped() {
  grep -q 'xdg_toplevel@[0-9]*\.set_title("Zorbelfink - ' "$work/app.log" &&
    grep -q 'xdg_surface@[0-9]*\.ack_configure' "$work/app.log" &&
    grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/app.log"
}
until_true 300 mapped || fail "the configuration window did not map within 30 s"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended although its window mapped"
grep -q "qt6-wayland" "$work/app.log" && fail "a missing plugin was told although it is there"
kill -TERM "$app_pid"
until_true 150 app_gone || fail "the program did not end within 15 s of SIGTERM"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || fail "after SIGTERM the program ended with $rc"
echo "PASS: the missing plugin is named with its package; with it the window maps on weston"
