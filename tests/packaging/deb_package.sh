#!/usr/bin/env bash
# cpack -G DEB from the build: the package's name, control fields (with
# Depends computed from the shared libraries), contents and postinst, and
# lintian without errors or warnings. The package is left in <out folder> for the dpkg test.
#   deb_package.sh <cpack> <build folder> <version> <application id> <out folder> <module folder below /usr>
set -euo pipefail
cpack=${1:?cpack} build=${2:?build folder} version=${3:?version} appid=${4:?id} out=${5:?out folder}
moduledir=${6:?module folder}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools dpkg-deb dpkg-shlibdeps lintian file
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch=$(dpkg --print-architecture)
rm -rf "$out"
mkdir -p "$out"

(cd "$build" && "$cpack" -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; fail "cpack failed"; finish; }
deb=$work/cpack/zorbelfink_${version}_${arch}.deb
[ -f "$deb" ] || { fail "no $(basename "$deb"): $(ls "$work/cpack")"; finish; }
cp "$deb" "$out/"

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zorbelfink ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = net ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
address='^[^<]+ <[^@>]+@[^>]+>$'
[[ $(field Maintainer) =~ $address ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Homepage) =~ ^https://[^/]+/ ]] || fail "Homepage: $(field Homepage)"
description=$(field Description)
[ "$(head -1 <<<"$description")" != "" ] || fail "no short description"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"
depends=$(field Depends)
# computed by dpkg-shlibdeps: versioned, and naming the Qt libraries the program links
for lib in "libc6 (>= " "libqt6core6 (>= " "libqt6widgets6 (>= " "libstdc++6 (>= "; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$depends, $(field Recommends)" == *libcap2-bin* ]] || fail "neither Depends nor Recommends names libcap2-bin"
for recommended in qt6-wayland qt6-translations-l10n; do
  [[ "$(field Recommends)" == *"$recommended"* ]] || fail "Recommends does not name $recommended"
done
echo "Depends: $depends"

# --- contents: the install's files below /usr, owned by root, nothing setuid
dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/files"
expected_files "$appid" "$moduledir" >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list above"
awk '$2 != "root/root" { print }' "$work/contents" | grep . && fail "entries not owned by root"
awk '$1 ~ /[sStT]/ { print }' "$work/contents" | grep . && fail "setuid, setgid or sticky entries"
grep -qE '^-rwxr-xr-x .* \./usr/bin/zorbelfink$' "$work/contents" || fail "program mode: $(grep bin/zorbelfink "$work/contents")"
grep -qE "^-rw-r--r-- .* \./usr/$moduledir/zorbelfink-window\.so\$" "$work/contents" ||
  fail "module mode: $(grep zorbelfink-window "$work/contents")"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" ./usr/bin/zorbelfink "./usr/$moduledir/zorbelfink-window.so"
for elf in bin/zorbelfink "$moduledir/zorbelfink-window.so"; do
  [[ $(file -b "$work/usr/$elf") == *", stripped"* ]] || fail "$elf is not stripped"
done
# The program runs without a display on Qt Core alone: the GUI libraries are the module's.
readelf -d "$work/usr/bin/zorbelfink" | grep -E 'NEEDED.*(Qt6Gui|Qt6Widgets|libEGL|libX11|fontconfig)' &&
  fail "the program itself needs a GUI library"
readelf -d "$work/usr/$moduledir/zorbelfink-window.so" | grep -q 'NEEDED.*Qt6Widgets' ||
  fail "the module does not need Qt6Widgets"

# --- postinst: sets the capability with setcap, else says what to run; never setuid
dpkg-deb -e "$deb" "$work/control"
postinst=$work/control/postinst
[ "$(stat -c %a "$postinst")" = 755 ] || fail "postinst mode $(stat -c %a "$postinst")"
sh -n "$postinst" || fail "postinst has a syntax error"
grep -nE 'chmod|u\+s|[42][0-7]{3}' "$postinst" && fail "postinst changes modes"
mkdir -p "$work/bin-ok" "$work/bin-refused" "$work/bin-none"
for kind in ok refused; do
  code=0; [ $kind = refused ] && code=1
  printf '#!/bin/sh\necho "$*" >>"%s/setcap-%s.log"\nexit %s\n' "$work" "$kind" "$code" >"$work/bin-$kind/setcap"
  chmod +x "$work/bin-$kind/setcap"
done
# kind  argument  stdout must hold  stderr must hold  setcap called with
cases=(
  "ok configure|gave /usr/bin/zorbelfink cap_net_raw+ep||cap_net_raw+ep /usr/bin/zorbelfink"
  "refused configure||run as root: setcap cap_net_raw+ep /usr/bin/zorbelfink|cap_net_raw+ep /usr/bin/zorbelfink"
  "none configure||run as root: setcap cap_net_raw+ep /usr/bin/zorbelfink|"
  "ok abort-upgrade|||"
)
for c in "${cases[@]}"; do
  IFS='|' read -r run want_out want_err want_call <<<"$c"
  read -r kind arg <<<"$run"
  rm -f "$work"/setcap-*.log
  status=0
  PATH=$work/bin-$kind /bin/sh "$postinst" "$arg" >"$work/p.out" 2>"$work/p.err" || status=$?
  [ "$status" = 0 ] || fail "postinst ($run) exited $status"
  if [ -n "$want_out" ]; then grep -qF "$want_out" "$work/p.out" || fail "postinst ($run) printed: $(cat "$work/p.out")"
  else [ ! -s "$work/p.out" ] || fail "postinst ($run) printed: $(cat "$work/p.out")"; fi
  if [ -n "$want_err" ]; then grep -qF "$want_err" "$work/p.err" || fail "postinst ($run) said: $(cat "$work/p.err")"
  else [ ! -s "$work/p.err" ] || fail "postinst ($run) said: $(cat "$work/p.err")"; fi
  called=$(cat "$work"/setcap-*.log 2>/dev/null || true)
  [ "$called" = "$want_call" ] || fail "postinst ($run) called setcap with '$called'"
done

# --- lintian: no errors and no warnings (its notes are printed for the record);
# it has checks of its own for the systemd unit
lintian --display-info "$deb" >"$work/lintian.log" 2>&1 || true
sed 's/^/lintian: /' "$work/lintian.log"
grep -q '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
finish
