#!/usr/bin/env bash
# Exports a 6-column SQLite table through the batch run road, a plain SQLFetch loop and
# iusql, at 100,000 and 1,000,000 rows, printing rows per second and peak memory of each.
# Usage: tools/bench/run-runroad-bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bench="$build/tools/bench/runroad_bench"
[ -x "$bench" ] || cmake --build "$build" --target runroad_bench

source tools/bench/bench-env.sh
echo "select * from big" >"$work/query.sql"

for rows in 100000 1000000; do
  echo "== $rows rows"
  "$bench" create BenchLite "$rows"
  "$bench" road BenchLite "$work/road.lst"
  "$bench" fetch BenchLite
  "$bench" iusql BenchLite "$work/query.sql" "$work/iusql.lst"
done
