#!/usr/bin/env bash
# Runs, as an unprivileged user, the tests that skip themselves as root
# because root reads and writes whatever the permission bits say: a table
# without read permission, a read-only file or folder as a dump's target.
# Also the restart of a killed station on the same port, which only root
# could open again while a killed tool's exclusive flag stayed on it.
# CI runs as root, so without this stage they would never run there. Uses
# copies of the plain build's executables in a folder of the user's own, as
# the clone may lie where that user cannot reach.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${TALVIK_PLAIN_BUILD:-$root/build}
user=nobody
group=nogroup

# executable, then the gtest filter of its permission cases.
cases=(
  "tests/tablefile/talvik_tablefile_tests" "Cases/DumpOpenFailureTest.*/ReadOnlyFile:Targets/DumpTargetTest.*/WritableFileInAFolderTheUserCannotWrite:Cases/TableOpenFailureTest.*/unreadable"
  "tests/robustness/test_robustness_core" "Files/CoreBadTable.*/NoReadPermission:Targets/CoreBadDump.*/ReadOnlyFolder"
  "tests/robustness/test_robustness_cli" "Files/CliBadTable.*/NoReadPermission:CliBadDump.ReadOnlyFolderIsReportedAndGetsNoFile"
  "tests/cli/test_cli" "ProductionLineTest.StationsKilledAtRandomMomentsAndRestartedNeverGiveAnAddressTwice"
)

source scripts/ci-budget.sh
cannot() { ci_cannot "unprivileged tests" "$1"; }

if [ "$(id -u)" -ne 0 ]; then
  # Already unprivileged: the plain suite ran these tests.
  echo "unprivileged tests: not root, the plain suite ran them"
  exit 0
fi
command -v setpriv >/dev/null || cannot "setpriv is missing (util-linux)"
as_user() {
  setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env -- \
    env TMPDIR="$tmp" PATH=/usr/bin:/bin TALVIK_TEST_CLI="$bin/talvik-cli" "$@"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
bin=$tmp/bin
mkdir "$bin"
chown "$user:$group" "$tmp"
as_user sh -c '[ "$(id -u)" -ne 0 ]' || cannot "could not become $user"
[ -x "$build/cli/talvik-cli" ] || cannot "$build/cli/talvik-cli is not built (the plain build comes first)"
install -m 755 "$build/cli/talvik-cli" "$bin/"

failed=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  exe=$build/${cases[i]}
  filter=${cases[i + 1]}
  [ -x "$exe" ] || cannot "$exe is not built (the plain build comes first)"
  install -m 755 "$exe" "$bin/"
  exe=$bin/$(basename "$exe")
  log=$tmp/$(basename "$exe").log
  status=0
  as_user "$exe" --gtest_filter="$filter" --gtest_brief=0 >"$log" 2>&1 || status=$?
  ran=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log")
  # Each pattern names at least one test: a renamed test must not fall out unseen.
  IFS=: read -ra patterns <<<"$filter"
  for pattern in "${patterns[@]}"; do
    listed=$("$exe" --gtest_list_tests --gtest_filter="$pattern")
    if ! grep -q '^  ' <<<"$listed"; then
      echo "unprivileged tests: no test of $(basename "$exe") matches $pattern" >&2
      failed=1
    fi
  done
  if [ "$status" -ne 0 ] || grep -q '^\[  SKIPPED \]' "$log" || [ -z "$ran" ]; then
    cat "$log" >&2
    echo "unprivileged tests: $(basename "$exe") failed, skipped or ran nothing ($filter)" >&2
    failed=1
  else
    echo "-- $(basename "$exe"): $ran tests as $user"
  fi
done
exit "$failed"
