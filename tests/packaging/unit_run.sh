#!/usr/bin/env bash
# The installed unit template, run the way systemd would run it, without
# systemd: its ExecStart expanded as systemd expands it (specifiers, the
# unit's Environment=, the instance's EnvironmentFile=, "$VAR" split into
# words, "${VAR}" as one), then run in the unit's sandbox as far as it can be
# built here (unit_mounts.sh: the file system; seccomp_launch: the system call
# filters), with setpriv as a user of its own with the unit's ambient
# capabilities, bounding set and no_new_privs, a bare environment with no
# HOME, against a sleeping peer (wol_peer) in a network namespace. The exit
# status must be the one the unit's result rests on.
# Root only: it makes network namespaces.
#   unit_run.sh <cmake> <build folder> <wol_peer> <seccomp_launch, or "" without libseccomp>
set -euo pipefail
cmake=${1:?cmake} build=${2:?build folder} peer_program=${3:?wol_peer} launcher=${4-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools ip setpriv unshare mount strace findmnt systemd-analyze
if [ "$(id -u)" != 0 ]; then echo "SKIP: network namespaces need root"; exit 77; fi
if [ -z "$launcher" ]; then echo "SKIP: built without libseccomp (scripts/setup.sh test installs libseccomp-dev)"; exit 77; fi
export LC_ALL=C.UTF-8

# What the unit's user runs (the install, the filter launcher) must be
# reachable for it: not below the build folder, which may sit in a 0700 home
# such as /root, nor in /tmp or /var/tmp, which the unit makes private, but in
# a folder of its own in /run.
work=$(mktemp -d /run/zf-unit-run.XXXXXX)
chmod 755 "$work"
tag=zfu$$
client=${tag}c
server=${tag}s
peer_pid=""
cleanup() {
  if [ -n "$peer_pid" ] && kill -0 "$peer_pid" 2>/dev/null; then kill "$peer_pid" 2>/dev/null || true; fi
  ip netns del "$client" 2>/dev/null || true
  ip netns del "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "install failed"; finish; }
unit=$prefix/lib/systemd/system/zorbelfink-wake@.service
[ -f "$unit" ] || { fail "no unit installed"; finish; }

# --- what the unit says
value() { sed -n "s/^$1=//p" "$unit"; }
exec_start=$(value ExecStart)
[ "$(value Type)" = oneshot ] || fail "Type is not oneshot"
[ "$(value DynamicUser)" = yes ] || fail "the unit does not run as a dynamic user"
[ "$(value NoNewPrivileges)" = yes ] || fail "the unit allows new privileges"
ambient=$(value AmbientCapabilities)
bounding=$(value CapabilityBoundingSet)
[ "$ambient" = CAP_NET_RAW ] || fail "AmbientCapabilities=$ambient"
[ "$bounding" = CAP_NET_RAW ] || fail "CapabilityBoundingSet=$bounding"
env_file_pattern=$(value EnvironmentFile)
[ "$env_file_pattern" = "-/etc/zorbelfink/%i.conf" ] || fail "EnvironmentFile=$env_file_pattern"
families=$(value RestrictAddressFamilies)
# This expansion knows plain words, %i and %S, "$VAR" and "${VAR}"; anything
# else in the unit would be run differently by systemd than here.
case $exec_start in *[\"\'\\]*) fail "quotes or backslashes in ExecStart: $exec_start"; finish ;; esac
grep -E '^(Environment|ExecStart)=' "$unit" | grep -oE '%.' | grep -vxE '%[iS]' &&
  { fail "specifiers other than %i and %S"; finish; }

# --- the unit's system call filters, for seccomp_launch
# SystemCallFilter= lines in order, as systemd reads them: the first says what
# is allowed, "~" takes away, a later plain line adds back. Groups are opened
# with systemd-analyze, so the list is the one this systemd would install.
declare -A group_members=()
while IFS= read -r line; do
  case $line in
    @*) group=$line ;;
    *[![:space:]]*) word=${line#"${line%%[![:space:]]*}"}; [[ $word == '#'* ]] || group_members[$group]+=" $word" ;;
  esac
done < <(systemd-analyze syscall-filter --no-pager)
group_calls() {  # <call or @group>
  local word
  if [[ $1 != @* ]]; then echo "$1"; return; fi
  [ -n "${group_members[$1]-}" ] || { fail "systemd-analyze knows no group $1"; return; }
  for word in ${group_members[$1]}; do group_calls "$word"; done
}
declare -A allowed=()
first=yes
while read -r line; do
  remove=no
  if [[ $line == '~'* ]]; then remove=yes; line=${line#\~}; fi
  [ "$first/$remove" = yes/yes ] && { fail "the unit's first SystemCallFilter= is a deny list; only allow lists are imitated"; finish; }
  first=no
  for word in $line; do
    while read -r call; do
      if [ "$remove" = yes ]; then unset "allowed[$call]"; else allowed[$call]=1; fi
    done < <(group_calls "$word")
  done
done < <(value SystemCallFilter)
cp "$launcher" "$work/seccomp_launch"
chmod 755 "$work/seccomp_launch"
filters=("$work/seccomp_launch")
[ "${#allowed[@]}" -gt 0 ] && filters+=(--allow "$(IFS=,; echo "${!allowed[*]}")")
[ -n "$families" ] && filters+=(--families "${families// /,}")
[ "$(value MemoryDenyWriteExecute)" = yes ] && filters+=(--deny-write-execute)
[ "$(value RestrictNamespaces)" = yes ] && filters+=(--restrict-namespaces)
[ "$(value LockPersonality)" = yes ] && filters+=(--lock-personality)
[ "$(value SystemCallArchitectures)" = native ] || [ "${#allowed[@]}" = 0 ] ||
  fail "SystemCallArchitectures=$(value SystemCallArchitectures): the filter here takes native calls only"
echo "system calls allowed: ${#allowed[@]}; other filters: $(printf '%s ' "${filters[@]}" | grep -oE -- '--[a-z-]+' | tr '\n' ' ')"
# What neither unit_mounts.sh nor seccomp_launch builds, or a setting this
# script does not know: said, so that the run is not taken for more than it is.
imitated=" Type RemainAfterExit Environment EnvironmentFile ExecStart DynamicUser AmbientCapabilities
  CapabilityBoundingSet NoNewPrivileges ProtectSystem ProtectHome PrivateTmp PrivateDevices PrivateMounts
  ProtectKernelTunables ProtectKernelModules ProtectKernelLogs ProtectControlGroups ProtectClock ProtectHostname
  ProtectProc ProcSubset UMask RestrictNamespaces RestrictRealtime LockPersonality MemoryDenyWriteExecute
  SystemCallArchitectures SystemCallFilter RestrictAddressFamilies StateDirectory "
not_imitated=$(sed -n '/^\[Service\]/,/^\[/s/^\([A-Za-z]*\)=.*/\1/p' "$unit" | sort -u |
  while read -r key; do [[ $imitated == *[[:space:]]"${key}"[[:space:]]* ]] || printf '%s ' "$key"; done)
echo "not imitated here: ${not_imitated:-nothing}"

caps() { local c; for c in $1; do c=${c#CAP_}; printf '+%s,' "${c,,}"; done; }
# systemd gives a dynamic user an id from 61184 to 65519, not in /etc/passwd.
uid=$((61184 + $$ % 4000))
privileges=(setpriv --reuid="$uid" --regid="$uid" --clear-groups
  --inh-caps="-all,$(caps "$ambient")" --ambient-caps="-all,$(caps "$ambient")"
  --bounding-set="-all,$(caps "$bounding")" --no-new-privs)
privileges=("${privileges[@]/%,/}")

# The instance's words for the program, into the array `command`.
expand() {
  local instance=$1 env_file=$2 line key val word
  declare -A env=()
  while IFS= read -r line; do
    line=${line//%i/$instance}
    line=${line//%S//var/lib}
    env[${line%%=*}]=${line#*=}
  done < <(value Environment)
  if [ -f "$env_file" ]; then
    # KEY=VALUE lines; "#" and ";" start comments; quotes around a value go
    while IFS= read -r line; do
      line=${line#"${line%%[![:space:]]*}"}
      case $line in ''|'#'*|';'*) continue ;; esac
      key=${line%%=*} val=${line#*=}
      if [[ $val =~ ^\"(.*)\"$ || $val =~ ^\'(.*)\'$ ]]; then val=${BASH_REMATCH[1]}; fi
      env[$key]=$val
    done <"$env_file"
  fi
  command=()
  environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin STATE_DIRECTORY=/var/lib/zorbelfink)
  for key in "${!env[@]}"; do environment+=("$key=${env[$key]}"); done
  for word in ${exec_start//%i/$instance}; do
    if [[ $word =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
      # unbraced: split at white space, so an empty value is no word at all
      read -ra split <<<"${env[${BASH_REMATCH[1]}]-}"
      command+=("${split[@]}")
    elif [[ $word =~ ^\$\{([A-Za-z_][A-Za-z0-9_]*)\}$ ]]; then
      command+=("${env[${BASH_REMATCH[1]}]-}")
    elif [[ $word == *'$'* ]]; then
      fail "ExecStart word $word is not expanded here"
      command+=("$word")
    else
      command+=("$word")
    fi
  done
}

# --- the network: the client (where the unit runs) and the sleeping peer
mac=02:5E:10:00:00:02
ip netns add "$client"
ip netns add "$server"
ip -n "$client" link set lo up
ip -n "$server" link set lo up
ip -n "$client" link add "${tag}a" type veth peer name "${tag}b" netns "$server"
ip -n "$client" addr add 198.51.100.1/24 dev "${tag}a"
ip -n "$client" link set "${tag}a" up
ip -n "$server" link set "${tag}b" address "$mac"
ip -n "$server" addr add 198.51.100.2/24 dev "${tag}b"
ip -n "$server" link set "${tag}b" up

# The machine's /etc stays as it is: the run sees these copies of hosts,
# ethers and nsswitch.conf through a private mount namespace (and an overlay
# when the machine has no /etc/ethers to bind over).
mkdir -p "$work/etc" "$work/ov"
printf '127.0.0.1 localhost\n198.51.100.1 here\n198.51.100.2 peer\n' >"$work/etc/hosts"
printf '%s peer\n' "$mac" >"$work/etc/ethers"
printf 'passwd: files\ngroup: files\nhosts: files\nethers: files\n' >"$work/etc/nsswitch.conf"
private_etc='set -e
w=$1; shift
if [ ! -e /etc/ethers ]; then
  mount -t tmpfs zf-etc "$w/ov"
  mkdir "$w/ov/upper" "$w/ov/work"
  : >"$w/ov/upper/ethers"
  mount -t overlay zf-etc -o "lowerdir=/etc,upperdir=$w/ov/upper,workdir=$w/ov/work" /etc
fi
for f in hosts ethers nsswitch.conf; do mount --bind "$w/etc/$f" "/etc/$f"; done
exec "$@"'

start_peer() {  # <boot delay ms>
  : >"$work/peer.log"
  ip netns exec "$server" "$peer_program" "$mac" "$work/peer.log" "$1" 30 &
  peer_pid=$!
  for _ in $(seq 50); do grep -q '^ready' "$work/peer.log" && return 0; sleep 0.1; done
  fail "the peer did not start"
}
stop_peer() {
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
  peer_pid=""
}

# run_unit <instance> <settings file text, or - for none> [privileges...]
run_unit() {
  local instance=$1 settings=$2
  shift 2
  local env_file=$work/conf/$instance.conf
  rm -rf "$work/conf"
  mkdir -p "$work/conf"
  [ "$settings" = - ] || printf '%s\n' "$settings" >"$env_file"
  expand "$instance" "$env_file"
  [ "${#instead[@]}" = 0 ] || command=("${instead[@]}")
  status=0
  # fd 3 for a trace: the file system inside is read-only
  timeout 40 ip netns exec "$client" unshare -m sh -c "$private_etc" zf "$work" \
    "${mounts[@]}" "$@" "${filters[@]}" env -i "${environment[@]}" "${extra_env[@]}" "${command[@]}" \
    >"$work/out" 2>"$work/err" 3>"$work/strace" || status=$?
  [ "$status" = 159 ] && fail "$instance: killed by the system call filter (SIGSYS)"
  return 0
}

# LeakSanitizer stops the threads with ptrace, which the unit's filter does not
# allow (and cannot stop those of a process that strace holds).
extra_env=(ASAN_OPTIONS=detect_leaks=0)
mounts=(bash "$here/unit_mounts.sh" "$unit" "$uid" "$work/scratch" --)
filters+=(--)
instead=()

# The sandbox is in force: a shell in the program's place, as the unit's user,
# finds what the settings promise, and finds none of it outside the sandbox.
probe='failed=""
no() { failed="$failed, $1"; }
grep -qE "^[^ ]+ / [^ ]+ ro[, ]" /proc/self/mounts || no "read-only root"
touch "$STATE_DIRECTORY/probe" 2>/dev/null || no "writable state folder"
[ ! -e /proc/1 ] || no "ProtectProc"
[ ! -e /proc/sys ] || no "ProcSubset"
[ -c /dev/null ] && [ ! -e /dev/kmsg ] || no "PrivateDevices"
[ "$(umask)" = 0077 ] || no "UMask"
! unshare -U true 2>/dev/null || no "RestrictNamespaces"
! python3 -c "import mmap; mmap.mmap(-1, 4096, prot=7)" 2>/dev/null || no "MemoryDenyWriteExecute"
echo "not held: ${failed#, }"'
instead=(sh -c "$probe")
run_unit peer - "${privileges[@]}"
echo "sandbox probe: exit $status: $(cat "$work/out" "$work/err")"
if [ "$status" != 0 ] || [ "$(cat "$work/out")" != "not held: " ]; then
  fail "the sandbox does not hold: $(cat "$work/out" "$work/err")"
fi
saved_mounts=("${mounts[@]}") saved_filters=("${filters[@]}")
mounts=() filters=()
run_unit peer - "${privileges[@]}"
echo "outside the sandbox: exit $status: $(cat "$work/out" "$work/err")"
for promise in "read-only root" ProcSubset UMask MemoryDenyWriteExecute; do
  grep -qF "$promise" "$work/out" || fail "the probe finds $promise outside the sandbox too"
done
mounts=("${saved_mounts[@]}") filters=("${saved_filters[@]}") instead=()
# name  boot delay  settings file (lines, or -)  status  line of standard error
cases=(
  "settings|200|MAC=$mac
TIMEOUT_MS=20000
OPTIONS=retry 1500|0|zorbelfink: server peer 198.51.100.2: green"
  "name alone|200|-|0|from /etc/ethers"
  "empty values|200|MAC=
OPTIONS=|0|zorbelfink: server peer 198.51.100.2: green"
  "no answer|-1000000|MAC=02:5E:10:00:00:09
TIMEOUT_MS=2500|1|no answer after"
  "bad option|200|OPTIONS=frobnicate|2|zorbelfink: Unknown parameter: frobnicate"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -d '' name delay settings want_status want_line <<<"$c" || true
  want_line=${want_line%$'\n'}
  [ "$delay" = -1000000 ] && delay=100000000  # never wakes within the run
  start_peer "$delay"
  run_unit peer "$settings" "${privileges[@]}"
  stop_peer
  echo "$name: exit $status: $(tr '\n' '|' <"$work/err" | cut -c1-300)"
  echo "  ran: ${command[*]}"
  [ "$status" = "$want_status" ] || fail "$name: exit $status, not $want_status: $(cat "$work/err")"
  grep -qF -- "$want_line" "$work/err" || fail "$name: no line with '$want_line'"
  if [ "$want_status" = 0 ]; then
    # Port 0 is used only with CAP_NET_RAW: the ambient capability arrived.
    grep -qE '^magic [0-9]+ 0$' "$work/peer.log" ||
      fail "$name: no magic packet to port 0: $(grep magic "$work/peer.log" | head -3)"
  fi
done
for word in "${command[@]}"; do [ -n "$word" ] || fail "an empty parameter in: ${command[*]}"; done

# The same run without the capability cannot ping (the namespace keeps ping
# sockets off): the capability is what the unit's run rests on.
start_peer 200
run_unit peer "MAC=$mac" setpriv --reuid="$uid" --regid="$uid" --clear-groups --inh-caps=-all --no-new-privs
stop_peer
echo "without the capability: exit $status"
[ "$status" = 3 ] || fail "without CAP_NET_RAW the run ended with $status, not 3: $(cat "$work/err")"

# Every socket the run opens is of a family that RestrictAddressFamilies= allows.
start_peer 200
run_unit peer "MAC=$mac" strace -f -qq -e trace=socket -o /proc/self/fd/3 "${privileges[@]}"
stop_peer
[ "$status" = 0 ] || fail "the traced run ended with $status: $(cat "$work/err")"
used=$(grep -oE 'socket\(AF_[A-Z0-9]+' "$work/strace" | sed 's/socket(//' | sort -u | tr '\n' ' ')
echo "socket families: $used(allowed: $families)"
for family in $used; do
  [[ " $families " == *" $family "* ]] || fail "the run opens an $family socket, which the unit forbids"
done
finish
