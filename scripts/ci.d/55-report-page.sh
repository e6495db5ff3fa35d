#!/usr/bin/env bash
# The report's page in a real headless browser: Debian's chromium loads it,
# takes its screenshots at a desk's and a phone's width and prints it; its
# text must hold the figures and tidy must find it valid. The desk screenshot
# is left in build/report.png (docs/report.png is that picture). Every browser
# run has its own time limit, and the whole stage another, so nothing hangs CI.
# Without chromium or tidy this stage fails under CI=true and is skipped otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/ci-budget.sh
build=$root/build

browser=$(command -v chromium || true)
if [ -z "$browser" ] || ! command -v tidy >/dev/null || ! command -v convert >/dev/null; then
  ci_cannot 55-report-page "chromium, tidy or ImageMagick is missing (scripts/install-deps.sh installs them)"
fi

[ -d "$build" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target test_report -j "$ci_jobs"
tests=$(find "$build" -type f -name test_report -perm -u+x | head -n 1)

TALVIK_TEST_BROWSER=$browser TALVIK_REPORT_PICTURE=$build/report.png \
  timeout 600 "$tests" --gtest_filter='ReportBrowserTest.*'
