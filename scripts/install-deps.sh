#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the tool need.
# Runs as root or as a user who may use sudo. The one `apt-get install` of the
# whole list runs every time, even when all is present (then it is quick and
# changes nothing), so every CI run goes through the path a fresh machine takes.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libudev-dev libcli11-dev nlohmann-json3-dev
  libssl-dev
  libpq-dev
  postgresql
  tshark
  qemu-system-x86 linux-image-amd64 busybox-static kmod cpio
  xvfb xauth imagemagick fonts-dejavu-core
  help2man
  librsvg2-bin
  dpkg-dev
  file
  groff-base
  debootstrap
  bash-completion
  g++-mingw-w64-x86-64-posix
  wine
  wine64
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: run it as root, or install sudo and run it as a user who may use it" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# Other apt runs on the machine (another checkout, unattended upgrades) hold
# the lock for a while; wait for it rather than fail.
apt() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -o DPkg::Lock::Timeout=600 "$@"
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing() {
  local p
  for p in "${packages[@]}"; do
    installed "$p" || echo "$p"
  done
}

install_all() {
  apt install -y --no-install-recommends "${packages[@]}" >"$log" 2>&1
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Fresh package lists are only needed when something is to be fetched.
updated=false
if [ -n "$(missing)" ]; then
  echo "Installing: $(missing | tr '\n' ' ')"
  if ! apt update >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "install-deps.sh: apt-get update failed; could not install: $(missing | tr '\n' ' ')" >&2
    exit 1
  fi
  updated=true
fi

if install_all; then
  exit 0
fi
if ! $updated; then
  # The lists may be out of date (a package moved on the mirror): once more with fresh ones.
  apt update >"$log" 2>&1 || true
  install_all && exit 0
fi

# Name what could not be installed: try each package still missing alone.
tail -n 20 "$log" >&2
failed=()
for p in $(missing); do
  apt install -y --no-install-recommends "$p" >"$log" 2>&1 || failed+=("$p")
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "install-deps.sh: could not install: ${failed[*]}" >&2
  exit 1
fi
# Each package went in alone (a passing network fault, say): the whole list once more.
install_all && exit 0
tail -n 20 "$log" >&2
echo "install-deps.sh: apt-get install of the package list failed, though each package is installed" >&2
exit 1
