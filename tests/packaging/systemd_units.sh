#!/usr/bin/env bash
# The systemd unit template as installed: it names the program under the
# install prefix in use, systemd-analyze verify accepts it (template and an
# instance), systemd-analyze security scores an instance's sandbox 2.5 or
# less, and the fstab recipe of the README, run through
# systemd-fstab-generator, gives mount units that verify and that require
# and follow the wake unit.
#   systemd_units.sh <cmake> <build folder> <source folder>
set -euo pipefail
cmake=${1:?cmake} build=${2:?build folder} source=${3:?source folder}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools systemd-analyze
generator=/lib/systemd/system-generators/systemd-fstab-generator
[ -x "$generator" ] || { echo "SKIP: no $generator (scripts/setup.sh test installs systemd)"; exit 77; }
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unit=zorbelfink-wake@.service

# --- staged for a package: the unit below /usr names /usr/bin/zorbelfink
DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "staged install failed"; finish; }
staged=$work/stage/usr/lib/systemd/system/$unit
[ -f "$staged" ] || { fail "no $unit in usr/lib/systemd/system"; finish; }
grep -qxE 'ExecStart=/usr/bin/zorbelfink status timeout \$\{TIMEOUT_MS\} server %i .*' "$staged" ||
  fail "the staged unit does not run /usr/bin/zorbelfink: $(grep ExecStart= "$staged")"

# --- another prefix: the unit follows it
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "install --prefix failed"; finish; }
units=$prefix/lib/systemd/system
grep -qxF "ExecStart=$prefix/bin/zorbelfink status timeout \${TIMEOUT_MS} server %i \$OPTIONS mac \$MAC" "$units/$unit" ||
  fail "the unit does not run $prefix/bin/zorbelfink: $(grep ExecStart= "$units/$unit")"
diff <(grep -v ^ExecStart= "$staged") <(grep -v ^ExecStart= "$units/$unit") >/dev/null ||
  fail "the two installs' units differ in more than ExecStart"

# systemd-analyze verify returns 0 after some complaints ("..., ignoring"), so
# any output is a failure too. Our Documentation= man page is looked up in the
# install; systemd's own pages (of the generated units) may not be installed.
verify() {
  local out status=0
  out=$(SYSTEMD_UNIT_PATH="$work/gen:$units:" MANPATH="$prefix/share/man" systemd-analyze verify "$@" 2>&1) || status=$?
  if [ "$status" != 0 ] || [ -n "$out" ]; then
    echo "systemd-analyze verify $* (status $status): $out"
    return 1
  fi
}
mkdir -p "$work/gen"
ln -s "$units/$unit" "$work/gen/zorbelfink-wake@nas.service"
verify "$units/$unit" || fail "the template does not verify"
verify "$work/gen/zorbelfink-wake@nas.service" || fail "an instance does not verify"

# --- the sandbox: an instance's exposure as systemd-analyze security scores it
# (0 is shut tight, 10 is wide open; Debian's systemd-timesyncd scores 2.3)
security=$(SYSTEMD_UNIT_PATH="$work/gen:$units:" systemd-analyze security --offline=yes --no-pager \
  "$work/gen/zorbelfink-wake@nas.service" 2>&1) || fail "systemd-analyze security failed: $security"
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$security")
echo "exposure $exposure; still exposed:"
grep -E '^✗' <<<"$security" | sed -E 's/ {2,}/  /g' || true
[ -n "$exposure" ] || fail "no exposure level in: $security"
awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 2.5) }' || fail "exposure $exposure is above 2.5"
rm "$work/gen/zorbelfink-wake@nas.service"

# --- the fstab recipe, taken from the README as it stands
grep -E '^ +[^ ].*x-systemd\.requires=zorbelfink-wake@' "$source/README.md" | sed 's/^ *//' >"$work/fstab"
[ "$(wc -l <"$work/fstab")" -ge 1 ] || { fail "the README has no fstab line with x-systemd.requires"; finish; }
echo "fstab recipe:"; cat "$work/fstab"
SYSTEMD_FSTAB=$work/fstab "$generator" "$work/gen" "$work/gen" "$work/gen" 2>"$work/gen.log" ||
  fail "systemd-fstab-generator failed: $(cat "$work/gen.log")"
mapfile -t generated < <(find "$work/gen" -maxdepth 1 -type f \( -name '*.mount' -o -name '*.automount' \) | sort)
[ "${#generated[@]}" -ge 2 ] || fail "the generator wrote no mount and automount units: $(ls "$work/gen")"
while read -r what where rest; do
  instance=$(grep -oE 'zorbelfink-wake@[^,]+\.service' <<<"$rest")
  mount=$work/gen/$(systemd-escape --path --suffix=mount "$where")
  [ -f "$mount" ] || { fail "no mount unit for $where"; continue; }
  grep -qxF "Requires=$instance" "$mount" || fail "$(basename "$mount") does not require $instance"
  grep -qxF "After=$instance" "$mount" || fail "$(basename "$mount") is not ordered after $instance"
  [ -f "${mount%.mount}.automount" ] || fail "no automount unit for $where ($what)"
done <"$work/fstab"
verify --man=no "${generated[@]}" || fail "the generated units do not verify"
# and the check can fail: without the template the wake unit is not found
mv "$units/$unit" "$work/away"
verify --man=no "${generated[@]}" >/dev/null && fail "verify passed without the wake unit"
mv "$work/away" "$units/$unit"
finish
