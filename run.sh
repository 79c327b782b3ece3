#!/usr/bin/env bash
# Sets up, builds and runs zorbelfink; parameters are passed through.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" run
bin="$top/build/zorbelfink"
# Debian keeps unprivileged ping sockets off, so the program needs cap_net_raw
# for ICMP (as Debian's own ping has it).
if ! getcap "$bin" 2>/dev/null | grep -q cap_net_raw; then
  if [ "$(id -u)" -eq 0 ]; then
    setcap cap_net_raw+ep "$bin" || true
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo -n setcap cap_net_raw+ep "$bin" || true
  else
    echo "note: could not give $bin cap_net_raw; see README (Permissions)" >&2
  fi
fi
exec "$bin" "$@"
