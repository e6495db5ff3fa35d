#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the tool need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libudev-dev libcli11-dev nlohmann-json3-dev
  tshark
  qemu-system-x86 linux-image-amd64 busybox-static kmod cpio
  xvfb xauth imagemagick fonts-dejavu-core
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo -E apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
