#!/usr/bin/env bash
# The hardening of the program, as Debian's tools see it: hardening-check on
# the test build's program, and on a release build of its own (configured as a
# package build, so with dpkg-buildflags) before and after CPack; lintian
# -I --pedantic on that package without hardening-no-* or
# binary-has-unneeded-section; no RUNPATH and no .comment in the packaged program.
#   hardening.sh <cmake> <cpack> <source folder> <test build's program> <release build folder> <version>
set -euo pipefail
cmake=${1:?cmake} cpack=${2:?cpack} source=${3:?source folder} built=${4:?program}
release=${5:?release build folder} version=${6:?version}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools hardening-check lintian readelf objdump dpkg-deb dpkg-buildflags gcc
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian 12's C library start files (Scrt1.o, crti.o) carry no IBT/SHSTK
# property, so the linker cannot mark any program of this system as built for
# control-flow protection, however its own code was compiled; forcing the mark
# (-z ibt) would claim it for _init, which has no endbr64. There the line is
# taken as shown, and the code itself must carry the landing pads.
start_files_marked() {
  readelf -n "$(gcc -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK'
}

# $1: the program, $2: its name in the messages. Every line of hardening-check
# says yes; two are checked in the code where the tool cannot tell.
check_hardening() {
  local program=$1 what=$2 report line
  report=$(hardening-check "$program" || true)
  echo "$report" | sed "s|^|$what: |"
  while IFS= read -r line; do
    case $line in
      *": yes"*) ;;
      " Stack clash protection: unknown"*)
        # The tool knows only the probing loop of frames of many pages; a
        # smaller one gets a single probe right below the page it reserves.
        # The window module may have no frame of a page at all: then none
        # of its frames may reserve that much unprobed either.
        if objdump -d --no-show-raw-insn "$program" | grep -A1 -E 'sub +\$0x1000,%rsp' |
          grep -qE 'orq +\$0x0,\(%rsp\)'; then
          :
        elif [[ $program == *.so ]]; then
          objdump -d --no-show-raw-insn "$program" | grep -qE 'sub +\$0x[0-9a-f]{4,},%rsp' &&
            fail "$what: a frame of a page or more without a stack clash probe"
        else
          fail "$what: no stack clash probes at all"
        fi
        ;;
      " Control flow integrity: no"*)
        if start_files_marked; then
          fail "$what: $line"
        else
          pads=$(objdump -d "$program" | grep -c endbr64 || true)
          echo "$what: the C library's start files carry no IBT/SHSTK mark; $pads endbr64 landing pads in the code"
          [ "$pads" -ge 200 ] || fail "$what: only $pads endbr64: not built with -fcf-protection"
        fi
        ;;
      " Position Independent Executable: no, regular shared library (ignored)")
        # The window module: a shared object is position-independent anyway.
        [[ $program == *.so ]] || fail "$what: $line"
        ;;
      "$program:") ;;
      *) fail "$what: $line" ;;
    esac
  done <<<"$report"
}

check_hardening "$built" "test build"

# --- a release build as a package is built
"$cmake" -S "$source" -B "$release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DZORBELFINK_TESTS=OFF -DZORBELFINK_BENCH=OFF >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"; fail "configuring the release build failed"; finish; }
grep -q "Taking the flags of .*dpkg-buildflags" "$work/configure.log" || fail "the package build did not take dpkg-buildflags"
"$cmake" --build "$release" --target zorbelfink -j"$(nproc)" >"$work/build.log" 2>&1 || {
  tail -30 "$work/build.log"; fail "building the release program failed"; finish; }
check_hardening "$release/zorbelfink" "release build"
check_hardening "$release/zorbelfink-window.so" "release build's window module"

(cd "$release" && "$cpack" -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; fail "cpack failed"; finish; }
deb=$(ls "$work"/cpack/zorbelfink_"${version}"_*.deb)
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" ./usr/bin/zorbelfink
packaged=$work/usr/bin/zorbelfink
module=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep '/zorbelfink-window\.so$')
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" "$module"
check_hardening "$packaged" "package"
check_hardening "$work/$module" "package's window module"
for elf in "$packaged" "$work/$module"; do
  readelf -d "$elf" | grep -E 'RUNPATH|RPATH' && fail "the packaged $(basename "$elf") has a RUNPATH"
  readelf -S -W "$elf" | grep -E ' \.comment | \.note ' && fail "the packaged $(basename "$elf") keeps .comment or .note"
done

lintian -I --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
sed 's/^/lintian: /' "$work/lintian.log"
grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian.log" && fail "lintian finds the program unhardened"
finish
