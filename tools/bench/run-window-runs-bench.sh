#!/usr/bin/env bash
# Runs the same statement 2,000 times through a connection window's Run command on the
# offscreen platform (each run started from the event loop once the last has ended) and prints
# the window process's resident size and the C library's bytes in use after 200 and after
# 2,000 runs, with and without the statement history. The program writes a private ODBC
# configuration of its own; --postgres runs on a throw-away PostgreSQL server instead of SQLite.
# Usage: tools/bench/run-window-runs-bench.sh [build-dir] [--postgres] [first last [statement]]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
bench="$build/tests/bench/window_runs_bench"
cmake --build "$build" --target window_runs_bench >/dev/null
unset DISPLAY WAYLAND_DISPLAY
# Leaves out the offscreen platform's note on size hints, which it prints when a dialog shows.
"$bench" "$@" 2> >(grep -v propagateSizeHints >&2)
