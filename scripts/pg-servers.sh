#!/usr/bin/env bash
# Throwaway PostgreSQL 15 servers for the data tests, on loopback.
#
#   pg-servers.sh start FILE [COUNT [WATCH_PID]]
#       Starts COUNT servers (default 3) on 127.0.0.1, 127.0.0.2, ... each on
#       a free port of its own (never 5432), and writes FILE:
#           dir=<the run's folder>        user=<superuser>   password=<...>
#           server=<host> <port> <postmaster pid> <data folder>   (one a server)
#       A watchdog stops them by itself once WATCH_PID (default: the caller,
#       ctest or a test) is gone, so a killed or timed-out run leaves nothing.
#   pg-servers.sh restart FILE N
#       Starts the N-th server of FILE again (after a kill: its leftovers are
#       cleared first), on the same address and data; FILE gets its new pid.
#   pg-servers.sh stop FILE
#       Stops the servers of FILE (also ones already killed) and removes
#       everything: processes, the SysV segment, the data folders, FILE.
#
# One initdb, copied for each server; fsync, synchronous_commit and
# full_page_writes off; dynamic shared memory in the data folder (mmap), so
# nothing is left in /dev/shm. initdb refuses root: as root the server
# programs run as the postgres user, otherwise as the caller.
set -euo pipefail

script="$(readlink -f "$0")"

die() { echo "pg-servers.sh: $*" >&2; exit 1; }

source "$(dirname "$script")/pg-common.sh"

cmd_restart() {
  local file=$1 n=$2 dir host port pid data
  [ -f "$file" ] || die "no servers file $file"
  dir=$(field dir "$file")
  read -r host port pid data < <(sed -n 's/^server=//p' "$file" | sed -n "${n}p")
  [ -n "${data:-}" ] || die "no server $n in $file"
  stop_server "$data"
  rm -f "$data/postmaster.pid"
  (cd "$dir" && as_server_user "$pgbin/pg_ctl" start -D "$data" -l "$dir/srv$n.log" -w -t 60 >/dev/null 2>&1) \
    || { cat "$dir/srv$n.log" >&2; die "server $n ($host:$port) does not start again"; }
  pid=$(sed -n 1p "$data/postmaster.pid")
  awk -v n="$n" -v line="server=$host $port $pid $data" \
    '/^server=/ { if (++i == n) { print line; next } } { print }' "$file" >"$file.tmp"
  chmod 600 "$file.tmp"
  mv "$file.tmp" "$file"
}

start_server() {
  local dir=$1 i=$2 host="127.0.0.$2" data="$1/srv$2" port
  for _ in 1 2 3 4 5; do
    port=$(free_port "$host")
    rm -rf "$data"
    cp -a "$dir/template" "$data"
    printf "listen_addresses = '%s'\nport = %s\n" "$host" "$port" >>"$data/postgresql.conf"
    if as_server_user "$pgbin/pg_ctl" start -D "$data" -l "$dir/srv$i.log" -w -t 30 >/dev/null 2>&1; then
      echo "server=$host $port $(sed -n 1p "$data/postmaster.pid") $data" >"$dir/srv$i.line"
      return 0
    fi
    stop_server "$data"  # a port taken meanwhile: try another
  done
  cat "$dir/srv$i.log" >&2 || true
  return 1
}

cmd_start() {
  local file=$1 count=${2:-3} watch=${3:-$PPID} dir password i
  [ -x "$pgbin/initdb" ] || die "PostgreSQL 15 is not installed ($pgbin/initdb); run scripts/setup-debian.sh"
  [ "$count" -ge 1 ] && [ "$count" -le 9 ] || die "COUNT must be 1 to 9"
  cmd_stop "$file"  # what a previous run left behind
  mkdir -p "$(dirname "$file")"
  dir=$(mktemp -d "${TMPDIR:-/tmp}/rvx-pg.XXXXXX")
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  setsid bash "$script" watch "$dir" "$watch" </dev/null >/dev/null 2>&1 &
  local watchdog=$!
  trap 'kill '"$watchdog"' 2>/dev/null || true; stop_dir "'"$dir"'"; rm -f "'"$file"'"; exit 1' ERR INT TERM
  cd "$dir"  # a folder the server user can enter

  init_template "$dir"
  echo "synchronous_commit = off" >>"$dir/template/postgresql.conf"

  local pids=()
  for i in $(seq 1 "$count"); do
    start_server "$dir" "$i" &
    pids+=($!)
  done
  for i in "${pids[@]}"; do
    wait "$i" || false
  done

  write_run_file "$file" "$dir" "$watchdog" "$count"
  trap - ERR INT TERM
  grep '^server=' "$file"
}

case "${1:-}" in
  start) [ $# -ge 2 ] || die "usage: start FILE [COUNT [WATCH_PID]]"; cmd_start "$2" "${3:-3}" "${4:-$PPID}" ;;
  restart) [ $# -eq 3 ] || die "usage: restart FILE N"; cmd_restart "$2" "$3" ;;
  stop) [ $# -eq 2 ] || die "usage: stop FILE"; cmd_stop "$2" ;;
  watch) cmd_watch "$2" "$3" ;;
  *) die "usage: pg-servers.sh start FILE [COUNT [WATCH_PID]] | restart FILE N | stop FILE" ;;
esac
