#!/usr/bin/env bash
# The software centres' metainfo and the desktop entry pass their own
# validators with nothing to say above the informational level.
#   metadata_test.sh METAINFO DESKTOP_ENTRY
# Without appstreamcli or desktop-file-validate: skipped (77), except under CI=true.
set -u
metainfo=$1 desktop=$2
for tool in appstreamcli desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (scripts/install-deps.sh package installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done
status=0
# --no-net: a build machine has no network; the metainfo names no address to check anyway.
out=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1)
if [ $? -ne 0 ] || grep -qE '^[EW]: ' <<<"$out"; then
  echo "appstreamcli validate $metainfo:"
  echo "$out"
  status=1
fi
out=$(desktop-file-validate "$desktop" 2>&1)
if [ $? -ne 0 ] || [ -n "$out" ]; then
  echo "desktop-file-validate $desktop:"
  echo "$out"
  status=1
fi
exit $status
