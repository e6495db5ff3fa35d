# Shared by the test machines (scripts/usb-vm, scripts/serial-vm): sourced,
# not run. Each machine boots this host's Debian kernel under qemu on an
# initramfs of busybox, the tool's programs and the modules it needs, runs its
# /init and prints a verdict line "TALVIK-<NAME>-VM: PASS" (or FAIL at ...).
# Builds go ci_jobs wide and a boot's time limit is given for 8 cores, stretched
# on fewer (scripts/ci-budget.sh).
. "$root/scripts/ci-budget.sh"


# vm_find_kernel NAME MODULE...: sets kernel, kver and modules, or gives up
# when qemu, the packing tools, a kernel or one of its modules is missing.
vm_find_kernel() {
  local name=$1 module
  shift
  command -v qemu-system-x86_64 >/dev/null || ci_cannot "$name" "qemu-system-x86_64 not found"
  command -v depmod >/dev/null || ci_cannot "$name" "depmod (kmod) not found"
  command -v cpio >/dev/null || ci_cannot "$name" "cpio not found"
  [ -x /bin/busybox ] || ci_cannot "$name" "busybox (busybox-static) not found"
  kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$kernel" ] && [ -r "$kernel" ] || ci_cannot "$name" "no readable kernel in /boot (linux-image-amd64)"
  kver=${kernel#/boot/vmlinuz-}
  modules=/lib/modules/$kver
  for module in "$@"; do
    [ -n "$(find "$modules/kernel" -name "$module.ko*" -print -quit 2>/dev/null)" ] \
      || ci_cannot "$name" "the kernel $kver has no $module module"
  done
}

# vm_build BUILD TARGET...: the tool's programs, without the window.
vm_build() {
  local build=$1
  shift
  echo "-- building into $build"
  cmake -S "$root" -B "$build" -G Ninja -DTALVIK_BUILD_GUI=OFF -DTALVIK_BUILD_BENCH=OFF -DTALVIK_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" --target "$@" -j "$ci_jobs"
}

# vm_image DIR INIT: a fresh image folder with busybox, the shared guest
# helpers and INIT as /init.
vm_image() {
  image=$1
  rm -rf "$image"
  mkdir -p "$image"/{bin,sbin,dev,proc,sys,tmp,lib/modules/"$kver"/kernel}
  cp /bin/busybox "$image/bin/busybox"
  install -m 0644 "$root/scripts/vm/guest.sh" "$image/lib/guest.sh"
  install -m 0755 "$2" "$image/init"
}

# vm_programs PROGRAM...: into /bin, with their shared libraries at the paths the loader looks in.
vm_programs() {
  local program library
  for program in "$@"; do
    cp "$program" "$image/bin/"
    for library in $(ldd "$program" | grep -o '/[^ ]*'); do
      mkdir -p "$image$(dirname "$library")"
      cp -L "$library" "$image$library"
    done
  done
}

# vm_libraries SONAME...: libraries the programs open only on use (ldd does
# not see them), with their own shared libraries.
vm_libraries() {
  local soname path library
  for soname in "$@"; do
    # awk reads to the end: leaving early would end ldconfig with SIGPIPE under pipefail.
    path=$(PATH=$PATH:/sbin:/usr/sbin ldconfig -p | awk -v name="$soname" '$1 == name && /x86-64/ && !found { print $NF; found = 1 }')
    [ -n "$path" ] || { echo "vm: no $soname on this machine" >&2; return 1; }
    for library in "$path" $(ldd "$path" | grep -o '/[^ ]*'); do
      mkdir -p "$image$(dirname "$library")"
      cp -L "$library" "$image$library"
    done
  done
}

# vm_modules TREE...: those folders of the kernel's modules, uncompressed for busybox's insmod.
vm_modules() {
  local tree
  for tree in "$@"; do
    [ -d "$modules/kernel/$tree" ] || continue
    mkdir -p "$image/lib/modules/$kver/kernel/$tree"
    cp -R "$modules/kernel/$tree/." "$image/lib/modules/$kver/kernel/$tree/"
  done
  find "$image/lib/modules" -name '*.ko.xz' -exec xz -d {} +
  cp "$modules"/modules.builtin* "$modules"/modules.order "$image/lib/modules/$kver/" 2>/dev/null || true
  sed -i 's/\.ko\.xz$/.ko/' "$image/lib/modules/$kver/modules.order" 2>/dev/null || true
  depmod -b "$image" "$kver"
}

# vm_boot NAME SECONDS QEMU-ARGUMENT...: packs the image, boots it, prints the
# guest's own lines and exits with its verdict.
vm_boot() {
  local name=$1 seconds=$2 verdict status
  shift 2
  verdict="TALVIK-$(echo "$name" | tr '[:lower:]' '[:upper:]'): PASS"
  # The kernel opens /dev/console before /init runs; without the node the guest
  # would print nothing until init mounts devtmpfs (which it does anyway).
  if [ "$(id -u)" -eq 0 ]; then
    mknod -m 0600 "$image/dev/console" c 5 1
  fi
  (cd "$image" && find . -print0 | cpio --null -o -H newc --quiet) | gzip -1 >"$image.initramfs.gz"
  echo "-- initramfs: $(du -h "$image.initramfs.gz" | cut -f1); booting $kernel"

  log=$image.console.log
  set +e
  timeout "$(ci_limit "$seconds")" qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nographic -no-reboot \
    -kernel "$kernel" -initrd "$image.initramfs.gz" \
    -append "console=ttyS0 panic=-1 loglevel=4" "$@" </dev/null >"$log" 2>&1
  status=$?
  set -e

  # The guest's own lines, without the kernel's.
  grep -v '^\[ *[0-9]*\.[0-9]*\]' "$log" | tr -d '\r' | sed -n '/^# /,$p' || true
  if grep -q "^$verdict" <(tr -d '\r' <"$log"); then
    echo "$name: passed"
    return 0
  fi
  if [ $status -eq 124 ]; then
    echo "$name: the guest did not finish within $seconds s" >&2
  fi
  echo "$name: failed; the console is in $log" >&2
  tail -n 40 "$log" >&2
  return 1
}
