# Sourced by scripts/test.sh and by every scripts/ci.d stage: the one rule by
# which CI's work fits its 90 minutes on whatever machine it gets, 2 cores at
# the least. A stage sizes its work to the machine from these figures; it never
# drops a check because the machine is small.
#
#   ci_cores           the cores this run may use (nproc honours taskset).
#   ci_jobs            how many things run at once: `cmake --build -j`,
#                      `ctest -j`, and independent runs of a stage (fuzz
#                      targets, guests) started side by side, not one by one.
#   ci_scaled FULL MIN a length that is the stage's own choice (seconds of
#                      fuzzing, operations of a soak, rounds of a stress run):
#                      FULL on CI_FULL_CORES cores or more, in proportion below,
#                      never less than MIN (the least that still tests the thing).
#   ci_limit SECONDS   a time limit for work that cannot shrink (booting a guest,
#                      a debootstrap), set for CI_FULL_CORES cores: stretched in
#                      proportion on fewer, up to four times, so that a slow
#                      machine is not taken for a hang.
#
# An environment variable a stage already reads (TALVIK_FUZZ_SECONDS, say) still
# wins over its scaled figure. test.sh prints each stage's time; on 2 cores the
# whole run should stay under an hour, so a new stage takes a few minutes there.

CI_FULL_CORES=8

ci_cores=$(nproc)
ci_jobs=$ci_cores

ci_scaled() {
  local full=$1 least=$2
  local n=$(( full * (ci_cores < CI_FULL_CORES ? ci_cores : CI_FULL_CORES) / CI_FULL_CORES ))
  echo $(( n > least ? n : least ))
}

# ci_cannot STAGE REASON: the stage lacks what it needs. Under CI that fails
# it; elsewhere it says why and is skipped.
ci_cannot() {
  echo "$1: $2" >&2
  if [ "${CI:-}" = true ]; then
    exit 1
  fi
  echo "$1: skipped (outside CI)"
  exit 0
}

ci_limit() {
  local stretch=$(( ci_cores >= CI_FULL_CORES ? 1 : (CI_FULL_CORES + ci_cores - 1) / ci_cores ))
  echo $(( $1 * (stretch < 4 ? stretch : 4) ))
}
