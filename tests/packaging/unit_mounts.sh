#!/usr/bin/env bash
# The file system a unit's service sees, built in the caller's private mount
# namespace (unshare -m) from the unit's settings as systemd builds it, then
# the command: read-only root, the state folder writable, private /tmp, /dev
# and /proc, homes and kernel modules out of sight, a hostname of its own.
# Root only, and only inside such a namespace: nothing here reaches the
# machine's own mounts.
#   unit_mounts.sh <unit file> <uid of the service> <scratch folder> -- command...
set -euo pipefail
unit=$1 uid=$2 scratch=$3
shift 3
[ "$1" = -- ] && shift
value() { sed -n "s/^$1=//p" "$unit" | tail -1; }
say() { echo "unit_mounts: $*" >&2; }
mkdir -p "$scratch"

# The state folder of a dynamic user is its own; the rest of /var/lib is
# hidden rather than shown read-only (a mount point must exist for it).
state=$(value StateDirectory)
if [ -n "$state" ]; then
  mount -t tmpfs -o mode=755 zf-state /var/lib
  mkdir -m 755 "/var/lib/$state"
  chown "$uid:$uid" "/var/lib/$state"
  # a mount of its own, so that it stays writable when /var/lib is not
  mount --bind "/var/lib/$state" "/var/lib/$state"
fi

if [ "$(value PrivateDevices)" = yes ]; then
  mount -t tmpfs -o mode=755,nosuid,noexec zf-dev "$scratch"
  for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 666 "$scratch/$name" c "$major" "$minor"
  done
  ln -s /proc/self/fd "$scratch/fd"
  for fd in 0:stdin 1:stdout 2:stderr; do ln -s "/proc/self/fd/${fd%%:*}" "$scratch/${fd#*:}"; done
  mkdir -m 1777 "$scratch/shm"
  mount --move "$scratch" /dev
fi

# ProtectSystem=strict: every mount read-only but the API file systems, which
# the settings below take care of; what is mounted afterwards stays writable.
if [ "$(value ProtectSystem)" = strict ]; then
  while read -r target; do
    case $target in /dev | /dev/* | /proc | /proc/* | /sys | /sys/*) continue ;; esac
    [ -n "$state" ] && [ "$target" = "/var/lib/$state" ] && continue
    mount -o remount,bind,ro "$target" 2>/dev/null || say "$target stays writable"
  done < <(findmnt -rn -o TARGET | sed 's/\\x20/ /g')
fi
if [ "$(value ProtectKernelTunables)" = yes ] || [ "$(value ProtectControlGroups)" = yes ]; then
  while read -r target; do mount -o remount,bind,ro "$target" 2>/dev/null || say "$target stays writable"; done < <(
    findmnt -rn -o TARGET | grep -E '^/sys(/|$)')
fi

if [ "$(value PrivateTmp)" = yes ]; then
  for dir in /tmp /var/tmp; do mount -t tmpfs -o mode=1777,nosuid,nodev zf-tmp "$dir"; done
fi
# A folder made inaccessible, as systemd does with an empty mode-000 one. The
# program itself may live below a home (a build there): that home stays.
here=$(realpath "$scratch")
hide() {
  local dir
  for dir in "$@"; do
    [ -d "$dir" ] || continue
    case $here in "$(realpath "$dir")"/*) say "$dir stays: the test runs below it"; continue ;; esac
    mount -t tmpfs -o mode=000,nosuid,nodev,noexec zf-hidden "$dir"
  done
}
[ "$(value ProtectHome)" = yes ] && hide /home /root /run/user
[ "$(value ProtectKernelModules)" = yes ] && hide /usr/lib/modules /lib/modules
# ProtectProc= and ProcSubset= are options of a /proc of its own.
proc_options=nosuid,nodev,noexec
[ -n "$(value ProtectProc)" ] && proc_options+=,hidepid=$(value ProtectProc)
[ -n "$(value ProcSubset)" ] && proc_options+=,subset=$(value ProcSubset)
mount -t proc -o "$proc_options" zf-proc /proc

umask_value=$(value UMask)
[ -n "$umask_value" ] && umask "$umask_value"
uts=()
[ "$(value ProtectHostname)" = yes ] && uts=(unshare --uts --)
exec "${uts[@]}" "$@"
