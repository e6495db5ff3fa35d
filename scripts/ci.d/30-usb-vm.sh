#!/usr/bin/env bash
# The USB link against the kernel's Bluetooth stack, in a virtual machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/usb-vm/run.sh "$PWD/build-usb-vm"
