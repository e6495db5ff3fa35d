#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: plainly, under
# AddressSanitizer + UndefinedBehaviorSanitizer, under ThreadSanitizer, then
# the fuzz targets, the soak and the USB link in a virtual machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

echo "== plain build"
# Every option spelled out: scripts/run.sh may have configured this folder without the tests.
scripts/build.sh build -DTALVIK_SANITIZE= -DTALVIK_BUILD_GUI=ON -DTALVIK_BUILD_TESTS=ON -DTALVIK_BUILD_BENCH=ON
ctest --test-dir build -j "$jobs" --timeout 300

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DTALVIK_SANITIZE=address -DTALVIK_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 600

echo "== ThreadSanitizer"
scripts/build.sh build-tsan -DTALVIK_SANITIZE=thread -DTALVIK_BUILD_BENCH=OFF -DTALVIK_BUILD_GUI=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -j "$jobs" --timeout 600

for extra in scripts/ci.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra" .sh)"
  bash "$extra"
done
echo "== all tests passed"
