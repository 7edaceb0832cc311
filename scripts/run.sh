#!/usr/bin/env bash
# Sets up the machine (as root), builds Dorvex and starts it on the embedded demo data source.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVEX_BUILD_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)"

# A private ODBC configuration with the SQLite demo data source "DorvexDemo".
demo="${XDG_DATA_HOME:-$HOME/.local/share}/dorvex-demo"
mkdir -p "$demo"
cat >"$demo/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
INI
: >"$demo/odbc.ini"
mkdir -p "$demo/user"
cat >"$demo/user/odbc.ini" <<INI
[ODBC Data Sources]
DorvexDemo=SQLite3

[DorvexDemo]
Driver=SQLite3
Database=$demo/demo.db
INI
export ODBCSYSINI="$demo" ODBCINSTINI=odbcinst.ini ODBCINI="$demo/user/odbc.ini"

if [ -x build/app/dorvex ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display: starting Dorvex on Qt's offscreen platform." >&2
  fi
  exec build/app/dorvex -d DorvexDemo -a 64 "$@"
fi
echo "The Dorvex program is not built yet; the client libraries and their tests are (scripts/test.sh)."
echo "Demo data source DorvexDemo is configured in $demo."
