#!/usr/bin/env bash
# Exports a 6-column table of ROWS rows from throw-away PostgreSQL 15 and MariaDB servers (Unix
# sockets in the work dir, no TCP) through `dorvex -b`, once per data-source setting below, in
# turn, RUNS rounds. Prints for each setting the median wall seconds, the client's peak memory and
# processor seconds (GNU time), the server's processor seconds, and the wall time as a multiple
# of its server's first setting (median of the rounds' ratios). The output files of one server's
# settings must be byte-identical (but for the characters a latin1 connection cannot carry).
# Usage (as root, or a user who can run both servers):
#   tools/bench/run-server-export-bench.sh [build-dir] [RUNS] [ROWS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
rows=${3:-1000000}
cmake --build "$build" --target dorvex >/dev/null
dorvex=$(realpath "$build/app/dorvex")
source tools/bench/bench-servers.sh

# setting: DSN name and its extra attributes (';'-separated); the first of each server is its yardstick.
pg_settings=("Pg:" "PgCursor100:UseDeclareFetch=1" "PgCursor1000:UseDeclareFetch=1;Fetch=1000"
  "PgCursor10000:UseDeclareFetch=1;Fetch=10000")
maria_settings=("Maria:Option=3" "MariaUtf8mb4:Option=3;CHARSET=utf8mb4" "MariaLatin1:Option=3;CHARSET=latin1"
  "MariaNoCache:Option=1048579")
for s in "${pg_settings[@]}"; do
  add_dsn "${s%%:*}" "Driver=PostgreSQL Unicode;Servername=$work/pg;Database=postgres;Username=postgres" "${s#*:}"
done
for s in "${maria_settings[@]}"; do
  add_dsn "${s%%:*}" "Driver=MariaDB;Socket=$work/maria/sock;Database=bench;User=root" "${s#*:}"
done

# The processor ticks of a server: PostgreSQL's ended backends count in the postmaster's
# children's times, MariaDB's threads in its own.
server_ticks() {
  if [ "$1" = pg ]; then
    awk '{ print $16 + $17 }' "/proc/$postmaster/stat"
  else
    awk '{ print $14 + $15 }' "/proc/$(cat "$work/maria/pid")/stat"
  fi
}
hz=$(getconf CLK_TCK)
# A backend's times reach the postmaster when it has ended: wait until the postmaster has no
# more children than its own background processes.
postmaster=$(head -1 "$work/pg/data/postmaster.pid")
pg_children() { wc -w <"/proc/$postmaster/task/$postmaster/children"; }
pg_idle=$(pg_children)
wait_for_backends() { while [ "$(pg_children)" -gt "$pg_idle" ]; do sleep 0.05; done; }

: >"$work/results"
for round in $(seq 1 "$runs"); do
  for server in pg maria; do
    if [ $server = pg ]; then settings=("${pg_settings[@]}"); else settings=("${maria_settings[@]}"); fi
    for s in "${settings[@]}"; do
      dsn=${s%%:*}
      before=$(server_ticks $server)
      start=$(date +%s%N)
      /usr/bin/time -f '%M %U %S' -o "$work/time" \
        "$dorvex" -o "$dsn" -i 64 -b -s "select * from big;" -f "$work/$dsn.lst" ||
        echo "!! $dsn: exit $?" >&2
      end=$(date +%s%N)
      [ $server = pg ] && wait_for_backends
      after=$(server_ticks $server)
      read -r peak user sys <"$work/time"
      echo "$round $server $dsn $(((end - start) / 1000000)) $peak $user $sys $(((after - before) * 1000 / hz))" \
        >>"$work/results"
    done
  done
done

for server in pg maria; do
  if [ $server = pg ]; then settings=("${pg_settings[@]}"); else settings=("${maria_settings[@]}"); fi
  first=${settings[0]%%:*}
  for s in "${settings[@]:1}"; do
    # A latin1 connection gets U+1F600 of the names as "?".
    expected=("cat" "$work/$first.lst")
    [ "${s%%:*}" != MariaLatin1 ] || expected=(sed 's/\xF0\x9F\x98\x80/?/g' "$work/$first.lst")
    cmp -s <("${expected[@]}") "$work/${s%%:*}.lst" || echo "!! ${s%%:*} wrote other bytes than $first"
  done
done
printf '%-15s %9s %10s %10s %10s %7s   (%s rows, medians of %s rounds)\n' setting "wall s" "peak MiB" \
  "client s" "server s" ratio "$rows" "$runs"
awk '
  function median(list, n,   i, j, t, a) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    round = $1; server = $2; dsn = $3
    if (!(dsn in seen)) { seen[dsn] = 1; order[++count] = dsn; of[dsn] = server }
    if (!(server in yardstick)) yardstick[server] = dsn
    wall[dsn] = wall[dsn] " " $4 / 1000; peak[dsn] = peak[dsn] " " $5 / 1024
    client[dsn] = client[dsn] " " ($6 + $7); serverCpu[dsn] = serverCpu[dsn] " " $8 / 1000
    at[round, dsn] = $4; rounds[round] = 1
  }
  END {
    for (i = 1; i <= count; i++) {
      dsn = order[i]; ratios = ""
      for (r in rounds) ratios = ratios " " at[r, dsn] / at[r, yardstick[of[dsn]]]
      printf "%-15s %9.2f %10.1f %10.2f %10.2f %7.2f\n", dsn, median(wall[dsn]), median(peak[dsn]),
        median(client[dsn]), median(serverCpu[dsn]), median(ratios)
    }
  }' "$work/results"
