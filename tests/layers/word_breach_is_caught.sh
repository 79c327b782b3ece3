#!/usr/bin/env bash
# The word check must fail, naming file:line, for a translation in probes/ or
# history/, and pass what sequence/ holds and names that only end in "tr".
set -euo pipefail
check=${1:?word_rules.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/probes "$tree"/history "$tree"/sequence
printf '#include <QCoreApplication>\nint f();\n' >"$tree/probes/a.h"
printf 'QString g() {\n    return Words::tr("lost");\n}\n' >"$tree/history/b.cpp"
printf 'QString h() { return QCoreApplication::translate("X", "y"); }\n' >"$tree/probes/c.cpp"
printf 'struct W {\n  Q_DECLARE_TR_FUNCTIONS(W)\n};\n' >"$tree/history/d.cpp"
printf 'int i() { return PutAttr(1) + ScanStr(2); }\n' >"$tree/probes/e.cpp"
printf 'QString j() { return Words::tr("fine here"); }\n' >"$tree/sequence/f.cpp"
if out=$("$check" "$tree" 2>&1); then
  echo "the check passed a tree with words in probes/ and history/:"; echo "$out"; exit 1
fi
echo "$out"
grep -qx 'probes/a.h:1: probes/ returns facts, sequence/ words them: #include <QCoreApplication>' <<<"$out"
grep -qx 'history/b.cpp:2: history/ returns facts, sequence/ words them: return Words::tr("lost");' <<<"$out"
grep -qx 'probes/c.cpp:1: probes/ returns facts, sequence/ words them: QString h() { return QCoreApplication::translate("X", "y"); }' <<<"$out"
grep -qx 'history/d.cpp:2: history/ returns facts, sequence/ words them: Q_DECLARE_TR_FUNCTIONS(W)' <<<"$out"
[ "$(grep -c '^[a-z]*/[a-z_]*\.[a-z]*:[0-9]*:' <<<"$out")" -eq 4 ]
# And a tree without such a line passes.
rm "$tree/probes/a.h" "$tree/history/b.cpp" "$tree/probes/c.cpp" "$tree/history/d.cpp"
"$check" "$tree" >/dev/null
echo "all four breaches named, and nothing else"
