#!/usr/bin/env bash
# A command loads at start only the libraries it uses: the PostgreSQL client,
# the cryptography library and the device manager's library are opened when
# a pool, a table digest or the port list needs them.
#   start_libraries_test.sh PROGRAM...
set -u
status=0
for program in "$@"; do
  name=$(basename "$program")
  loaded=$(LD_DEBUG=files "$program" --version 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' | sort -u)
  if [ -z "$loaded" ]; then
    echo "$name: the loader reported nothing (LD_DEBUG unsupported?)"
    status=1
    continue
  fi
  for library in libpq libcrypto libssl libudev; do
    if grep -q "^$library\." <<<"$loaded"; then
      echo "$name --version loaded $library at start"
      status=1
    fi
  done
done
exit $status
