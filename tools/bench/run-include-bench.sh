#!/usr/bin/env bash
# Times scripts of many include lines through `dorvex -b` on SQLite: N lines of
# `$pmskiv c.sql` (c.sql holds `select 1;`) against N lines of `select 1;`, at each count
# given (default 10,000 and 40,000), in seconds, with the include script's time as a
# multiple of the plain one's.
# Usage: tools/bench/run-include-bench.sh [build-dir] [counts...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 40000)
dorvex=$(realpath "$build/app/dorvex")
[ -x "$dorvex" ] || cmake --build "$build" --target dorvex

source tools/bench/bench-env.sh

echo 'select 1;' >"$work/c.sql"
cd "$work"
for n in "${counts[@]}"; do
  yes '$pmskiv c.sql' | head -n "$n" >includes.sql || true
  yes 'select 1;' | head -n "$n" >plain.sql || true
  i=$(seconds "$dorvex" -o BenchLite -i 64 -b -c includes.sql -f out.lst)
  p=$(seconds "$dorvex" -o BenchLite -i 64 -b -c plain.sql -f out.lst)
  printf '%6d lines  includes %7.2f s   plain %7.2f s   ratio %5.2f\n' "$n" "$i" "$p" "$(echo "$i / $p" | bc -l)"
done
