#!/bin/sh
# Every text of the source is in the German catalogue and translated: lupdate
# run over the source into a copy of the catalogue finds nothing new,
# nothing unfinished and nothing that vanished from the source.
#   catalogue_complete.sh <lupdate> <source folder>
set -eu
lupdate=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/translations/zorbelfink_de.ts" "$work/check_de.ts"
cd "$top"
"$lupdate" -locations none -extensions cpp,h common probes history resources sequence ui view startup \
  -ts "$work/check_de.ts" >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; exit 1; }
status=0
grep -q '(0 new and' "$work/lupdate.log" || { echo "texts missing from the catalogue:"; status=1; }
if grep -q 'type="unfinished"\|type="vanished"\|type="obsolete"' "$work/check_de.ts"; then
  echo "unfinished or stale entries:"
  grep -B3 'type="unfinished"\|type="vanished"\|type="obsolete"' "$work/check_de.ts" | grep '<source>'
  status=1
fi
[ $status -eq 0 ] || cat "$work/lupdate.log"
exit $status
