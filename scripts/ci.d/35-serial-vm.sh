#!/usr/bin/env bash
# The serial link through the kernel's USB-serial driver of an emulated FTDI
# adapter, in a virtual machine. It shares the USB stage's build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/serial-vm/run.sh "$PWD/build-usb-vm"
