#!/bin/sh
# The committed images are exactly what resources/make_images.py draws: a
# changed drawing must be redrawn and committed, never edited by hand.
set -eu
resources=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$resources/make_images.py" "$out/images" >/dev/null
# The program icon goes beside the folder the script was given.
mv "$out/images/zorbelfink.png" "$out/zorbelfink.png" 2>/dev/null || true
status=0
for f in $(cd "$resources" && find images -name '*.png' | sort) zorbelfink.png; do
  cmp -s "$resources/$f" "$out/$f" || { echo "differs from the script's drawing: $f" >&2; status=1; }
done
for f in $(cd "$out" && find images -name '*.png' | sort); do
  [ -f "$resources/$f" ] || { echo "drawn but not committed: $f" >&2; status=1; }
done
exit $status
