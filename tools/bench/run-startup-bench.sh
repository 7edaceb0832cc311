#!/usr/bin/env bash
# Counts the instructions (valgrind's callgrind, all threads) of a batch start
# (`dorvex -b -s "select 1;"`), of a one-row batch run (`dorvex -b` exporting a one-row,
# 6-column SQLite table to a file) and of a plain SQLFetch loop over the same table, and prints
# the threads the batch run had at its end. DORVEX_BEFORE=path names an earlier build of the
# program whose batch start is counted in the same run, for a before-and-after figure.
# Usage: [DORVEX_BEFORE=path] tools/bench/run-startup-bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dorvex=$(realpath "$build/app/dorvex")
bench=$(realpath -m "$build/tools/bench/runroad_bench")
[ -x "$dorvex" ] || cmake --build "$build" --target dorvex
[ -x "$bench" ] || cmake --build "$build" --target runroad_bench

source tools/bench/bench-env.sh
"$bench" create BenchLite 1 >/dev/null

instructions() { # name command...: the instructions of every thread, in millions
  local name=$1
  shift
  valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/$name.out" "$@" \
    >/dev/null 2>"$work/$name.err" || echo "  ($name: exit $?)" >&2
  cat "$work/$name".out* | awk '/^summary:/ { total += $2 } END { printf "%.1f", total / 1e6 }'
}

s=$(instructions start "$dorvex" -o BenchLite -i 64 -b -s "select 1;" -f "$work/start.lst")
printf 'batch start: dorvex -b -s "select 1;" %.1f M instructions\n' "$s"
if [ -n "${DORVEX_BEFORE:-}" ]; then
  b=$(instructions before "$DORVEX_BEFORE" -o BenchLite -i 64 -b -s "select 1;" -f "$work/before.lst")
  printf 'batch start of %s: %.1f M instructions\n' "$DORVEX_BEFORE" "$b"
fi
d=$(instructions dorvex "$dorvex" -o BenchLite -i 64 -b -s "select * from big;" -f "$work/out.lst")
f=$(instructions fetch "$bench" fetch BenchLite)
# callgrind writes one profile per thread.
threads=$(find "$work" -name 'dorvex.out-*' | wc -l)
printf 'one-row batch run: dorvex -b %.1f M instructions, %d threads; plain SQLFetch loop %.1f M\n' \
  "$d" "$threads" "$f"
