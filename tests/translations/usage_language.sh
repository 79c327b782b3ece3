#!/bin/sh
# --help in the language of the environment (it needs no display and sends
# nothing): German with LANG=de_DE.UTF-8, English with LANG=C.
set -eu
program=$1
german=$(env -u LANGUAGE -u LC_MESSAGES LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 "$program" --help | head -n 1)
english=$(env -u LANGUAGE -u LC_MESSAGES -u LC_ALL LANG=C "$program" --help | head -n 1)
[ "$german" = "Aufruf: zorbelfink [SCHLÜSSELWORT [WERT]...]..." ] || { echo "German --help: $german"; exit 1; }
[ "$english" = "Usage: zorbelfink [KEYWORD [VALUE]...]..." ] || { echo "English --help: $english"; exit 1; }
