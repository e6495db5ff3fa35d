#!/usr/bin/env bash
# Builds the Debian package out/talvik_VERSION_ARCH.deb and prints its path.
#   package.sh [BUILD_DIR]   (default build-package; CI hands over its plain build)
# The programs, the desktop entry, the icon in every size, the manual pages,
# the bash completion, the README, the documents and the licence; the library
# dependencies are found by dpkg-shlibdeps. Nothing in it is setuid, and it has
# no maintainer script that could grant a capability.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
source scripts/ci-budget.sh

scripts/install-deps.sh package >&2
# Only what differs from the build folder's own settings: a build from test.sh keeps its tests.
cmake -S . -B "$dir" -G Ninja -DTALVIK_PACKAGE=ON -DTALVIK_BUILD_GUI=ON -DTALVIK_SANITIZE= >/dev/null
cmake --build "$dir" -j "$ci_jobs" >&2
rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB >&2)

deb=$(find "$dir/package" -maxdepth 1 -name 'talvik_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "package.sh: cpack made no .deb" >&2; exit 1; }

# What must never be in it.
if dpkg-deb -c "$deb" | awk '$1 ~ /[sS]/ { found = 1; print } END { exit !found }' >&2; then
  echo "package.sh: $deb holds a setuid or setgid file" >&2
  exit 1
fi
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' >&2; then
  echo "package.sh: $deb has a maintainer script" >&2
  exit 1
fi

mkdir -p out
cp "$deb" out/
echo "$PWD/out/$(basename "$deb")"
