#!/usr/bin/env bash
# Exports a 6-column SQLite table of 1,000,000 rows through `dorvex -b` with architecture 64
# (the direct road) and 32 (through the bridge server), in turn in the same run, and prints
# for each run the rows per second and the peak memory and processor seconds (user + system) of
# the client and of the server, then
# the medians and the bridge's time as a multiple of the direct road's. The two output files
# must be byte-identical.
# Usage: tools/bench/run-bridge-bench.sh [build-dir] [runs] [rows]
# BRIDGE_SERVER=path serves architecture 32 with that server program instead of the build's
# ZnOdbcShmServer32.exe (for example the 64-bit ZnOdbcShmServer64.exe where no 32-bit one is built).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
rows=${3:-1000000}
[ -x "$build/app/dorvex" ] || cmake --build "$build" --target dorvex
[ -x "$build/tools/bench/runroad_bench" ] || cmake --build "$build" --target runroad_bench
server=$(realpath "${BRIDGE_SERVER:-$build/app/ZnOdbcShmServer32.exe}")
if [ ! -x "$server" ]; then
  echo "no bridge server at $server (build it, or name one with BRIDGE_SERVER=path)" >&2
  exit 1
fi

source tools/bench/bench-env.sh
mkdir -p "$work/bin"

# The program finds its server beside its own executable: a link (or copy) of dorvex beside a
# wrapper that starts the server under /usr/bin/time, which writes the server's peak memory
# when the server ends (the server ends with its client).
ln "$(realpath "$build/app/dorvex")" "$work/bin/dorvex" 2>/dev/null || cp "$build/app/dorvex" "$work/bin/dorvex"
cat >"$work/bin/ZnOdbcShmServer32.exe" <<SH
#!/bin/bash
/usr/bin/time -f '%M %U %S' -o "$work/server-peak" "$server" "\$@" &
wait
SH
chmod +x "$work/bin/ZnOdbcShmServer32.exe"

"$build/tools/bench/runroad_bench" create BenchLite "$rows" >/dev/null
echo "select * from big;" >"$work/query.sql"

# run ARCH: one export; prints "seconds client-peak-KiB client-cpu-seconds server-peak-KiB
# server-cpu-seconds"
run() {
  local arch=$1 out="$work/out$1.lst"
  rm -f "$work/server-peak" "$out"
  /usr/bin/time -f '%e %M %U %S' -o "$work/client" \
    "$work/bin/dorvex" -o BenchLite -i "$arch" -b -c "$work/query.sql" -f "$out" -l "$work/log$arch" ||
    { echo "dorvex -i $arch failed: $(cat "$work/log$arch" 2>/dev/null)" >&2; exit 1; }
  local server="0 0 0"
  if [ "$arch" = 32 ]; then
    for _ in $(seq 100); do [ -s "$work/server-peak" ] && break; sleep 0.1; done
    server=$(tail -n 1 "$work/server-peak")
  fi
  awk -v s="$server" '{ split(s, v, " "); print $1, $2, $3 + $4, v[1], v[2] + v[3] }' "$work/client"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "rows $rows, $runs runs each, in turn; server $server"
printf '%-4s %-6s %8s %10s %16s %11s %16s %11s\n' run road seconds rows/s "client peak MiB" "client cpu" \
  "server peak MiB" "server cpu"
: >"$work/direct" && : >"$work/bridge" && : >"$work/ratio"
for i in $(seq "$runs"); do
  read -r ds dc dcpu _ <<<"$(run 64)"
  read -r bs bc bcpu bp bpcpu <<<"$(run 32)"
  cmp -s "$work/out64.lst" "$work/out32.lst" || { echo "the outputs of -i 64 and -i 32 differ" >&2; exit 1; }
  awk -v i="$i" -v r="$rows" -v ds="$ds" -v dc="$dc" -v dcpu="$dcpu" -v bs="$bs" -v bc="$bc" -v bcpu="$bcpu" \
    -v bp="$bp" -v bpcpu="$bpcpu" 'BEGIN {
    printf "%-4d %-6s %8.2f %10.0f %16.1f %11.2f %16s %11s\n", i, "direct", ds, r / ds, dc / 1024, dcpu, "-", "-"
    printf "%-4d %-6s %8.2f %10.0f %16.1f %11.2f %16.1f %11.2f\n", i, "bridge", bs, r / bs, bc / 1024, bcpu,
      bp / 1024, bpcpu }'
  echo "$ds" >>"$work/direct"
  echo "$bs" >>"$work/bridge"
  awk -v a="$bs" -v b="$ds" 'BEGIN { print a / b }' >>"$work/ratio"
done
d=$(median <"$work/direct")
b=$(median <"$work/bridge")
ratio=$(median <"$work/ratio")
awk -v r="$rows" -v d="$d" -v b="$b" -v q="$ratio" 'BEGIN {
  printf "median: direct %.2f s (%.0f rows/s), bridge %.2f s (%.0f rows/s); bridge/direct %.2f (pairwise median)\n",
    d, r / d, b, r / b, q }'
echo "outputs identical ($(stat -c %s "$work/out64.lst") bytes)"
