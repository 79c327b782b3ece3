#!/usr/bin/env bash
# Checks every `#include "dir/..."` of the program's sources against the layer
# rules, and names each include that breaks one as file:line.
#   include_rules.sh <source root>            check; exit 1 on a broken rule
#   include_rules.sh <source root> --counts   print the folder-to-folder counts
set -euo pipefail
root=${1:?source root}
mode=${2:-check}

# What each folder may include besides itself (bottom to top).
declare -A allowed=(
  [common]=""
  [probes]="common"
  [history]="common"
  [resources]="common"
  [sequence]="probes history common"
  [view]="sequence common"
  [ui]="view sequence resources common"
  [startup]="common probes history resources sequence view ui"
)
# Folders of ours that production code never includes.
never="tests bench fuzz"

broken=0
declare -A counts=()
cd "$root"
for folder in common probes history resources sequence view ui startup; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$rest")
    [ "$target" = "$rest" ] && continue  # no folder in the include
    counts["$folder -> $target"]=$(( ${counts["$folder -> $target"]:-0} + 1 ))
    [ "$target" = "$folder" ] && continue
    ok=0
    for a in ${allowed[$folder]}; do [ "$a" = "$target" ] && ok=1; done
    if [ $ok -eq 0 ]; then
      why="$folder/ may not include $target/"
      for n in $never; do [ "$n" = "$target" ] && why="production code never includes $target/"; done
      # A folder name that is not ours (a system header with a path) is not a layer.
      if [ -d "$target" ]; then
        echo "$file:$line: $why: ${rest#*:}"
        broken=1
      fi
    fi
  done < <(grep -rnH -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$folder" \
             --include='*.h' --include='*.cpp' || true)
done

if [ "$mode" = --counts ]; then
  for k in "${!counts[@]}"; do echo "$k ${counts[$k]}"; done | sort
  exit 0
fi
if [ $broken -ne 0 ]; then
  echo "include rules broken (see README, Architecture)" >&2
  exit 1
fi
echo "include rules hold"
