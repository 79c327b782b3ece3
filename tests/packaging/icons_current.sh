#!/usr/bin/env bash
# The committed theme icons are what packaging/icons/make_icons.py draws now.
#   icons_current.sh <source folder>
set -euo pipefail
source=${1:?source folder}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/check_lib.sh
. "$here/check_lib.sh"
need_tools python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source/packaging/icons/make_icons.py" "$work"
diff -r "$source/packaging/icons/hicolor" "$work/hicolor" ||
  fail "the committed icons differ from make_icons.py's; run python3 packaging/icons/make_icons.py"
finish
