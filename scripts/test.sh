#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: plainly, under
# AddressSanitizer + UndefinedBehaviorSanitizer, under ThreadSanitizer, then
# the fuzz targets, the soak, and the USB and serial links through the kernel's
# own drivers in virtual machines.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/ci-budget.sh

# Each stage says how long it took, so a slow machine shows where its time went.
stage_start=$SECONDS
stage() {
  echo "-- $(( SECONDS - stage_start )) s"
  stage_start=$SECONDS
  echo "== $1"
}

echo "== packages"
scripts/install-deps.sh test

echo "== layers"
scripts/check-layers.sh

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

stage "plain build"
# Every option spelled out: scripts/run.sh may have configured this folder without the tests.
scripts/build.sh build -DTALVIK_SANITIZE= -DTALVIK_BUILD_GUI=ON -DTALVIK_BUILD_TESTS=ON -DTALVIK_BUILD_BENCH=ON
ctest --test-dir build -j "$ci_jobs" --timeout 300
# A second build with nothing changed does nothing.
scripts/check-noop-build.sh build

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DTALVIK_SANITIZE=address -DTALVIK_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$ci_jobs" --timeout 600

stage "ThreadSanitizer"
scripts/build.sh build-tsan -DTALVIK_SANITIZE=thread -DTALVIK_BUILD_BENCH=OFF -DTALVIK_BUILD_GUI=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -j "$ci_jobs" --timeout 600

for extra in scripts/ci.d/*.sh; do
  [ -e "$extra" ] || continue
  stage "$(basename "$extra" .sh)"
  bash "$extra"
done
echo "-- $(( SECONDS - stage_start )) s"
echo "== all tests passed in $(( SECONDS / 60 )) min $(( SECONDS % 60 )) s"
