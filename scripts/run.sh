#!/usr/bin/env bash
# Sets up the machine (as root), builds Dorvex, creates the demo SQLite database and its data
# source "DorvexDemo", and opens Dorvex connected to it. Without a display it runs the sample
# script on the demo database in batch mode instead and prints where the output file is.
# Extra arguments go to dorvex. DORVEX_BUILD_DIR names another build directory (default: build).
# DORVEX_ARCH=32 opens the demo data source as 32-bit, through the 32-bit bridge server and the
# i386 SQLite driver (default: 64).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${DORVEX_ARCH:-64}
if [ "$arch" != 32 ] && [ "$arch" != 64 ]; then
  echo "DORVEX_ARCH must be 32 or 64, not '$arch'" >&2
  exit 3
fi

bash scripts/install-deps.sh
build=${DORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target dorvex
dorvex="$build/app/dorvex"

# A private ODBC configuration with the SQLite demo data source. The driver is named relatively,
# so the driver manager of either architecture loads its own build of it.
demo="${XDG_DATA_HOME:-$HOME/.local/share}/dorvex-demo"
mkdir -p "$demo/user"
cat >"$demo/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=libsqlite3odbc.so
INI
: >"$demo/odbc.ini"
cat >"$demo/user/odbc.ini" <<INI
[ODBC Data Sources]
DorvexDemo=SQLite3

[DorvexDemo]
Driver=SQLite3
Database=$demo/demo.db
INI
export ODBCSYSINI="$demo" ODBCINSTINI=odbcinst.ini ODBCINI="$demo/user/odbc.ini"

# The demo database, created by Dorvex itself in batch mode; running it again changes nothing.
cat >"$demo/create-demo.sql" <<'SQL'
create table if not exists customers (id integer primary key, name varchar(40), city varchar(40));
create table if not exists products (id integer primary key, name varchar(40), price decimal(8,2));
create table if not exists orders (id integer primary key,
  customer_id integer references customers(id), ordered date);
create table if not exists order_lines (order_id integer references orders(id),
  product_id integer references products(id), quantity integer, primary key (order_id, product_id));
insert or ignore into customers values (1, 'Ada Lindqvist', 'Uppsala'), (2, 'Bram Okafor', 'Ghent'),
  (3, 'Chiara Neri', 'Turin');
insert or ignore into products values (1, 'Notebook', 2.50), (2, 'Fountain pen', 18.00),
  (3, 'Ink, blue', 4.20), (4, 'Desk lamp', 32.90);
insert or ignore into orders values (101, 1, '2024-03-02'), (102, 2, '2024-03-05'),
  (103, 1, '2024-04-11'), (104, 3, '2024-04-19');
insert or ignore into order_lines values (101, 1, 4), (101, 3, 2), (102, 2, 1), (102, 3, 3),
  (103, 4, 1), (104, 1, 10), (104, 2, 2);
SQL
if ! "$dorvex" -o DorvexDemo -i 64 -b -c "$demo/create-demo.sql" -l "$demo/create-demo.log"; then
  echo "Creating the demo database failed; see $demo/create-demo.log" >&2
  exit 1
fi

cat >"$demo/sample.sql" <<'SQL'
-- The value of each order, with its customer
select o.id as order_no, c.name as customer, o.ordered, sum(l.quantity * p.price) as total
  from orders o
  join customers c on c.id = o.customer_id
  join order_lines l on l.order_id = o.id
  join products p on p.id = l.product_id
 group by o.id, c.name, o.ordered
 order by o.id;
SQL

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # -a: the first window connects at once, without the logon dialog, and runs the sample script.
  exec "$dorvex" -o DorvexDemo -i "$arch" -a -c "$demo/sample.sql" "$@"
fi

output="$demo/sample-output.lst"
status=0
"$dorvex" -o DorvexDemo -i "$arch" -b -c "$demo/sample.sql" -f "$output" -l "$demo/sample.log" "$@" || status=$?
echo "No display: ran $demo/sample.sql on DorvexDemo ($arch-bit) in batch mode (exit code $status)."
echo "Output file: $output"
exit "$status"
