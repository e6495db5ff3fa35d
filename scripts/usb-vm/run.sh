#!/usr/bin/env bash
# Runs the tool's USB link against the kernel's real Bluetooth stack: builds
# the simulated chip for /dev/vhci, the probe and talvik-cli, packs them with
# busybox and the Bluetooth modules into an initramfs, and boots this
# machine's Debian kernel on it under qemu. The guest prints a verdict line.
# Usage: scripts/usb-vm/run.sh [build dir]   (default: build-usb-vm)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-usb-vm}

missing() {
  if [ "${CI:-}" = "true" ]; then
    echo "usb-vm: $1: needed in CI" >&2
    exit 1
  fi
  echo "usb-vm: $1; skipping the virtual machine test (scripts/install-deps.sh installs what it needs)"
  exit 0
}

command -v qemu-system-x86_64 >/dev/null || missing "qemu-system-x86_64 not found"
command -v depmod >/dev/null || missing "depmod (kmod) not found"
command -v cpio >/dev/null || missing "cpio not found"
busybox=/bin/busybox
[ -x "$busybox" ] || missing "busybox (busybox-static) not found"
kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$kernel" ] && [ -r "$kernel" ] || missing "no readable kernel in /boot (linux-image-amd64)"
kver=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$kver
[ -f "$modules/kernel/drivers/bluetooth/hci_vhci.ko" ] || [ -f "$modules/kernel/drivers/bluetooth/hci_vhci.ko.xz" ] \
  || missing "the kernel $kver has no hci_vhci module"

echo "-- building into $build"
cmake -S "$root" -B "$build" -G Ninja -DTALVIK_BUILD_GUI=OFF -DTALVIK_BUILD_BENCH=OFF -DTALVIK_BUILD_TESTS=ON >/dev/null
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake --build "$build" --target talvik-sim-vhci talvik-usb-probe talvik-cli -j "$jobs"

vm=$build/usb-vm
image=$vm/root
rm -rf "$vm"
mkdir -p "$image"/{bin,sbin,dev,proc,sys,tmp,lib/modules/"$kver"/kernel}

cp "$busybox" "$image/bin/busybox"
install -m 0755 "$root/scripts/usb-vm/guest-init.sh" "$image/init"
for program in "$build/sim/vhci/talvik-sim-vhci" "$build/tests/usb/talvik-usb-probe" "$build/cli/talvik-cli"; do
  cp "$program" "$image/bin/"
  # The shared libraries at the paths the loader looks in.
  for library in $(ldd "$program" | grep -o '/[^ ]*'); do
    mkdir -p "$image$(dirname "$library")"
    cp -L "$library" "$image$library"
  done
done

# The Bluetooth stack and what it depends on, uncompressed for busybox's insmod.
for tree in crypto lib net/bluetooth net/rfkill drivers/bluetooth; do
  [ -d "$modules/kernel/$tree" ] || continue
  mkdir -p "$image/lib/modules/$kver/kernel/$tree"
  cp -R "$modules/kernel/$tree/." "$image/lib/modules/$kver/kernel/$tree/"
done
find "$image/lib/modules" -name '*.ko.xz' -exec xz -d {} +
cp "$modules"/modules.builtin* "$modules"/modules.order "$image/lib/modules/$kver/" 2>/dev/null || true
sed -i 's/\.ko\.xz$/.ko/' "$image/lib/modules/$kver/modules.order" 2>/dev/null || true
depmod -b "$image" "$kver"

# The kernel opens /dev/console before /init runs; without the node the guest
# would print nothing until init mounts devtmpfs (which it does anyway).
if [ "$(id -u)" -eq 0 ]; then
  mknod -m 0600 "$image/dev/console" c 5 1
fi

(cd "$image" && find . -print0 | cpio --null -o -H newc --quiet) | gzip -1 >"$vm/initramfs.gz"
echo "-- initramfs: $(du -h "$vm/initramfs.gz" | cut -f1); booting $kernel"

log=$vm/console.log
set +e
timeout 240 qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nographic -no-reboot \
  -kernel "$kernel" -initrd "$vm/initramfs.gz" \
  -append "console=ttyS0 panic=-1 loglevel=4" </dev/null >"$log" 2>&1
status=$?
set -e

# The guest's own lines, without the kernel's.
grep -v '^\[ *[0-9]*\.[0-9]*\]' "$log" | tr -d '\r' | sed -n '/^# /,$p' || true
if grep -q "^TALVIK-USB-VM: PASS" <(tr -d '\r' <"$log"); then
  echo "usb-vm: passed"
  exit 0
fi
if [ $status -eq 124 ]; then
  echo "usb-vm: the guest did not finish within 240 s" >&2
fi
echo "usb-vm: failed; the console is in $log" >&2
tail -n 40 "$log" >&2
exit 1
