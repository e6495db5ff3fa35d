#!/usr/bin/env bash
# Runs the tool's USB link against the kernel's real Bluetooth stack: builds
# the simulated chip for /dev/vhci, the probe and talvik-cli, packs them with
# busybox and the Bluetooth modules into an initramfs, and boots this
# machine's Debian kernel on it under qemu. The guest prints a verdict line.
# Usage: scripts/usb-vm/run.sh [build dir]   (default: build-usb-vm)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-usb-vm}
. "$root/scripts/vm/image.sh"

vm_find_kernel usb-vm hci_vhci
vm_build "$build" talvik-sim-vhci talvik-usb-probe talvik-cli

vm_image "$build/usb-vm" "$root/scripts/usb-vm/guest-init.sh"
vm_programs "$build/sim/linux/vhci/talvik-sim-vhci" "$build/tests/usb/talvik-usb-probe" "$build/cli/talvik-cli"
# The Bluetooth stack and what it depends on.
vm_modules crypto lib net/bluetooth net/rfkill drivers/bluetooth

vm_boot usb-vm 240
