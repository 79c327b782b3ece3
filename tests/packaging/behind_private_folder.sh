#!/usr/bin/env bash
# Runs a command with the build folder reached only through a folder of mode
# 0700, as when the clone sits in root's home: every argument below the build
# folder is handed on by a path through that folder, so that anything the
# command runs as another user from there fails with "Permission denied".
#   behind_private_folder.sh <build folder> <command> [arguments...]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
shift
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
ln -s "$build" "$private/build"
args=()
for a in "$@"; do
  case $a in
    "$build" | "$build"/*) args+=("$private/build${a#"$build"}") ;;
    *) args+=("$a") ;;
  esac
done
status=0
"${args[@]}" || status=$?
exit "$status"
