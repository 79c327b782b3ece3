# shellcheck shell=bash
# Shared by the packaging tests: failure counting, tool checks, the expected
# file list. Sourced, not run.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Exit 77 (skipped) when a tool is missing, saying which package brings it.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/setup.sh test installs it)"
      exit 77
    fi
  done
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
# Every file an install puts below its prefix, sorted; $1 is the application
# id, $2 the window module's folder below the prefix.
expected_files() {
  local size
  {
    echo bin/zorbelfink
    echo "$2/zorbelfink-window.so"
    echo "lib/systemd/system/zorbelfink-wake@.service"
    echo "share/applications/$1.desktop"
    echo share/bash-completion/completions/zorbelfink
    echo share/doc/zorbelfink/changelog.gz
    echo share/doc/zorbelfink/copyright
    for size in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/zorbelfink.png"; done
    echo share/icons/hicolor/scalable/apps/zorbelfink.svg
    echo share/man/man1/zorbelfink.1.gz
    echo "share/metainfo/$1.metainfo.xml"
    echo share/zorbelfink/translations/zorbelfink_de.qm
  } | LC_ALL=C sort
}
