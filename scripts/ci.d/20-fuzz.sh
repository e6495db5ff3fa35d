#!/usr/bin/env bash
# Builds every fuzz_* target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a fixed time, starting from a
# copy of tests/fuzz/corpus/<target>/ so the tree stays as it is. The targets
# run side by side, ci_jobs at a time. A crash, a leak or a sanitizer report
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/ci-budget.sh
build=$root/build-fuzz
seconds=${TALVIK_FUZZ_SECONDS:-$(ci_scaled 45 20)}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DTALVIK_FUZZ=ON -DTALVIK_BUILD_GUI=OFF -DTALVIK_BUILD_TESTS=OFF -DTALVIK_BUILD_BENCH=OFF >/dev/null

mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz_* targets found" >&2
  exit 1
fi
cmake --build "$build" --target "${targets[@]}" -j "$ci_jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target's run; its status is the script's verdict on it.
fuzz() {
  local target=$1 binary corpus
  binary=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  if [ -z "$binary" ]; then
    echo "$target: built, but no executable found" >&2
    return 1
  fi
  corpus=$work/$target
  mkdir -p "$corpus"
  if [ -d "$root/tests/fuzz/corpus/$target" ]; then
    cp -R "$root/tests/fuzz/corpus/$target/." "$corpus/"
  fi
  "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$corpus" 2>"$work/$target.log"
}

failed=()
declare -A running=()
# Waits for one of the running targets and reports it.
reap() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  echo "-- $target"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/$target.log" >&2 2>/dev/null || true
    echo "$target failed; the input that broke it is in $artifacts" >&2
    failed+=("$target")
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$target.log" || true
  fi
}

echo "-- ${#targets[@]} targets for ${seconds}s each, $ci_jobs at a time"
for target in "${targets[@]}"; do
  [ ${#running[@]} -lt "$ci_jobs" ] || reap
  fuzz "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do
  reap
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
