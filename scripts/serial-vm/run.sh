#!/usr/bin/env bash
# Runs the serial link through a real kernel's USB-serial driver: qemu gives
# the guest an emulated FTDI adapter whose far end is the simulated chip's
# pseudo-terminal on this host, so the guest's ftdi_sio makes /dev/ttyUSB0
# and talvik-cli in the guest talks to the chip through it. The guest prints
# a verdict line; the chip then says which speeds the driver set on its line.
# Usage: scripts/serial-vm/run.sh [build dir]   (default: build-usb-vm)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-usb-vm}
. "$root/scripts/vm/image.sh"

vm_find_kernel serial-vm ftdi_sio usbserial xhci-pci
vm_build "$build" talvik-sim talvik-cli

vm_image "$build/serial-vm" "$root/scripts/serial-vm/guest-init.sh"
vm_programs "$build/cli/talvik-cli"
# The port list opens libudev on use.
vm_libraries libudev.so.1
# The USB host controller, the USB core and the USB-serial drivers.
vm_modules drivers/usb/common drivers/usb/core drivers/usb/host drivers/usb/serial

# The chip on the host. A restore step takes long enough for the guest to look
# at the driver's latency timer while the tool holds the port.
sim_out=$build/serial-vm.sim.out
"$build/sim/talvik-sim" --restore-delay 1500 --report-speeds >"$sim_out" 2>"$build/serial-vm.sim.err" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$sim_out" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$build/serial-vm.sim.err" >&2; exit 1; }
  sleep 0.1
done
slave=$(head -n 1 "$sim_out")
[ -c "$slave" ] || { echo "serial-vm: the simulated chip gave no port" >&2; exit 1; }
echo "-- simulated chip on $slave"

status=0
vm_boot serial-vm 300 \
  -chardev serial,id=chip,path="$slave" \
  -device qemu-xhci,id=xhci -device usb-serial,bus=xhci.0,chardev=chip,serial=TALVIK42 || status=$?

kill -TERM "$sim"
wait "$sim" || true
trap - EXIT
speeds=$(grep '^speeds:' "$sim_out" || true)
echo "-- the simulated chip saw: ${speeds:-nothing}"
[ $status -eq 0 ] || exit $status
# What the guest's driver set through the emulated adapter reached the chip's
# line (1000000 arrives as 921600: qemu keeps to the standard speeds there).
for speed in 115200 921600 1500000 2000000 3000000; do
  case " ${speeds#speeds:} " in
  *" $speed "*) ;;
  *) echo "serial-vm: the speed $speed never reached the simulated chip" >&2; exit 1 ;;
  esac
done
echo "serial-vm: the driver's speeds reached the chip"
