#!/usr/bin/env bash
# The package on a fresh machine: builds the source and binary packages from
# debian/ (scripts/package.sh: dpkg-buildpackage, the tests on the simulated
# chip included), holds them to lintian --pedantic (no error, no warning, and
# every informational tag explained in debian/README.source), installs the
# .deb with apt-get into a fresh Debian 12 root made by debootstrap (minbase),
# and checks there that the programs run on the libraries apt pulled in, that
# man finds the pages, and that the bash completion loads and completes the commands.
# The base system's tarball and apt's downloads are kept in
# /var/cache/talvik-ci (TALVIK_PACKAGE_CACHE) between runs on one machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/ci-budget.sh
started=$SECONDS
step() { echo "[$((SECONDS - started)) s] $*"; }

if ! command -v debootstrap >/dev/null 2>&1; then
  ci_cannot 50-package "debootstrap is needed to test the package (scripts/install-deps.sh installs it)"
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

step "building the packages"
mkdir -p out
log=$root/out/package-build.log
if ! deb=$(bash scripts/package.sh "$root/build-package" 2>"$log" | tail -n 1); then
  tail -n 60 "$log"
  echo "scripts/package.sh failed (the whole log: $log)"
  exit 1
fi
echo "built $deb"
version=$(dpkg-deb -f "$deb" Version)
changes=$(dirname "$deb")/talvik_${version}_$(dpkg-deb -f "$deb" Architecture).changes

# lintian reads the source package and the binary one (through the .changes
# that names both) while the fresh root is made; its verdict comes at the end.
lintian_out=$root/out/lintian.txt
lintian --pedantic --display-info --display-experimental --fail-on error,warning "$changes" \
  2>&1 | { grep -v '^running with root privileges' || true; } >"$lintian_out" &
lintian_pid=$!

# The Debian mirror that apt on this machine uses for bookworm's main.
mirror=$(apt-cache policy | awk '$3 == "bookworm/main" && $2 ~ /^https?:/ { print $2; exit }')
mirror=${mirror:-http://deb.debian.org/debian}
echo "mirror $mirror"

cache=${TALVIK_PACKAGE_CACHE:-/var/cache/talvik-ci}
tarball=$cache/bookworm-minbase.tgz
$sudo mkdir -p "$cache/archives/partial"
if [ ! -s "$tarball" ]; then
  scratch=$(mktemp -d /var/tmp/talvik-base.XXXXXX)
  $sudo timeout "$(ci_limit 600)" debootstrap --variant=minbase --make-tarball="$tarball.new" bookworm "$scratch" "$mirror" >/dev/null
  $sudo mv "$tarball.new" "$tarball"
  $sudo rm -rf "$scratch"
fi

machine=$(mktemp -d /var/tmp/talvik-machine.XXXXXX)
mounts=()
cleanup() {
  local i
  kill "$lintian_pid" 2>/dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do $sudo umount -l "${mounts[i]}" 2>/dev/null || true; done
  $sudo rm -rf --one-file-system "$machine"
  step "root removed"
}
trap cleanup EXIT
mount_in() { # mount_in TARGET MOUNT-ARGUMENTS...
  local target=$machine/$1; shift
  $sudo mount "$@" "$target"
  mounts+=("$target")
}

step "a fresh Debian 12 root"
# In memory: dpkg's many small writes are quick, and the root is gone at once when unmounted.
mount_in "" -t tmpfs -o size=4g,mode=0755 tmpfs
$sudo timeout "$(ci_limit 300)" debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$machine" "$mirror" >/dev/null
mount_in proc -t proc proc
# A pseudo-terminal of its own for the simulated chip.
mount_in dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
mount_in dev/ptmx --bind "$machine/dev/pts/ptmx"
mount_in var/cache/apt/archives --bind "$cache/archives"
$sudo cp /etc/resolv.conf "$machine/etc/resolv.conf"
$sudo cp "$deb" "$machine/tmp/"
# A root thrown away after the test needs no fsync of every file dpkg unpacks.
echo force-unsafe-io | $sudo tee "$machine/etc/dpkg/dpkg.cfg.d/talvik-unsafe-io" >/dev/null

inside() { $sudo chroot "$machine" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "apt-get install ./$(basename "$deb")"
# apt's own user cannot reach the shared download cache; the root is thrown away anyway.
inside timeout "$(ci_limit 300)" apt-get -o APT::Sandbox::User=root update -qq
# As a user would install it: apt-get pulls the dependencies (and the recommended man-db and bash-completion).
inside env DEBIAN_FRONTEND=noninteractive timeout "$(ci_limit 600)" \
  apt-get -o APT::Sandbox::User=root install -y -qq "./tmp/$(basename "$deb")" >/dev/null

step "checks inside"
failed=0
check() { # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected '$2', got '$3'"
    failed=1
  fi
}

# The default image's first 16 bytes: the device address, then the name at 0x000B.
check "talvik-cli --simulate read-eeprom 0000 10" C0FFEE12345600000000005A4F525620 \
  "$(inside talvik-cli --simulate read-eeprom 0000 10 2>&1)"
check "man -w talvik-cli" /usr/share/man/man1/talvik-cli.1.gz "$(inside man -w talvik-cli 2>&1)"
for program in talvik talvik-cli talvik-sim; do
  out=$(inside "$program" --version 2>&1)
  check "$program --version" "$program $version" "${out%% (*}"
done
check "man -w talvik talvik-sim" "/usr/share/man/man1/talvik.1.gz /usr/share/man/man1/talvik-sim.1.gz" \
  "$(inside man -w talvik talvik-sim 2>&1 | xargs)"
# The window itself starts on the libraries the package declared, and draws.
check "talvik --simulate --screenshot" saved \
  "$(inside env QT_QPA_PLATFORM=offscreen timeout 60 talvik --simulate --screenshot /tmp/window.png >/dev/null 2>&1 &&
     inside test -s /tmp/window.png && echo saved)"

# The completion, loaded the way bash-completion loads it on the first Tab.
completion=$(inside bash --norc --noprofile -c '
  . /usr/share/bash-completion/bash_completion
  __load_completion talvik-cli || exit 1
  function=$(complete -p talvik-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
  COMP_WORDS=(talvik-cli "") COMP_CWORD=1 COMP_LINE="talvik-cli " COMP_POINT=11
  "$function" talvik-cli "" talvik-cli
  printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' 2>&1)
check "completion of talvik-cli's commands" \
  "change-name clear-lower-3k dump ports read-eeprom read-memory restore-defaults verify write-eeprom write-memory write-table" \
  "$(tr ' ' '\n' <<<"$completion" | grep -xE 'change-name|clear-lower-3k|dump|ports|read-eeprom|read-memory|restore-defaults|verify|write-eeprom|write-memory|write-table' | xargs)"

# Nothing of the package is setuid or setgid.
check "no setuid or setgid file" "" \
  "$(inside sh -c 'dpkg -L talvik | while read -r f; do [ -f "$f" ] && { [ -u "$f" ] || [ -g "$f" ]; } && echo "$f"; done' | xargs)"

step "lintian --pedantic"
if wait "$lintian_pid"; then
  cat "$lintian_out"
  [ -s "$lintian_out" ] || echo "lintian: nothing to say"
  unexplained=()
  # "I: talvik: TAG ..." for the binary package, "I: talvik source: TAG ..." for the source.
  for tag in $(awk '/^[IPX]: / { sub(/^[IPX]: [^:]*: /, ""); print $1 }' "$lintian_out" | sort -u); do
    grep -qw -- "$tag" debian/README.source || unexplained+=("$tag")
  done
  if [ ${#unexplained[@]} -ne 0 ]; then
    echo "FAILED: lintian: informational tags not explained in debian/README.source: ${unexplained[*]}"
    failed=1
  fi
else
  cat "$lintian_out"
  echo "FAILED: lintian: errors or warnings in the package"
  failed=1
fi

step "done"
exit $failed
