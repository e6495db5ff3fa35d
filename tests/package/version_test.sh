#!/usr/bin/env bash
# Every program prints "NAME VERSION (Mmm dd yyyy, hh:mm:ss)": the one version
# of the build and the build stamp.  version_test.sh VERSION PROGRAM...
set -u
version=$1; shift
status=0
for program in "$@"; do
  name=$(basename "$program")
  out=$("$program" --version 2>&1)
  pattern="^$name ${version//./\\.} \([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\)$"
  if [[ ! $out =~ $pattern ]]; then
    echo "$name --version printed: $out"
    status=1
  fi
done
exit $status
