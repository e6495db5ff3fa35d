#!/usr/bin/env bash
# Installs the Debian 12 packages of one set:
#   install-deps.sh run      building and running the window and talvik-cli
#   install-deps.sh package  the run set and what building the Debian package needs
#   install-deps.sh test     everything: the run and package sets and every test's tools (the default)
# Runs as root or as a user who may use sudo. The one `apt-get install` of the
# set's list runs every time, even when all is present (then it is quick and
# changes nothing), so every CI run goes through the path a fresh machine takes.
set -euo pipefail

# Building and running: the compilers, CMake and Ninja, Qt 6 and the libraries
# the programs link; Xvfb and xauth for the window's picture on a machine with
# no display, and a font to draw its text with.
run_packages=(
  build-essential cmake ninja-build pkgconf
  qt6-base-dev libgl-dev
  libudev-dev libcli11-dev nlohmann-json3-dev
  libmd-dev
  libpq-dev
  xvfb xauth fonts-dejavu-core
)

# The Debian package: debhelper's build, the manual pages, the icons, and the checks of the result.
package_packages=(
  debhelper dpkg-dev fakeroot
  help2man librsvg2-bin
  appstream desktop-file-utils
  lintian
)

# Only the tests (and the developers' tools) need these.
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql
  tshark
  qemu-system-x86 linux-image-amd64 busybox-static kmod cpio
  imagemagick
  chromium tidy
  file
  groff-base
  debootstrap
  bash-completion
  g++-mingw-w64-x86-64-posix
  wine
  wine64
  fonts-wine
  wixl
)

set_name=${1:-test}
case $set_name in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "install-deps.sh: unknown set $set_name (run, package or test)" >&2
    exit 2
    ;;
esac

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
