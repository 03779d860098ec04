#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git python3
  qt6-base-dev libx11-dev zlib1g-dev nlohmann-json3-dev
  libpugixml-dev libzstd-dev libpng-dev tiled
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool openbox x11-utils x11-xkb-utils
  dpkg-dev desktop-file-utils
  fonts-crosextra-carlito
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
