#!/usr/bin/env bash
# Exports ROWS rows of one long TEXT value (CHARS characters each) from a throw-away PostgreSQL 15
# server through `dorvex -b` and the plain export loop (plain_export) in turn, RUNS rounds after
# one that warms the caches, checks that both wrote the same bytes, and prints each program's
# median wall and processor seconds, the bytes written and the median of the rounds' ratios of
# dorvex to the plain loop.
# Usage (as root, or a user who can run the servers):
#   tools/bench/run-long-text-bench.sh [build-dir] [RUNS] [ROWS] [CHARS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
long_rows=${3:-20000}
chars=${4:-35000}
cmake --build "$build" --target dorvex plain_export >/dev/null
dorvex=$(realpath "$build/app/dorvex")
plain=$(realpath "$build/tools/bench/plain_export")
rows=1 # the servers' 6-column table is not used here
source tools/bench/bench-servers.sh

psql -X -q -h "$work/pg" -U postgres -d postgres \
  -c "create table longtext (id integer, note text)" \
  -c "insert into longtext select x, left(repeat(md5(x::text), $chars / 32 + 1), $chars)
        from generate_series(1, $long_rows) x" \
  -c "vacuum analyze longtext"
add_dsn Pg "Driver=PostgreSQL Unicode;Servername=$work/pg;Database=postgres;Username=postgres" ""

: >"$work/results"
for round in $(seq 0 "$runs"); do
  for program in dorvex plain; do
    if [ $program = dorvex ]; then
      command=("$dorvex" -o Pg -i 64 -b -s "select * from longtext;" -f "$work/dorvex.lst")
    else
      command=("$plain" Pg "select * from longtext" "$work/plain.lst")
    fi
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/time" "${command[@]}" >/dev/null || echo "!! $program: exit $?" >&2
    end=$(date +%s%N)
    read -r user sys <"$work/time"
    # The first round warms the caches.
    [ "$round" -eq 0 ] || echo "$round $program $(((end - start) / 1000000)) $user $sys" >>"$work/results"
  done
done

cmp -s "$work/dorvex.lst" "$work/plain.lst" || echo "!! dorvex and the plain loop wrote other bytes"
printf '%-7s %9s %10s %13s %9s   (%s rows of %s characters, medians of %s rounds)\n' program "wall s" \
  "client s" bytes "/plain" "$long_rows" "$chars" "$runs"
for program in dorvex plain; do
  echo "size $program $(stat -c %s "$work/$program.lst")" >>"$work/results"
done
awk '
  function median(list, n,   i, j, t, a) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 == "size" { size[$2] = $3; next }
  { wall[$2] = wall[$2] " " $3 / 1000; client[$2] = client[$2] " " ($4 + $5); at[$1, $2] = $3; rounds[$1] = 1 }
  END {
    split("dorvex plain", programs, " ")
    for (i = 1; i <= 2; i++) {
      p = programs[i]; ratios = ""
      for (r in rounds) ratios = ratios " " at[r, p] / at[r, "plain"]
      printf "%-7s %9.2f %10.2f %13d %9.3f\n", p, median(wall[p]), median(client[p]), size[p], median(ratios)
    }
  }' "$work/results"
