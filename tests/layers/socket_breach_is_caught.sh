#!/usr/bin/env bash
# The socket check must fail, naming file:line, for a socket opened, a raw
# socket named or a packet socket named outside probes/, and pass what
# probes/ and the test folders hold and names that only end in "socket".
set -euo pipefail
check=${1:?socket_rules.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/common "$tree"/probes "$tree"/sequence "$tree"/ui "$tree"/startup "$tree"/tests/support
for folder in common probes sequence ui startup tests; do : >"$tree/$folder/CMakeLists.txt"; done
printf '#include <sys/socket.h>\nint f() { return ::socket(AF_INET, SOCK_DGRAM, 0); }\n' >"$tree/common/a.cpp"
printf '#pragma once\n// kept short\nconstexpr int kKind = SOCK_RAW;\n' >"$tree/ui/b.h"
printf 'int g() {\n    return AF_PACKET;\n}\n' >"$tree/startup/c.cpp"
printf 'int h() { return OpenIcmpSocket(0) + my_socket(1); }\n' >"$tree/sequence/d.cpp"
printf 'int i() { return socket(AF_PACKET, SOCK_RAW, 0); }\n' >"$tree/probes/e.cpp"
printf 'int j() { return socket(AF_PACKET, SOCK_RAW, 0); }\n' >"$tree/tests/support/f.h"
# A folder added later is production code as well.
mkdir -p "$tree/newer"
: >"$tree/newer/CMakeLists.txt"
printf '#include <sys/socket.h>\nint k() { return socket(AF_UNIX, SOCK_STREAM, 0); }\n' >"$tree/newer/g.cpp"
if out=$("$check" "$tree" 2>&1); then
  echo "the check passed a tree with sockets outside probes/:"; echo "$out"; exit 1
fi
echo "$out"
grep -qx 'common/a.cpp:2: only probes/ opens sockets: int f() { return ::socket(AF_INET, SOCK_DGRAM, 0); }' <<<"$out"
grep -qx 'ui/b.h:3: only probes/ opens sockets: constexpr int kKind = SOCK_RAW;' <<<"$out"
grep -qx 'startup/c.cpp:2: only probes/ opens sockets: return AF_PACKET;' <<<"$out"
grep -qx 'newer/g.cpp:2: only probes/ opens sockets: int k() { return socket(AF_UNIX, SOCK_STREAM, 0); }' <<<"$out"
[ "$(grep -c '^[a-z]*/[a-z_]*\.[a-z]*:[0-9]*:' <<<"$out")" -eq 4 ]
# And a tree without such a line passes.
rm "$tree/common/a.cpp" "$tree/ui/b.h" "$tree/startup/c.cpp" "$tree/newer/g.cpp"
"$check" "$tree" >/dev/null
echo "all four breaches named, and nothing else"
