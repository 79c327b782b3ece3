# Shared by the Xvfb scripts, which source it after setting `work` (their
# temporary folder) and `xvfb_pid=""`. Every wait is bounded.

fail() {
  echo "FAIL: $*"
  if [ -f "$work/app.log" ]; then echo "--- program output"; cat "$work/app.log"; fi
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/script_waits.sh"

# R,G,B of one screen pixel in a screenshot.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
is_green() { local r g b; IFS=, read -r r g b <<<"$1"; [ "$g" -ge 160 ] && [ "$r" -le 96 ] && [ "$b" -le 96 ]; }

# A display from 90 upward that nobody holds; Xvfb writes its number to fd 3
# once it accepts clients. Losing a race for a number only means the next one.
xvfb_ready_or_gone() { test -s "$work/display" || ! kill -0 "$xvfb_pid" 2>/dev/null; }
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if until_true 100 xvfb_ready_or_gone && test -s "$work/display"; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}

stop_xvfb() { end_started "$xvfb_pid"; }
