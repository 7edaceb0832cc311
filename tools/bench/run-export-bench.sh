#!/usr/bin/env bash
# The batch export against a plain SQLFetch loop that writes the same file (plain_export):
# - instructions per row (valgrind's callgrind; the difference between 20,000 and 120,000 rows,
#   so start-up cancels out) of dorvex -b and of the plain loop, for the 6-column table and for
#   3 columns of 200 characters;
# - wall time of the 1,000,000-row export: dorvex -b, iusql -b and isql -b in turn, medians
#   of RUNS rounds and the ratios of the medians.
# The outputs of dorvex and the plain loop are compared byte for byte. With BEFORE=path of
# another dorvex (an earlier build), that one is measured in the same run too.
# Usage: [BEFORE=dorvex] tools/bench/run-export-bench.sh [build-dir] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
runs=${2:-5}
cmake --build "$build" --target dorvex runroad_bench plain_export >/dev/null
dorvex="$build/app/dorvex"
[ -x "$dorvex" ] || dorvex=$(find "$build" -name dorvex -type f -perm -u+x | head -1)
setup="$build/tools/bench/runroad_bench"
plain="$build/tools/bench/plain_export"
command -v valgrind >/dev/null || { echo "valgrind is missing (scripts/install-deps.sh)"; exit 1; }

source tools/bench/bench-env.sh
query="select * from big"

# make_db NAME create|create-wide ROWS
make_db() {
  printf '[%s]\nDriver=SQLite3\nDatabase=%s\n\n' "$1" "$work/$1.db" >>"$ODBCINI"
  "$setup" "$2" "$1" "$3"
}

# instructions COMMAND...: the instructions callgrind counts for the whole process.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}

run_dorvex() { "$dorvex" -o "$1" -i 64 -b -s "$query;" -f "$2"; }
run_before() { "$BEFORE" -o "$1" -i 64 -b -s "$query;" -f "$2"; }

# per_row KIND LABEL
per_row() {
  local kind=$1 label=$2 small=20000 large=120000
  make_db "S$kind" "$kind" $small
  make_db "L$kind" "$kind" $large
  local ps pl
  ps=$(instructions "$plain" "S$kind" "$query" "$work/p.lst")
  pl=$(instructions "$plain" "L$kind" "$query" "$work/p.lst")
  local name program ds dl
  for name in dorvex before; do
    program=$dorvex
    if [ $name = before ]; then
      [ -n "${BEFORE:-}" ] || continue
      program=$BEFORE
    fi
    ds=$(instructions "$program" -o "S$kind" -i 64 -b -s "$query;" -f "$work/d.lst")
    dl=$(instructions "$program" -o "L$kind" -i 64 -b -s "$query;" -f "$work/d.lst")
    cmp -s "$work/d.lst" "$work/p.lst" || echo "!! $label: $name and the plain loop wrote different bytes"
    awk -v label="$label" -v name="$name" -v ds="$ds" -v dl="$dl" -v ps="$ps" -v pl="$pl" \
      -v rows=$((large - small)) 'BEGIN {
      d = (dl - ds) / rows; p = (pl - ps) / rows
      printf "%-28s instructions/row: %-6s -b %8.0f  plain loop %8.0f  ratio %.3f\n", label, name, d, p, d / p
    }'
  done
}

echo "== instructions per row (callgrind, 120,000 - 20,000 rows)"
per_row create "6 mixed columns"
per_row create-wide "3 columns of 200 characters"

echo "== wall time, 1,000,000 rows of 6 mixed columns ($runs rounds, medians)"
make_db Million create 1000000
echo "$query" >"$work/query.sql"
microseconds() { # command...: the wall time in microseconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
sh_tool() { "$1" Million -b -d, <"$work/query.sql" >"$work/$1.lst"; }
: >"$work/times"
for round in $(seq 0 "$runs"); do
  d=$(microseconds run_dorvex Million "$work/million.lst")
  i=$(microseconds sh_tool iusql)
  s=$(microseconds sh_tool isql)
  b=0
  [ -z "${BEFORE:-}" ] || b=$(microseconds run_before Million "$work/million.lst")
  [ "$round" -eq 0 ] || echo "$d $i $s $b" >>"$work/times" # the first round warms the caches
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
dm=$(cut -d' ' -f1 "$work/times" | median)
im=$(cut -d' ' -f2 "$work/times" | median)
sm=$(cut -d' ' -f3 "$work/times" | median)
bm=$(cut -d' ' -f4 "$work/times" | median)
awk -v d="$dm" -v i="$im" -v s="$sm" 'BEGIN {
  printf "dorvex -b %.2f s   iusql %.2f s   isql %.2f s   dorvex/iusql %.3f   dorvex/isql %.3f\n",
    d / 1e6, i / 1e6, s / 1e6, d / i, d / s
}'
[ -z "${BEFORE:-}" ] || awk -v b="$bm" -v i="$im" -v s="$sm" 'BEGIN {
  printf "before -b %.2f s                                 before/iusql %.3f   before/isql %.3f\n",
    b / 1e6, b / i, b / s
}'
