#!/usr/bin/env bash
# Times scripts of many small statements through `dorvex -b` and `iusql -b` on SQLite:
# single-row inserts and `select 1;`, at 1,000 and 10,000 statements, in seconds, with
# dorvex's time as a multiple of iusql's and, for each program, how its time grew from the
# first count to the last (10.00 is linear from 1,000 to 10,000). Where the 32-bit bridge
# server is built, it also times `select n;` (n counting up) through `dorvex -b -i 32` against
# `-i 64`, and prints the bridge's time as a multiple of the direct road's.
# Usage: tools/bench/run-many-statements-bench.sh [build-dir] [counts...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000)
dorvex=$(realpath "$build/app/dorvex")
[ -x "$dorvex" ] || cmake --build "$build" --target dorvex

source tools/bench/bench-env.sh

declare -A dorvexTime iusqlTime
for n in "${counts[@]}"; do
  seq 1 "$n" | awk '{ printf "insert into t values (%d, '\''name %d'\'');\n", $1, $1 }' >"$work/inserts.sql"
  yes 'select 1;' | head -n "$n" >"$work/selects.sql" || true
  for kind in inserts selects; do
    rm -f "$work/bench.db"
    echo "create table t (id integer, name varchar(20));" | iusql BenchLite -b >/dev/null
    d=$(seconds "$dorvex" -o BenchLite -i 64 -b -c "$work/$kind.sql" -f "$work/out.lst")
    rm -f "$work/bench.db"
    echo "create table t (id integer, name varchar(20));" | iusql BenchLite -b >/dev/null
    i=$(seconds sh -c "iusql BenchLite -b <'$work/$kind.sql'")
    dorvexTime[$kind,$n]=$d
    iusqlTime[$kind,$n]=$i
    printf '%6d %-8s dorvex %7.2f s   iusql %7.2f s   ratio %5.2f\n' "$n" "$kind" "$d" "$i" "$(echo "$d / $i" | bc -l)"
  done
done

if [ -x "$build/app/ZnOdbcShmServer32.exe" ]; then
  for n in "${counts[@]}"; do
    seq 1 "$n" | sed 's/.*/select &;/' >"$work/numbered.sql"
    b=$(seconds "$dorvex" -o BenchLite -i 32 -b -c "$work/numbered.sql" -f "$work/bridge.lst")
    d=$(seconds "$dorvex" -o BenchLite -i 64 -b -c "$work/numbered.sql" -f "$work/direct.lst")
    cmp -s "$work/bridge.lst" "$work/direct.lst" || echo "  (the outputs of -i 32 and -i 64 differ)" >&2
    printf '%6d %-8s -i 32 %7.2f s   -i 64 %7.2f s   ratio %5.2f\n' "$n" "select n" "$b" "$d" \
      "$(echo "$b / $d" | bc -l)"
  done
fi

first=${counts[0]}
last=${counts[${#counts[@]} - 1]}
if [ "$first" != "$last" ]; then
  for kind in inserts selects; do
    printf 'growth %d -> %d %-8s dorvex %6.2f x   iusql %6.2f x\n' "$first" "$last" "$kind" \
      "$(echo "${dorvexTime[$kind,$last]} / ${dorvexTime[$kind,$first]}" | bc -l)" \
      "$(echo "${iusqlTime[$kind,$last]} / ${iusqlTime[$kind,$first]}" | bc -l)"
  done
fi
