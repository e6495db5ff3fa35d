#!/usr/bin/env bash
# A build with nothing changed compiles, links and generates nothing, and a
# changed source takes a new build stamp.
# Usage: scripts/check-noop-build.sh [build dir]   (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
source scripts/ci-budget.sh

cmake --build "$dir" -j "$ci_jobs" >/dev/null
again=$(cmake --build "$dir" -j "$ci_jobs")
if grep -E 'Building|Linking|Generating|Manual page|Build stamp|Re-running CMake|Automatic MOC' <<<"$again"; then
  echo "noop-build: a build with nothing changed did the work above" >&2
  exit 1
fi

# SOURCE_DATE_EPOCH fixes the stamp on purpose.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  before=$("$dir/cli/talvik-cli" --version)
  sleep 1
  touch version/VersionText.cpp
  cmake --build "$dir" -j "$ci_jobs" >/dev/null
  after=$("$dir/cli/talvik-cli" --version)
  if [ "$before" = "$after" ]; then
    echo "noop-build: a changed source kept the stamp: $after" >&2
    exit 1
  fi
fi
echo "noop-build: nothing changed, nothing built; a changed source takes a new stamp"
