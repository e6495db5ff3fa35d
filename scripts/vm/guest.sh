# Shared by the test machines' /init scripts (busybox sh): mounts, the steps
# and the verdict. Sourced as /lib/guest.sh; the init then sets verdict_name
# (the verdict line's name) and may redefine guest_report, its last words.
/bin/busybox mkdir -p /proc /sys /dev /tmp /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t devtmpfs dev /dev
# Without a console at start the kernel gave us no output: take it now.
[ -c /dev/console ] && exec </dev/console >/dev/console 2>&1
mount -t proc proc /proc
mount -t sysfs sys /sys
echo /sbin/modprobe >/proc/sys/kernel/modprobe

step=start
guest_report() { :; }
finish() {
  guest_report
  echo "$verdict_name: $1"
  poweroff -f
}
fail() {
  finish "FAIL at $step"
}
run() {
  step="$*"
  echo "# $*"
  "$@" || fail
}
expect() {
  want=$1
  shift
  step="$*"
  echo "# $*"
  got=$("$@") || fail
  echo "$got"
  case "$got" in
  *"$want"*) ;;
  *) echo "expected: $want"; fail ;;
  esac
}
# expect_status STATUS COMMAND...: the command ends with that exit status.
expect_status() {
  want=$1
  shift
  step="$* (exit status $want)"
  echo "# $*"
  "$@"
  got=$?
  [ "$got" -eq "$want" ] || { echo "exit status $got"; fail; }
}
