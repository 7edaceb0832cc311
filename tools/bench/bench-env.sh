# Sourced by the bench scripts: a throw-away work dir (removed on exit) and an ODBC setup of
# its own with the SQLite3 driver and the data source BenchLite on "$work/bench.db".
# Driver entries name libraries relatively, so each bitness's driver manager loads its own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sys" "$work/config"
cat >"$work/sys/odbcinst.ini" <<INI
[SQLite3]
Driver=libsqlite3odbc.so
INI
: >"$work/sys/odbc.ini"
cat >"$work/odbc.ini" <<INI
[BenchLite]
Driver=SQLite3
Database=$work/bench.db

INI
export ODBCSYSINI="$work/sys" ODBCINSTINI=odbcinst.ini ODBCINI="$work/odbc.ini" XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

seconds() { # command...: the wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || echo "  (exit $?)" >&2
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
