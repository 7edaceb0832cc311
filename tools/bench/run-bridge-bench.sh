#!/usr/bin/env bash
# Exports a 6-column SQLite table of 1,000,000 rows through `dorvex -b` with architecture 64
# (the direct road) and 32 (through the bridge server), in turn in the same run, and prints
# for each run the rows per second and the peak memory and processor seconds (user + system) of
# the client and of the server, then
# the medians and the bridge's time as a multiple of the direct road's. The output files
# must be byte-identical.
# Each round also times, to show where the time goes:
# - "bridge64": architecture 32 served by the 64-bit server, so both roads use the same driver
#   and the difference is the bridge's own;
# - "plain64" and "plain32": the plain export loop (plain_export) built 64-bit and 32-bit, each
#   driver manager and driver alone.
# Usage: tools/bench/run-bridge-bench.sh [build-dir] [runs] [rows]
# BRIDGE_SERVER=path serves architecture 32 with that server program instead of the build's
# ZnOdbcShmServer32.exe (for example the 64-bit ZnOdbcShmServer64.exe where no 32-bit one is built).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
rows=${3:-1000000}
cmake --build "$build" --target dorvex runroad_bench plain_export >/dev/null
cmake --build "$build" --target plain_export32 >/dev/null 2>&1 || true
server=$(realpath "${BRIDGE_SERVER:-$build/app/ZnOdbcShmServer32.exe}")
if [ ! -x "$server" ]; then
  echo "no bridge server at $server (build it, or name one with BRIDGE_SERVER=path)" >&2
  exit 1
fi
server64=$(realpath "$build/app/ZnOdbcShmServer64.exe")
plain64=$(realpath "$build/tools/bench/plain_export")
plain32=$(realpath "$build/tools/bench/plain_export32" 2>/dev/null || true)

source tools/bench/bench-env.sh

# The program finds its server beside its own executable: a link (or copy) of dorvex beside a
# wrapper, named as the 32-bit server, that starts SERVER under /usr/bin/time, which writes the
# server's peak memory when the server ends (the server ends with its client).
# serve DIR SERVER
serve() {
  mkdir -p "$1"
  ln "$(realpath "$build/app/dorvex")" "$1/dorvex" 2>/dev/null || cp "$build/app/dorvex" "$1/dorvex"
  cat >"$1/ZnOdbcShmServer32.exe" <<SH
#!/bin/bash
/usr/bin/time -f '%M %U %S' -o "$work/server-peak" "$2" "\$@" &
wait
SH
  chmod +x "$1/ZnOdbcShmServer32.exe"
}
roads="direct bridge"
serve "$work/bridge" "$server"
if [ -x "$server64" ] && [ "$server64" != "$server" ]; then
  serve "$work/bridge64" "$server64"
  roads="$roads bridge64"
fi
roads="$roads plain64"
[ -x "$plain32" ] && roads="$roads plain32"

"$build/tools/bench/runroad_bench" create BenchLite "$rows" >/dev/null
query="select * from big"
echo "$query;" >"$work/query.sql"

# run ROAD: one export; prints "seconds client-peak-KiB client-cpu-seconds server-peak-KiB
# server-cpu-seconds" (the server's figures are 0 where there is none)
run() {
  local road=$1 out="$work/$1.lst"
  rm -f "$work/server-peak" "$out"
  case $road in
  direct) set -- "$work/bridge/dorvex" -o BenchLite -i 64 -b -c "$work/query.sql" -f "$out" -l "$work/log" ;;
  bridge*) set -- "$work/$road/dorvex" -o BenchLite -i 32 -b -c "$work/query.sql" -f "$out" -l "$work/log" ;;
  plain64) set -- "$plain64" BenchLite "$query" "$out" ;;
  plain32) set -- "$plain32" BenchLite "$query" "$out" ;;
  esac
  /usr/bin/time -f '%e %M %U %S' -o "$work/client" "$@" >/dev/null 2>"$work/stderr" ||
    { echo "$road failed: $(cat "$work/stderr" "$work/log" 2>/dev/null)" >&2; exit 1; }
  local server="0 0 0"
  if [[ $road == bridge* ]]; then
    for _ in $(seq 100); do [ -s "$work/server-peak" ] && break; sleep 0.1; done
    server=$(tail -n 1 "$work/server-peak")
  fi
  if [ "$road" != direct ] && ! cmp -s "$work/direct.lst" "$out"; then
    echo "the outputs of direct and $road differ" >&2
    exit 1
  fi
  awk -v s="$server" '{ split(s, v, " "); print $1, $2, $3 + $4, v[1], v[2] + v[3] }' "$work/client"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "rows $rows, $runs rounds of: $roads; server $server"
printf '%-5s %-8s %8s %10s %16s %11s %16s %11s\n' round road seconds rows/s "client peak MiB" "client cpu" \
  "server peak MiB" "server cpu"
for i in $(seq "$runs"); do
  for road in $roads; do
    read -r sec peak cpu speak scpu <<<"$(run "$road")"
    echo "$sec" >>"$work/t.$road"
    awk -v i="$i" -v road="$road" -v r="$rows" -v sec="$sec" -v peak="$peak" -v cpu="$cpu" -v speak="$speak" \
      -v scpu="$scpu" 'BEGIN {
      sp = "-"; sc = "-"
      if (road ~ /^bridge/) { sp = sprintf("%.1f", speak / 1024); sc = sprintf("%.2f", scpu) }
      printf "%-5d %-8s %8.2f %10.0f %16.1f %11.2f %16s %11s\n", i, road, sec, r / sec, peak / 1024, cpu, sp, sc }'
  done
done
# ratio A B: the median of the rounds' A/B
ratio() { paste "$work/t.$1" "$work/t.$2" | awk '{ print $1 / $2 }' | median; }
printf 'medians:'
for road in $roads; do printf ' %s %.2f s' "$road" "$(median <"$work/t.$road")"; done
echo
echo "all outputs identical ($(stat -c %s "$work/direct.lst") bytes)"
printf 'bridge/direct %.2f: the bridge against the direct road (pairwise median)\n' "$(ratio bridge direct)"
[[ $roads != *bridge64* ]] ||
  printf 'bridge64/direct %.2f: the bridge alone, the same 64-bit driver on both roads\n' "$(ratio bridge64 direct)"
if [[ $roads == *plain32* ]]; then
  printf 'plain32/plain64 %.2f: the 32-bit driver manager and driver alone against the 64-bit ones\n' \
    "$(ratio plain32 plain64)"
  printf 'bridge/plain32 %.2f: the bridge against the 32-bit driver alone\n' "$(ratio bridge plain32)"
fi
