#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the failover tests, on loopback: one
# primary and hot standbys with synchronous replication, no manager (the
# tests promote a standby themselves).
#
#   pg-cluster.sh start FILE [COUNT [WATCH_PID]]
#       Starts COUNT nodes (default 3, at least 2) on 127.0.0.1, 127.0.0.2,
#       ... each on a free port of its own (never 5432): node 1 the primary,
#       the others its streaming standbys s2, s3, ...; a commit waits for any
#       one standby (synchronous_standby_names = 'ANY 1 (s1, s2, s3)', so the
#       setting holds whichever node is promoted). Writes FILE in the format of
#       pg-servers.sh plus the primary's number:
#           dir=...  user=...  password=...  watchdog=...  primary=<N>
#           server=<host> <port> <postmaster pid> <data folder>   (one a node)
#       A watchdog stops the nodes once WATCH_PID (default: the caller) is
#       gone, so a killed or timed-out run leaves nothing.
#   pg-cluster.sh promote FILE [N]
#       Promotes standby N (default: the running standby that received the
#       most of the log, as a failover manager picks) to primary and
#       re-points every other node that still runs at it (primary_conninfo,
#       reload); FILE gets primary=N.
#   pg-cluster.sh stop FILE
#       Stops the nodes of FILE (also ones already killed) and removes
#       everything.
#
# One initdb; the standbys are cold copies of it (standby.signal and
# primary_conninfo), so the cluster starts in a second or two. fsync off
# (a SIGKILL of the postmaster loses nothing the kernel holds);
# wal_retrieve_retry_interval 200ms, so a re-pointed standby follows the new
# primary at once. As root the server programs run as the postgres user.
set -euo pipefail

script="$(readlink -f "$0")"

die() { echo "pg-cluster.sh: $*" >&2; exit 1; }

source "$(dirname "$script")/pg-common.sh"

# The conninfo a standby streams from node `host port` with.
conninfo() {
  printf "host=%s port=%s user=%s password=%s application_name=%s" "$1" "$2" "$3" "$4" "$5"
}

# Points standby `data` (application name `name`) at host:port. The setting
# lives in a file of its own, written whole.
point_at() {
  local data=$1 host=$2 port=$3 user=$4 password=$5 name=$6
  printf "primary_conninfo = '%s'\n" "$(conninfo "$host" "$port" "$user" "$password" "$name")" >"$data/primary.conf"
}

# The running standby that received the most of the log.
most_advanced() {
  local file=$1 password=$2 user=$3 primary best="" bestlsn=-1 i=0 host port pid data lsn
  primary=$(field primary "$file")
  while read -r host port pid data; do
    i=$((i + 1))
    [ "$i" -eq "$primary" ] && continue
    kill -0 "$pid" 2>/dev/null || continue
    lsn=$(PGPASSWORD=$password "$pgbin/psql" -XAtq -h "$host" -p "$port" -U "$user" -d postgres \
      -c "SELECT pg_wal_lsn_diff(pg_last_wal_receive_lsn(), '0/0')::bigint" 2>/dev/null || echo -1)
    [ -n "$lsn" ] || lsn=-1
    if [ "$lsn" -gt "$bestlsn" ]; then best=$i; bestlsn=$lsn; fi
  done < <(sed -n 's/^server=//p' "$file")
  [ -n "$best" ] || die "no running standby in $file"
  echo "$best"
}

cmd_promote() {
  local file=$1 n=${2:-} dir user password i host port pid data phost pport
  [ -f "$file" ] || die "no cluster file $file"
  dir=$(field dir "$file")
  user=$(field user "$file")
  password=$(field password "$file")
  [ -n "$n" ] || n=$(most_advanced "$file" "$password" "$user")
  read -r phost pport pid data < <(sed -n 's/^server=//p' "$file" | sed -n "${n}p")
  [ -n "${data:-}" ] || die "no node $n in $file"
  as_server_user "$pgbin/pg_ctl" promote -D "$data" -w -t 30 >/dev/null \
    || die "node $n ($phost:$pport) does not become primary"
  i=0
  while read -r host port pid data; do
    i=$((i + 1))
    [ "$i" -eq "$n" ] && continue
    kill -0 "$pid" 2>/dev/null || continue  # killed: it comes back only as a new standby
    point_at "$data" "$phost" "$pport" "$user" "$password" "s$i"
    as_server_user "$pgbin/pg_ctl" reload -D "$data" >/dev/null
  done < <(sed -n 's/^server=//p' "$file")
  sed "s/^primary=.*/primary=$n/" "$file" >"$file.tmp"
  chmod 600 "$file.tmp"
  mv "$file.tmp" "$file"
}

# Starts node `i` on a free port of its own, another one when the port was
# taken meanwhile (several test runs pick ports at once).
start_node() {
  local dir=$1 i=$2 host="127.0.0.$2" data="$1/srv$2" port
  for _ in 1 2 3 4 5; do
    port=$(free_port "$host")
    printf "listen_addresses = '%s'\nport = %s\ncluster_name = 's%s'\n" "$host" "$port" "$i" >"$data/node.conf"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$data/node.conf"
    if as_server_user "$pgbin/pg_ctl" start -D "$data" -l "$dir/srv$i.log" -w -t 30 >/dev/null 2>&1; then
      echo "server=$host $port $(sed -n 1p "$data/postmaster.pid") $data" >"$dir/srv$i.line"
      return 0
    fi
    grep -q "could not bind\|could not create any TCP/IP sockets" "$dir/srv$i.log" || break
    rm -f "$data/postmaster.pid"
  done
  cat "$dir/srv$i.log" >&2 || true
  return 1
}

cmd_start() {
  local file=$1 count=${2:-3} watch=${3:-$PPID} dir password i names ports=()
  [ -x "$pgbin/initdb" ] || die "PostgreSQL 15 is not installed ($pgbin/initdb); run scripts/setup-debian.sh"
  [ "$count" -ge 2 ] && [ "$count" -le 9 ] || die "COUNT must be 2 to 9"
  cmd_stop "$file"
  mkdir -p "$(dirname "$file")"
  dir=$(mktemp -d "${TMPDIR:-/tmp}/rvx-pgc.XXXXXX")
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  setsid bash "$script" watch "$dir" "$watch" </dev/null >/dev/null 2>&1 &
  local watchdog=$!
  trap 'kill '"$watchdog"' 2>/dev/null || true; stop_dir "'"$dir"'"; rm -f "'"$file"'"; exit 1' ERR INT TERM
  cd "$dir"

  init_template "$dir"
  names=$(seq -f 's%g' -s ', ' 1 "$count")
  cat >>"$dir/template/postgresql.conf" <<CONF
hot_standby = on
max_wal_senders = 10
wal_keep_size = 64MB
synchronous_commit = on
synchronous_standby_names = 'ANY 1 ($names)'
wal_retrieve_retry_interval = 200ms
wal_receiver_status_interval = 1s
include_if_exists = 'primary.conf'
include_if_exists = 'node.conf'
CONF
  echo "host replication all 127.0.0.0/8 scram-sha-256" >>"$dir/template/pg_hba.conf"

  for i in $(seq 1 "$count"); do
    cp -a "$dir/template" "$dir/srv$i"
    [ "$i" -gt 1 ] && touch "$dir/srv$i/standby.signal"
  done
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$dir"/srv*
  # The primary first: the standbys stream from the port it got.
  start_node "$dir" 1
  ports+=("$(awk '{print $2}' "$dir/srv1.line")")
  local pids=()
  for i in $(seq 2 "$count"); do
    point_at "$dir/srv$i" 127.0.0.1 "${ports[0]}" rvx_test "$password" "s$i"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/srv$i/primary.conf"
    start_node "$dir" "$i" &
    pids+=($!)
  done
  for i in "${pids[@]}"; do
    wait "$i" || false
  done
  # Ready when every standby streams from the primary.
  local ready=0
  for _ in $(seq 1 300); do
    ready=$(PGPASSWORD=$password "$pgbin/psql" -XAtq -h 127.0.0.1 -p "${ports[0]}" -U rvx_test -d postgres \
      -c "SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'" 2>/dev/null || echo 0)
    [ "$ready" -ge $((count - 1)) ] && break
    sleep 0.05
  done
  [ "$ready" -ge $((count - 1)) ] || { cat "$dir"/srv*.log >&2; die "the standbys do not stream"; }

  write_run_file "$file" "$dir" "$watchdog" "$count" "primary=1"
  trap - ERR INT TERM
  grep '^server=' "$file"
}

case "${1:-}" in
  start) [ $# -ge 2 ] || die "usage: start FILE [COUNT [WATCH_PID]]"; cmd_start "$2" "${3:-3}" "${4:-$PPID}" ;;
  promote) [ $# -ge 2 ] || die "usage: promote FILE [N]"; cmd_promote "$2" "${3:-}" ;;
  stop) [ $# -eq 2 ] || die "usage: stop FILE"; cmd_stop "$2" ;;
  watch) cmd_watch "$2" "$3" ;;
  *) die "usage: pg-cluster.sh start FILE [COUNT [WATCH_PID]] | promote FILE [N] | stop FILE" ;;
esac
