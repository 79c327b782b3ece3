#!/usr/bin/env bash
# cmake --install of the build: a staged install (DESTDIR, prefix /usr) puts
# exactly the expected files in place, each valid for its consumer
# (desktop-file-validate, appstreamcli, man, file, bash, dpkg-parsechangelog),
# and only prints the setcap command; an install without DESTDIR gives the
# capability when run as root. Nothing is ever setuid.
#   install_tree.sh <cmake> <build folder> <source folder> <version> <application id> <home page> <bug tracker> <module folder>
set -euo pipefail
cmake=${1:?cmake} build=${2:?build folder} source=${3:?source folder} version=${4:?version} appid=${5:?id}
homepage=${6:?home page} bugs=${7:?bug tracker} moduledir=${8:?module folder}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools desktop-file-validate appstreamcli man groff file getcap dpkg-parsechangelog gzip
export LC_ALL=C.UTF-8 MANWIDTH=80
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- staged, as a packager does
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "cmake --install with DESTDIR failed"; finish; }
grep -qxF -- "-- To ping without root, run: sudo setcap cap_net_raw+ep /usr/bin/zorbelfink" "$work/install.log" ||
  fail "the staged install does not print the setcap command: $(tail -3 "$work/install.log")"
grep -q "Gave " "$work/install.log" && fail "a staged install claims to have set the capability"
[ -z "$(getcap "$stage/usr/bin/zorbelfink")" ] || fail "a staged install set a capability"

(cd "$stage/usr" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
expected_files "$appid" "$moduledir" >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the installed files differ from the list above"
[ -z "$(find "$stage" -perm /6000)" ] || fail "setuid or setgid files: $(find "$stage" -perm /6000)"
[ "$(stat -c %a "$stage/usr/bin/zorbelfink")" = 755 ] || fail "program mode $(stat -c %a "$stage/usr/bin/zorbelfink")"
while read -r f; do
  [ "$f" = bin/zorbelfink ] || [ "$(stat -c %a "$stage/usr/$f")" = 644 ] || fail "$f has mode $(stat -c %a "$stage/usr/$f")"
done <"$work/files"

# --- the application menu entry
desktop=$stage/usr/share/applications/$appid.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
for line in "Type=Application" "Name=Zorbelfink" "Exec=zorbelfink gui" "Icon=zorbelfink" "Terminal=false"; do
  grep -qxF "$line" "$desktop" || fail "the menu entry lacks $line"
done
for key in Categories Keywords Comment StartupWMClass; do
  grep -qE "^$key=.+" "$desktop" || fail "the menu entry lacks $key"
done

# --- the metainfo, checked with the tree it describes
metainfo=$stage/usr/share/metainfo/$appid.metainfo.xml
appstreamcli validate-tree --no-net "$stage" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log"; fail "appstreamcli validate-tree failed"; }
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log"; fail "appstreamcli validate failed"; }
# pedantic hints do not fail the validation; they must not be there either
! grep -q '^[EWIP]:' "$work/appstream.log" || { cat "$work/appstream.log"; fail "appstreamcli validate --pedantic is not clean"; }
for line in "<url type=\"homepage\">$homepage</url>" "<url type=\"bugtracker\">$bugs</url>" \
  "<control>keyboard</control>" "<control>pointing</control>"; do
  grep -qF "$line" "$metainfo" || fail "the metainfo lacks $line"
done
grep -qF "<id>$appid</id>" "$metainfo" || fail "metainfo id is not $appid"
grep -qF "<launchable type=\"desktop-id\">$appid.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "metainfo names no release $version"

# --- the manual page: no warning, every section, this version
page=$stage/usr/share/man/man1/zorbelfink.1.gz
man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man failed"
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYWORDS MODES "HEADLESS USE" "PING PERMISSIONS" FILES \
  "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$work/man.txt" || fail "the manual page has no section $section"
done
grep -q "zorbelfink $version" "$work/man.txt" || fail "the manual page does not name version $version"
grep -qE "@[A-Z_]+@" "$work/man.txt" && fail "an unfilled template field in the manual page: $(grep -E "@[A-Z_]+@" "$work/man.txt")"
grep -q "/usr/share/applications/$appid.desktop" "$work/man.txt" || fail "FILES does not name the menu entry"
see_also=$(sed -n '/^SEE ALSO$/,/^[^ ]/p' "$work/man.txt")
for page in "ethers(5)" "systemd.unit(5)" "zorbelfink-wake@.service"; do
  grep -qF "$page" <<<"$see_also" || fail "SEE ALSO does not name $page"
done

# --- icons: each PNG has the size its folder names
for size in 16 22 24 32 48 64 128 256; do
  kind=$(file -b "$stage/usr/share/icons/hicolor/${size}x${size}/apps/zorbelfink.png")
  case $kind in
    "PNG image data, $size x $size, 8-bit/color RGBA"*) ;;
    *) fail "${size}x${size} icon is: $kind" ;;
  esac
done
kind=$(file -b "$stage/usr/share/icons/hicolor/scalable/apps/zorbelfink.svg")
[ "$kind" = "SVG Scalable Vector Graphics image" ] || fail "scalable icon is: $kind"

# --- bash completion registers itself
bash -c "source '$stage/usr/share/bash-completion/completions/zorbelfink' && complete -p zorbelfink" >/dev/null ||
  fail "the bash completion does not register for zorbelfink"

# --- copyright (machine-readable) and the repository's licence say the same
copyright=$stage/usr/share/doc/zorbelfink/copyright
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable format"
for line in "Files: *" "Copyright: 2026 The Zorbelfink developers" "License: Expat"; do
  grep -qxF "$line" "$copyright" || fail "copyright lacks: $line"
done
grep -qxF "Copyright (c) 2026 The Zorbelfink developers" "$source/LICENSE" || fail "LICENSE copyright line"
# the stand-alone licence paragraph is the last one: its text follows the last "License:" line
awk '/^License: Expat$/ { start = NR } { line[NR] = $0 } END { for (i = start + 1; i <= NR; i++) print line[i] }' \
  "$copyright" | sed 's/^ //; s/^\.$//' >"$work/copyright-terms"
tail -n +5 "$source/LICENSE" >"$work/license-terms"
diff -u "$work/license-terms" "$work/copyright-terms" || fail "copyright and LICENSE terms differ"

# --- the changelog names this version on top
zcat "$stage/usr/share/doc/zorbelfink/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] || fail "changelog is not at $version"

# --- into the real file system: the capability as root, else the hint
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/direct.log" 2>&1 || fail "cmake --install --prefix failed"
program=$prefix/bin/zorbelfink
caps=$(getcap "$program")
if grep -qxF -- "-- Gave $program cap_net_raw+ep (ping without root)" "$work/direct.log"; then
  [ "$(id -u)" = 0 ] || fail "claims the capability without root"
  case $caps in *cap_net_raw=ep*) ;; *) fail "says it gave the capability, getcap says: $caps" ;; esac
else
  grep -qxF -- "-- To ping without root, run: sudo setcap cap_net_raw+ep $program" "$work/direct.log" ||
    fail "neither the capability nor the command: $(tail -3 "$work/direct.log")"
  [ -z "$caps" ] || fail "a capability without saying so: $caps"
  # as root on a file system that stores capabilities, setcap must have worked
  if [ "$(id -u)" = 0 ] && cp "$program" "$work/probe" && setcap cap_net_raw+ep "$work/probe" 2>/dev/null; then
    fail "root could set the capability, the install did not"
  fi
fi
[ -z "$(find "$prefix" -perm /6000)" ] || fail "setuid or setgid files in $prefix"
echo "install as uid $(id -u): $(grep -E 'Gave|run:' "$work/direct.log")"
finish
