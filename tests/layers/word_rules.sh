#!/usr/bin/env bash
# probes/ and history/ return facts and word nothing: names every translation
# (`tr(`, `translate(`, `Q_DECLARE_TR_FUNCTIONS`, `QCoreApplication`) in them
# as file:line. sequence/ words their facts.
#   word_rules.sh <source root>   check; exit 1 when one is found
set -euo pipefail
root=${1:?source root}
cd "$root"

# `tr(` as a call of its own (also `Words::tr(`), not the end of a longer name.
pattern='(^|[^A-Za-z0-9_])(tr|translate)\(|Q_DECLARE_TR_FUNCTIONS|QCoreApplication'
found=0
for folder in probes history; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=$(sed -E 's/^[[:space:]]+//' <<<"${rest#*:}")
    echo "$file:$line: $folder/ returns facts, sequence/ words them: $text"
    found=1
  done < <(grep -rnH -E "$pattern" "$folder" --include='*.h' --include='*.cpp' | sort -t: -k1,1 -k2,2n || true)
done
if [ $found -ne 0 ]; then
  echo "word rule broken: the words of probes/ and history/ belong in sequence/ (see README, Architecture)" >&2
  exit 1
fi
echo "word rule holds"
