#!/usr/bin/env bash
# The package built by deb_package.sh, for real, as root: dpkg installs it, its
# postinst gives the program cap_net_raw (or says how), the installed
# zorbelfink --version runs, its unit verifies, and dpkg --purge leaves no
# file of it behind.
# Skipped when not root or when a zorbelfink is already installed.
#   deb_install.sh <package folder> <version>
set -euo pipefail
debs=${1:?package folder} version=${2:?version}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools dpkg dpkg-query getcap unshare man
export LC_ALL=C.UTF-8
if [ "$(id -u)" != 0 ]; then echo "SKIP: dpkg needs root"; exit 77; fi
if dpkg-query -W -f='${Status}' zorbelfink 2>/dev/null | grep -q installed || [ -e /usr/bin/zorbelfink ]; then
  echo "SKIP: a zorbelfink is installed already; it is left alone"
  exit 77
fi
deb=$(ls "$debs"/zorbelfink_"${version}"_*.deb)
work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge zorbelfink >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Another dpkg or apt run holds the lock for a while at most.
dpkg_retry() {
  local try
  for try in $(seq 30); do
    if dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    grep -qi "lock" "$work/dpkg.log" || return 1
    echo "dpkg is locked (try $try of 30)"
    sleep 2
  done
  return 1
}

dpkg_retry -i "$deb" || { cat "$work/dpkg.log"; fail "dpkg -i failed"; finish; }
installed=1
cat "$work/dpkg.log"
dpkg -L zorbelfink >"$work/owned"
caps=$(getcap /usr/bin/zorbelfink)
if grep -qF "gave /usr/bin/zorbelfink cap_net_raw+ep" "$work/dpkg.log"; then
  case $caps in *cap_net_raw=ep*) ;; *) fail "postinst says it gave the capability, getcap says: $caps" ;; esac
else
  grep -qF "setcap cap_net_raw+ep /usr/bin/zorbelfink" "$work/dpkg.log" || fail "postinst said nothing about the capability"
  [ -z "$caps" ] || fail "a capability without saying so: $caps"
fi

# The installed program, found on PATH, answers before Qt starts; in a network
# namespace of its own all the same. LeakSanitizer cannot run in a process
# with file capabilities (it is not dumpable), so it is off here.
answer=$(unshare --net -- env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=no-such-platform ASAN_OPTIONS=detect_leaks=0 \
  zorbelfink --version 2>"$work/version.err") || fail "zorbelfink --version failed: $(cat "$work/version.err")"
[ "$(head -1 <<<"$answer")" = "zorbelfink $version" ] || fail "zorbelfink --version, first line: $answer"
[[ $(tail -n +2 <<<"$answer") =~ ^Qt\ 6\.[0-9]+\.[0-9]+$ ]] || fail "zorbelfink --version, then: $answer"
[ ! -s "$work/version.err" ] || fail "zorbelfink --version said: $(cat "$work/version.err")"
# The installed copy finds its catalogue in the share folder.
usage=$(unshare --net -- env -i PATH=/usr/bin:/bin LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ASAN_OPTIONS=detect_leaks=0 \
  zorbelfink --help 2>&1 | head -n 1)
[[ $usage == "Aufruf: zorbelfink "* ]] || fail "zorbelfink --help in German, first line: $usage"
[ "$(man -w zorbelfink)" = /usr/share/man/man1/zorbelfink.1.gz ] || fail "man -w zorbelfink: $(man -w zorbelfink 2>&1)"
# The packaged unit names the installed program and its manual page.
unit=/usr/lib/systemd/system/zorbelfink-wake@.service
grep -q "^ExecStart=/usr/bin/zorbelfink " "$unit" || fail "the packaged unit: $(grep ExecStart "$unit" 2>&1)"
if command -v systemd-analyze >/dev/null; then
  verified=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify failed: $verified"
  [ -z "$verified" ] || fail "systemd-analyze verify says: $verified"
fi

dpkg_retry --purge zorbelfink || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
installed=0
dpkg-query -W zorbelfink >/dev/null 2>&1 && fail "dpkg still knows zorbelfink: $(dpkg-query -W zorbelfink)"
# Every file is gone; a folder that stays belongs to another package.
while read -r path; do
  if [ "$path" = /. ]; then
    continue
  elif [ -d "$path" ]; then
    dpkg-query -S "$path" >/dev/null 2>&1 || fail "folder left behind: $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "file left behind: $path"
  fi
done <"$work/owned"
[ ! -e /usr/share/doc/zorbelfink ] || fail "/usr/share/doc/zorbelfink left behind"
echo "installed, ran ${answer//$'\n'/ \/ }, purged; capability: ${caps:-none}"
finish
