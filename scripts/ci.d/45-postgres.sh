#!/usr/bin/env bash
# The PostgreSQL address pool against a server of its own: initdb into a
# temporary folder, the server listening on a Unix socket in that folder only
# (no TCP port), the production-line tests run against it, and the server
# stopped at the end whatever happened. Without a server this stage fails
# under CI=true and is skipped otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/ci-budget.sh
build=$root/build

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ] || ! command -v psql >/dev/null; then
  ci_cannot 45-postgres "no PostgreSQL server (scripts/install-deps.sh installs postgresql)"
fi

[ -d "$build" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target test_cli talvik-cli -j "$ci_jobs"
tests=$(find "$build" -type f -name test_cli -perm -u+x | head -n 1)

work=$(mktemp -d /tmp/talvik-pg.XXXXXX)
# The server refuses to run as root; it runs as the package's own user then.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  as_server=(runuser -u postgres --)
  chown postgres "$work"
fi
data=$work/data
pgctl=("${as_server[@]}" "$bindir/pg_ctl" -D "$data" -w -s)

stop_server() {
  "${pgctl[@]}" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop_server EXIT

"${as_server[@]}" "$bindir/initdb" -D "$data" -U postgres -A trust --no-sync >/dev/null
start="${pgctl[*]} -l $work/server.log -o \"-k $work -c listen_addresses='' -c fsync=off\" start"
eval "$start"

export PGHOST=$work PGUSER=postgres PGDATABASE=postgres
export TALVIK_TEST_PG_STOP="${pgctl[*]} -m fast stop"
export TALVIK_TEST_PG_START="$start"
export PATH=$bindir:$PATH
"$tests" --gtest_filter='PostgresLineTest.*'
