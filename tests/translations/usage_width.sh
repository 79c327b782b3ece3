#!/bin/sh
# --help fits an 80-column terminal in English and in the language of every
# catalogue in translations/ (each checked to be that language, so that a
# catalogue that failed to load cannot pass as English).
#   usage_width.sh <program> <source folder>
set -eu
program=$1
top=$2
status=0
english=$(env -u LANGUAGE -u LC_MESSAGES -u LC_ALL LANG=C "$program" --help)
width_check() {
  # columns counted in characters, not bytes
  printf '%s\n' "$2" | python3 -c '
import sys
bad = [(n, len(l)) for n, l in enumerate(sys.stdin.read().splitlines(), 1) if len(l) > 80]
for n, w in bad:
    print("%s --help line %d is %d columns wide" % (sys.argv[1], n, w))
sys.exit(1 if bad else 0)' "$1" || status=1
}
width_check C "$english"
found=0
for catalogue in "$top"/translations/zorbelfink_*.ts; do
  [ -e "$catalogue" ] || continue
  lang=${catalogue##*/zorbelfink_}
  lang=${lang%.ts}
  found=$((found + 1))
  text=$(env -u LANGUAGE -u LC_MESSAGES LANG="$lang.UTF-8" LC_ALL="$lang.UTF-8" "$program" --help)
  if [ "$(printf '%s\n' "$text" | head -n 1)" = "$(printf '%s\n' "$english" | head -n 1)" ]; then
    echo "$lang --help is not translated"
    status=1
  fi
  width_check "$lang" "$text"
done
[ "$found" -gt 0 ] || { echo "no catalogue in $top/translations"; exit 1; }
exit $status
