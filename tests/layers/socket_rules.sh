#!/usr/bin/env bash
# Only probes/ opens sockets: names every `socket(`, `SOCK_RAW` and
# `AF_PACKET` in the program's other folders as file:line. Tests, benchmarks
# and fuzzers are not the program and may open what they need.
#   socket_rules.sh <source root>   check; exit 1 when one is found
set -euo pipefail
root=${1:?source root}
cd "$root"

# `socket(` as a call of its own (also `::socket(`), not the end of a longer name.
pattern='(^|[^A-Za-z0-9_])socket\(|SOCK_RAW|AF_PACKET'
# The production folders: every top-level folder with a CMakeLists.txt but
# probes/ and the folders that are not the program.
exempt=" probes tests bench fuzz packaging "
found=0
for list in */CMakeLists.txt; do
  folder=${list%/CMakeLists.txt}
  [[ $exempt == *" $folder "* ]] && continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=$(sed -E 's/^[[:space:]]+//' <<<"${rest#*:}")
    echo "$file:$line: only probes/ opens sockets: $text"
    found=1
  done < <(grep -rnH -E "$pattern" "$folder" --include='*.h' --include='*.hpp' --include='*.cpp' \
             --include='*.cc' --include='*.c' | sort -t: -k1,1 -k2,2n || true)
done
if [ $found -ne 0 ]; then
  echo "socket rule broken: sockets belong in probes/ (see README, Architecture)" >&2
  exit 1
fi
echo "socket rule holds"
