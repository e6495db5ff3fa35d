#!/usr/bin/env bash
# The short fault soak: 500 random operations (fewer on a machine of few
# cores, see ci-budget.sh) through the core procedures against the simulated
# chip while it plays random faults, from a fixed random state so a failure can
# be run again. Any violation fails the script.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/ci-budget.sh
build=$root/build
[ -d "$build" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target talvik-soak -j "$ci_jobs"

soak=$(find "$build" -type f -name talvik-soak -perm -u+x | head -n 1)
report=$build/soak-report.txt
"$soak" --ops "${TALVIK_SOAK_OPS:-$(ci_scaled 500 250)}" --random-state "${TALVIK_SOAK_STATE:-1}" --report "$report"
