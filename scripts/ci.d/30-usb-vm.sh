#!/usr/bin/env bash
# The links through the kernel's own drivers, each in a virtual machine: the
# USB link against the Bluetooth stack, then the serial link through the
# USB-serial driver of an emulated FTDI adapter. One build serves both.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/usb-vm/run.sh "$PWD/build-usb-vm"
scripts/serial-vm/run.sh "$PWD/build-usb-vm"
