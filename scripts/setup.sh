#!/usr/bin/env bash
# Installs what is missing from Debian's repositories, then configures and
# builds. Quick when everything is already there.
#   scripts/setup.sh run   -> build/ (the program only)
#   scripts/setup.sh test  -> build-test/ (with tests, sanitizers on)
set -euo pipefail
profile=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)

run_packages=(cmake g++ make pkg-config qt6-base-dev libcap-dev libmnl-dev libcap2-bin qt6-tools-dev qt6-l10n-tools)
test_packages=(libgtest-dev googletest tshark desktop-file-utils xvfb xauth xdotool x11-apps
  imagemagick x11-utils libglib2.0-dev libx11-dev iputils-ping iproute2 wakeonlan etherwake clang libclang-rt-14-dev
  fonts-dejavu-core procps time appstream man-db groff-base lintian dpkg-dev file python3 util-linux
  qt6-base-private-dev weston qt6-wayland qt6-tools-dev-tools qt6-translations-l10n
  devscripts systemd strace libseccomp-dev libpcap-dev bash-completion
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi)
packages=("${run_packages[@]}")
[ "$profile" = test ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$profile" = test ]; then
  cmake -S "$top" -B "$top/build-test" -DZORBELFINK_TESTS=ON -DZORBELFINK_SANITIZE=ON \
    -DZORBELFINK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$top/build-test" -j"$jobs"
  # The fuzz targets (clang's libFuzzer), which the test suite runs briefly.
  cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DZORBELFINK_FUZZ=ON \
    -DZORBELFINK_TESTS=OFF -DZORBELFINK_BENCH=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j"$jobs" --target fuzz_targets
else
  cmake -S "$top" -B "$top/build" -DZORBELFINK_TESTS=OFF -DZORBELFINK_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$top/build" -j"$jobs" >/dev/null
fi
