#!/usr/bin/env bash
# Builds the fuzz targets with clang 14 (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs all of them at once for the given number of seconds each, starting from the seed
# corpus under tools/fuzz/corpus. Findings (crash inputs) go to BUILD_DIR/fuzz-work/NAME/.
#
#   tools/fuzz/run-fuzzers.sh SECONDS [BUILD_DIR]      (default BUILD_DIR: build-fuzz)
set -euo pipefail
seconds=${1:?usage: run-fuzzers.sh SECONDS [BUILD_DIR]}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}
fuzzers=(statement_preparation command_line profile_file bridge_request bridge_response)

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDORVEX_FUZZ=ON -DDORVEX_BUILD_TESTS=OFF >/dev/null
if ! ninja -C "$build" "${fuzzers[@]/#/fuzz_}" >"$build/ninja.log" 2>&1; then
  tail -n 40 "$build/ninja.log"
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for name in "${fuzzers[@]}"; do
  work=$build/fuzz-work/$name
  # Scratch files of a run stay in its own directory, whatever ends it.
  rm -rf "$work/tmp"
  mkdir -p "$work/corpus" "$work/findings" "$work/tmp"
  # The bridge target keeps the driver manager's handles it allocates for the whole run.
  asan=$ASAN_OPTIONS
  [ "$name" = bridge_request ] && asan=detect_leaks=0
  TMPDIR=$work/tmp ASAN_OPTIONS=$asan "$build/tools/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/findings/" -print_final_stats=1 \
    "$work/corpus" "$root/tools/fuzz/corpus/$name" >"$work/log.txt" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  name=${fuzzers[$i]}
  log=$build/fuzz-work/$name/log.txt
  if wait "${pids[$i]}"; then
    echo "$name: no finding in ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    status=1
    echo "$name: FINDING, see $log and $build/fuzz-work/$name/findings/"
    tail -n 40 "$log"
  fi
done
exit $status
