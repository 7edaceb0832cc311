#!/usr/bin/env bash
# Exports the 6-column table (one TEXT column) of ROWS rows from throw-away MariaDB and
# PostgreSQL 15 servers through `dorvex -b`, `isql -b` and `iusql -b` side by side: each round
# runs them in turn on the same data source (and, with BEFORE=path of another dorvex, an
# earlier build, that one too), each round starting with the next program. Prints for each data
# source and program the median wall seconds and the client's processor seconds (GNU time), and
# the medians of the rounds' ratios to isql, to iusql and to the earlier build. dorvex writes
# lines ended by "\n" as isql does: MariaDB's file must hold isql's bytes, and the two dorvex
# builds the same bytes.
# Usage (as root, or a user who can run both servers):
#   [BEFORE=dorvex] tools/bench/run-peer-export-bench.sh [build-dir] [RUNS] [ROWS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
rows=${3:-1000000}
cmake --build "$build" --target dorvex >/dev/null
dorvex=$(realpath "$build/app/dorvex")
source tools/bench/bench-servers.sh

add_dsn Maria "Driver=MariaDB;Socket=$work/maria/sock;Database=bench;User=root" "Option=3"
add_dsn Pg "Driver=PostgreSQL Unicode;Servername=$work/pg;Database=postgres;Username=postgres" ""
echo "select * from big" >"$work/query.sql"

programs=(dorvex isql iusql)
[ -z "${BEFORE:-}" ] || programs+=(before)
# command PROGRAM DSN: the export, its output in $work/PROGRAM-DSN.lst.
command_of() {
  case $1 in
  dorvex) echo "$dorvex -o $2 -i 64 -b -t '\\n' -s 'select * from big;' -f $work/$1-$2.lst" ;;
  before) echo "$BEFORE -o $2 -i 64 -b -t '\\n' -s 'select * from big;' -f $work/$1-$2.lst" ;;
  isql | iusql) echo "$1 $2 -b -d, <$work/query.sql >$work/$1-$2.lst" ;;
  esac
}

: >"$work/results"
for round in $(seq 0 "$runs"); do
  for dsn in Maria Pg; do
    count=${#programs[@]}
    for turn in $(seq 0 $((count - 1))); do
      program=${programs[$(((round + turn) % count))]}
      start=$(date +%s%N)
      /usr/bin/time -f '%U %S' -o "$work/time" sh -c "$(command_of "$program" "$dsn")" ||
        echo "!! $program $dsn: exit $?" >&2
      end=$(date +%s%N)
      read -r user sys <"$work/time"
      # The first round warms the caches.
      [ "$round" -eq 0 ] || echo "$round $dsn $program $(((end - start) / 1000000)) $user $sys" >>"$work/results"
    done
  done
done

cmp -s "$work/dorvex-Maria.lst" "$work/isql-Maria.lst" || echo "!! Maria: dorvex and isql wrote other bytes"
for dsn in Maria Pg; do
  [ -z "${BEFORE:-}" ] || cmp -s "$work/dorvex-$dsn.lst" "$work/before-$dsn.lst" ||
    echo "!! $dsn: dorvex and the earlier build wrote other bytes"
done
printf '%-6s %-7s %9s %10s %8s %8s %8s   (%s rows, medians of %s rounds)\n' source program "wall s" \
  "client s" "/isql" "/iusql" "/before" "$rows" "$runs"
awk '
  function median(list, n,   i, j, t, a) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    key = $2 " " $3
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    wall[key] = wall[key] " " $4 / 1000; client[key] = client[key] " " ($5 + $6)
    at[$1, key] = $4; rounds[$1] = 1
  }
  END {
    for (i = 1; i <= count; i++) {
      key = order[i]; split(key, k, " "); toIsql = ""; toIusql = ""; toBefore = ""
      for (r in rounds) {
        toIsql = toIsql " " at[r, key] / at[r, k[1] " isql"]
        toIusql = toIusql " " at[r, key] / at[r, k[1] " iusql"]
        if ((r SUBSEP k[1] " before") in at) toBefore = toBefore " " at[r, key] / at[r, k[1] " before"]
      }
      printf "%-6s %-7s %9.2f %10.2f %8.3f %8.3f %8s\n", k[1], k[2], median(wall[key]), median(client[key]),
        median(toIsql), median(toIusql), toBefore == "" ? "-" : sprintf("%.3f", median(toBefore))
    }
  }' "$work/results"
