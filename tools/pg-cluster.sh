#!/usr/bin/env bash
# A private PostgreSQL/PostGIS cluster for tests, benchmarks and the server demo, never
# the machine's system service.
#   tools/pg-cluster.sh start DIR   initdb into DIR (once), start it, print its connection text
#   tools/pg-cluster.sh stop DIR    stop it (nothing when it is not running)
# The cluster listens on no TCP address, only on a Unix socket in DIR, and lets the
# local user in without a password (trust): DIR is reachable by its owner alone.
# PostgreSQL refuses to run as root: as root, the server runs as the unprivileged
# "postgres" user of the Debian package, which owns DIR.
set -euo pipefail

PGBIN=${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$PGBIN/pg_ctl" ] || { echo "pg-cluster: no PostgreSQL server found (install postgresql)" >&2; exit 1; }

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

conninfo="host=$dir user=postgres dbname=kv"

case "$cmd" in
    start)
        if [ ! -f "$dir/data/PG_VERSION" ]; then
            [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
            chmod 700 "$dir"
            # No locale: LIKE with a literal prefix can use the plain B-tree indexes.
            as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale \
                >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
            cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 50
# The session's name in each line: tests find their own statements in the log.
log_line_prefix = '%m [%p] %a '
shared_buffers = 128MB
CONF
        fi
        if ! as_owner "$PGBIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
            as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
                { tail -n 20 "$dir/server.log" >&2; exit 1; }
        fi
        if ! as_owner "$PGBIN/psql" -h "$dir" -U postgres -d postgres -tAc \
            "SELECT 1 FROM pg_database WHERE datname = 'kv'" | grep -q 1; then
            as_owner "$PGBIN/psql" -h "$dir" -U postgres -d postgres -qc "CREATE DATABASE kv" >/dev/null
        fi
        as_owner "$PGBIN/psql" -h "$dir" -U postgres -d kv -qc \
            "SET client_min_messages = warning; CREATE EXTENSION IF NOT EXISTS postgis" >/dev/null
        echo "$conninfo"
        ;;
    stop)
        if [ -f "$dir/data/PG_VERSION" ] && as_owner "$PGBIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
            as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
        fi
        ;;
    *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
