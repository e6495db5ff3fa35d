#!/usr/bin/env bash
# A command loads at start only the libraries it uses: the PostgreSQL client,
# the message-digest library and the device manager's library are opened when
# a pool, a table digest or the port list needs them.
#   start_libraries_test.sh PROGRAM...
set -u
status=0
for program in "$@"; do
  name=$(basename "$program")
  # What the program itself asks for: the window's toolkit brings libmd in
  # through its X libraries whatever this program does.
  loaded=$(LD_DEBUG=files "$program" --version 2>&1 >/dev/null |
    awk '/file=/ && /needed by/ { file = $2; sub(/^file=/, "", file); by = $0; sub(/.*needed by /, "", by); sub(/ \[.*/, "", by); print file "\t" by }' |
    sort -u)
  if [ -z "$loaded" ]; then
    echo "$name: the loader reported nothing (LD_DEBUG unsupported?)"
    status=1
    continue
  fi
  for library in libpq libmd libcrypto libssl libudev; do
    if grep -q "^$library\.[^	]*	$program\$" <<<"$loaded"; then
      echo "$name --version loaded $library at start"
      status=1
    fi
  done
done
exit $status
