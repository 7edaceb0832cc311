# Sourced by the server bench scripts: bench-env.sh's work dir and ODBC setup, then throw-away
# PostgreSQL 15 and MariaDB servers on Unix sockets in "$work" (no TCP), stopped on exit, each
# holding the 6-column table big of "$rows" rows (one TEXT column: note), the driver entries
# "PostgreSQL Unicode" and "MariaDB", and add_dsn NAME BASE EXTRA (attributes, ";"-separated).
pgbin=/usr/lib/postgresql/15/bin

source tools/bench/bench-env.sh
chmod 755 "$work"
stop_servers() {
  [ -f "$work/pg/data/postmaster.pid" ] && as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1
  [ -f "$work/maria/pid" ] && kill "$(cat "$work/maria/pid")" 2>/dev/null && while [ -f "$work/maria/pid" ]; do sleep 0.1; done
  return 0
}
trap 'stop_servers; rm -rf "$work"' EXIT

as_postgres() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
maria_user=()
[ "$(id -u)" = 0 ] && maria_user=(--user=mysql)

# PostgreSQL on $work/pg.
mkdir -p "$work/pg"
[ "$(id -u)" = 0 ] && chown postgres "$work/pg"
as_postgres "$pgbin/initdb" -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D "$work/pg/data" >/dev/null
as_postgres "$pgbin/pg_ctl" -D "$work/pg/data" -w -l "$work/pg/server.log" \
  -o "-k $work/pg -c listen_addresses='' -c fsync=off" start >/dev/null
psql -X -q -h "$work/pg" -U postgres -d postgres \
  -c "create table big (id integer, name varchar(40), amount double precision, note text, day varchar(10), grp integer)" \
  -c "insert into big select x, 'name ' || x, x * 1.5, 'a note about row ' || x,
        to_char(date '2026-01-01' + (x % 365), 'YYYY-MM-DD'), x % 7 from generate_series(1, $rows) x" \
  -c "vacuum analyze big"

# MariaDB on $work/maria.
mkdir -p "$work/maria/data" "$work/maria/tmp"
[ "$(id -u)" = 0 ] && chown -R mysql "$work/maria"
mariadb-install-db --no-defaults --datadir="$work/maria/data" --tmpdir="$work/maria/tmp" \
  --auth-root-authentication-method=normal --skip-test-db "${maria_user[@]}" >/dev/null 2>&1
mariadbd --no-defaults --datadir="$work/maria/data" --socket="$work/maria/sock" --tmpdir="$work/maria/tmp" \
  --skip-networking --pid-file="$work/maria/pid" --log-error="$work/maria/server.log" \
  --innodb-buffer-pool-size=256M --skip-log-bin "${maria_user[@]}" </dev/null >/dev/null 2>&1 &
until mariadb --no-defaults -S "$work/maria/sock" -u root -e "select 1" >/dev/null 2>&1; do sleep 0.2; done
# Every hundredth name holds a character outside the BMP.
mariadb --no-defaults --default-character-set=utf8mb4 -S "$work/maria/sock" -u root -e "set max_recursive_iterations = $rows;
  create database bench character set utf8mb4; use bench;
  create table big (id integer, name varchar(40), amount double, note text, day varchar(10), grp integer);
  insert into big with recursive c(x) as (select 1 union all select x + 1 from c where x < $rows)
    select x, concat('name ', x, if(x % 100 = 0, ' 😀', '')), x * 1.5, concat('a note about row ', x),
      date_format(date '2026-01-01' + interval (x % 365) day, '%Y-%m-%d'), x % 7 from c"

cat >>"$ODBCSYSINI/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Driver=psqlodbcw.so
[MariaDB]
Driver=libmaodbc.so
INI
add_dsn() { # name base-attributes extra-attributes
  { echo "[$1]"; echo "$2" | tr ';' '\n'; [ -z "$3" ] || echo "$3" | tr ';' '\n'; echo; } >>"$ODBCINI"
}
