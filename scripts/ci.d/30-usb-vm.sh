#!/usr/bin/env bash
# The USB link through the kernel's own Bluetooth stack, in a virtual machine
# against the simulated chip as a virtual controller.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/usb-vm/run.sh "$PWD/build-usb-vm"
