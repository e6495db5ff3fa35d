#!/bin/busybox sh
# /init of the serial test machine: loads the USB host controller and the
# FTDI driver, waits for the emulated adapter's /dev/ttyUSB0 and runs the
# tool's serial link through it against the simulated chip on the host.
. /lib/guest.sh
verdict_name=TALVIK-SERIAL-VM
guest_report() {
  echo "--- kernel:"
  dmesg | grep -i -e usb -e ftdi | tail -n 20
}

run modprobe xhci-pci
run modprobe ftdi_sio
step="/dev/ttyUSB0"
i=0
until [ -c /dev/ttyUSB0 ]; do
  i=$((i + 1))
  [ $i -lt 150 ] || fail
  sleep 0.2
done
latency=/sys/bus/usb-serial/devices/ttyUSB0/latency_timer
echo "# $(dmesg | grep -m 1 'FTDI USB Serial Device converter now attached')"

# Milliseconds since boot.
now_ms() {
  awk '{ printf "%d", $1 * 1000 }' /proc/uptime
}

# The tool's messages go to a file and then to the console: with standard
# error on no terminal, no progress bar fills the log.
tool() {
  talvik-cli "$@" 2>/tmp/tool.err
  status=$?
  cat /tmp/tool.err
  return $status
}
cli="tool --port /dev/ttyUSB0 --baud 921600"
expect C0FFEE12345600000000005A4F525620 $cli read-eeprom 0000 10
run $cli write-eeprom 0200 4 DEADBEEF
expect DEADBEEF $cli read-eeprom 0200 4
run $cli write-memory 0010 4 CAFE0001
expect CAFE0001 $cli read-memory 0010 4
run $cli change-name GUEST
expect 4755455354 $cli read-eeprom 000B 5
start=$(now_ms)
run $cli --size 4K dump /tmp/dump.txt
echo "# 4 KB dump at 921600 baud through ftdi_sio: $(( $(now_ms) - start )) ms"
run grep -q "DE AD BE EF" /tmp/dump.txt
expect "Table Match" $cli --size 4K verify /tmp/dump.txt
run $cli write-eeprom 0200 4 00000000
start=$(now_ms)
run $cli --yes --size 4K write-table /tmp/dump.txt
echo "# 4 KB table write at 921600 baud through ftdi_sio: $(( $(now_ms) - start )) ms"
expect DEADBEEF $cli read-eeprom 0200 4

# Low latency while the tool holds the port, the driver's own timer after it.
# qemu's adapter reports a timer of 0; a real FTDI chip starts at 16 ms.
run sh -c "echo 16 >$latency"
expect 16 cat $latency
talvik-cli --port /dev/ttyUSB0 --yes restore-defaults 512 >/tmp/restore.out 2>&1 &
tool=$!
step="latency_timer reads 1 while the port is held"
held=
while kill -0 $tool 2>/dev/null; do
  [ "$(cat $latency)" = 1 ] && held=yes && break
  sleep 0.05
done
echo "# latency_timer while held: $(cat $latency)"
[ -n "$held" ] || fail
wait $tool || { cat /tmp/restore.out; step="restore-defaults"; fail; }
expect 16 cat $latency

# The speeds the chips run at, set through the driver; the host checks that
# each reached the chip's line. The emulated adapter goes no faster than 3 Mbaud,
# and qemu's host side sets its pseudo-terminal to the nearest standard speed,
# which for 1000000 is 921600.
for speed in 115200 1000000 1500000 2000000 3000000; do
  expect C0FFEE123456 tool --port /dev/ttyUSB0 --baud $speed read-eeprom 0000 06
done
expect C0FFEE123456 tool --port /dev/ttyUSB0 --baud 3000000 --rtscts read-eeprom 0000 06
expect_status 1 tool --port /dev/ttyUSB0 --baud 4000000 read-eeprom 0000 06
run grep -q "Can't run /dev/ttyUSB0 at 4000000 baud" /tmp/tool.err

# The port list says what the adapter is, from sysfs: the guest has no udev database.
by_id=/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_TALVIK42-if00-port0
expect "$(printf 'TTYUSB0\t0403:6001 QEMU USB SERIAL, serial TALVIK42, %s' $by_id)" tool ports
expect '"serialNumber":"TALVIK42"' tool --json ports
expect "\"byId\":\"$by_id\"" tool --json ports
# --port takes the serial number, and the by-id path once udev (here: we) made it.
expect C0FFEE123456 tool --port TALVIK42 read-eeprom 0000 06
run mkdir -p /dev/serial/by-id
run ln -s ../../ttyUSB0 $by_id
expect C0FFEE123456 tool --port $by_id read-eeprom 0000 06

finish PASS
