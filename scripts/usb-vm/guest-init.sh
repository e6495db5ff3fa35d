#!/bin/busybox sh
# /init of the test machine: loads the kernel's virtual HCI driver, starts the
# simulated chip on it as hci0 and runs the tool's USB link against it. The
# last line is the verdict the host looks for; then the machine powers off.
. /lib/guest.sh
verdict_name=TALVIK-USB-VM
guest_report() {
  echo "--- simulated chip:"
  cat /tmp/sim.err 2>/dev/null
  echo "--- kernel:"
  dmesg | grep -i -e bluetooth -e hci | tail -n 20
}

run modprobe hci_vhci
[ -c /dev/vhci ] || { step="/dev/vhci"; fail; }

talvik-sim-vhci >/tmp/sim.out 2>/tmp/sim.err &
step="hci0 up"
i=0
until grep -q " up" /tmp/sim.out 2>/dev/null; do
  i=$((i + 1))
  [ $i -lt 100 ] || fail
  kill -0 $! 2>/dev/null || fail
  sleep 0.2
done
cat /tmp/sim.out

run talvik-usb-probe

cli="talvik-cli --usb"
expect C0FFEE12345600000000005A4F525620 $cli read-eeprom 0000 10
# The controller is listed, chosen by its index and tells what it is.
expect "--hci 0" talvik-cli ports
expect "Device address  56:34:12:EE:FF:C0" $cli --hci 0 info
step="a controller that is not there is refused"
$cli --hci 7 info
[ $? -eq 2 ] || fail
run $cli write-eeprom 0200 4 DEADBEEF
expect DEADBEEF $cli read-eeprom 0200 4
run $cli write-eeprom 0800 4 11223344
run $cli write-memory 0010 4 CAFE0001
expect CAFE0001 $cli read-memory 0010 4
run $cli change-name GUEST
expect 4755455354 $cli read-eeprom 000B 5
run $cli --size 4K dump /tmp/dump.txt
run grep -q "DE AD BE EF" /tmp/dump.txt
expect "Table Match" $cli --size 4K verify /tmp/dump.txt
run $cli --yes restore-defaults 1024
expect 5A4F525620485300 $cli read-eeprom 000B 8
run $cli --yes --size 4K write-table /tmp/dump.txt
expect 4755455354 $cli read-eeprom 000B 5
expect "Table Match" $cli --size 4K verify /tmp/dump.txt
run $cli --yes clear-lower-3k
expect FFFFFFFF $cli read-eeprom 0800 4
step="verify after the clear finds the difference"
$cli --size 4K verify /tmp/dump.txt
[ $? -eq 3 ] || fail

finish PASS
