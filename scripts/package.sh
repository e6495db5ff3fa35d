#!/usr/bin/env bash
# Builds the Debian source package and the binary package from debian/ with
# dpkg-buildpackage, copies them to out/ (talvik_VERSION.dsc and .tar.xz,
# talvik_VERSION_ARCH.deb and its -dbgsym, .buildinfo, .changes) and prints
# the .deb's path.
#   package.sh [WORK_DIR]   (default build-package)
# The build runs on a copy of the tree as git sees it (tracked and new files,
# not the ignored build folders) in WORK_DIR, so the checkout stays clean and
# the source package holds only the source. Nothing in the .deb is setuid, and
# it has no maintainer script that could grant a capability.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${1:-build-package}
source scripts/ci-budget.sh

scripts/install-deps.sh package >&2

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
rm -rf "$work"
src=$work/talvik-$version
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' --exclude=./out -cf - . | tar -xf - -C "$src"
fi

# A full build: the source package, then the binary one with the tests on the simulated chip.
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$ci_jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc >&2)

deb=$work/talvik_${version}_${arch}.deb
[ -s "$deb" ] || { echo "package.sh: dpkg-buildpackage made no $deb" >&2; exit 1; }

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
for f in "$work"/talvik_"$version"* "$work"/talvik-dbgsym_"$version"*; do
  [ -f "$f" ] && cp "$f" out/
done
echo "$root/out/$(basename "$deb")"
