#!/usr/bin/env bash
# Sets up the machine (as root), builds everything and runs the whole test suite.
# With --sanitize: the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/, halting on the first error (the fuzz targets are sanitized in their own run).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
configure=()
exclude=()
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build-sanitize
  configure=(-DDORVEX_SANITIZE=ON)
  exclude=(-E fuzz_smoke)
  # The sanitizers' options and suppressions are the tests' environment (tests/CMakeLists.txt).
elif [[ $# -gt 0 ]]; then
  echo "usage: $0 [--sanitize]" >&2
  exit 2
fi

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "${exclude[@]}"
