#!/usr/bin/env bash
# The include-rule check must fail, naming file:line, when a lower folder
# includes a higher one or production code includes a test folder.
set -euo pipefail
check=${1:?include_rules.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/common "$tree"/sequence "$tree"/ui "$tree"/tests/support
printf '#pragma once\n#include <QString>\n#include "common/a.h"\n' >"$tree/common/a.h"
printf '#include "common/a.h"\n#include "sequence/b.h"\n#include "ui/c.h"\n' >"$tree/sequence/b.cpp"
printf '#include "tests/support/d.h"\n' >"$tree/ui/c.cpp"
if out=$("$check" "$tree" 2>&1); then
  echo "the check passed a tree with broken rules:"; echo "$out"; exit 1
fi
echo "$out"
grep -qx 'sequence/b.cpp:3: sequence/ may not include ui/: #include "ui/c.h"' <<<"$out"
grep -qx 'ui/c.cpp:1: production code never includes tests/: #include "tests/support/d.h"' <<<"$out"
[ "$(grep -c '^[a-z]*/[a-z_]*\.[a-z]*:[0-9]*:' <<<"$out")" -eq 2 ]
echo "both breaches named"
