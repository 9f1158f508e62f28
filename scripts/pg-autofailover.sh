#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster managed by pg_auto_failover, on loopback:
# a monitor and three nodes (a primary and two synchronous hot standbys);
# the monitor promotes a standby by itself when the primary is lost.
#
#   pg-autofailover.sh start FILE [COUNT [WATCH_PID]]
#       Starts the monitor on 127.0.0.1 and COUNT nodes (default 3, at least
#       3) s1, s2, ... on 127.0.0.1, 127.0.0.2, ... each on a free port of its
#       own (never 5432), s1 the primary; a commit waits for one standby
#       (number-sync-standbys 1). Writes FILE in the format of pg-servers.sh
#       plus the monitor and the primary's number:
#           dir=...  user=...  password=...  watchdog=...
#           monitor=<host> <port>  primary=<N>
#           server=<host> <port> <postmaster pid> <data folder>   (one a node)
#       A watchdog stops everything once WATCH_PID (default: the caller) is
#       gone, so a killed or timed-out run leaves nothing.
#   pg-autofailover.sh kill FILE N
#       Loses node N as a machine is lost: its keeper and its server are
#       killed (SIGKILL) at once, so nothing restarts it.
#   pg-autofailover.sh rejoin FILE N
#       Starts node N's keeper again; it comes back as a standby of the
#       current primary (rewound when it had gone ahead).
#   pg-autofailover.sh primary FILE [WAIT_SECONDS]
#       Waits up to WAIT_SECONDS (default 30) until the monitor holds a
#       running node for the primary and every other running node for its
#       secondary, then prints the primary's number and writes it to FILE
#       with the nodes' postmaster pids (0 for a lost node).
#   pg-autofailover.sh stop FILE
#       Stops the monitor and the nodes (also ones already killed) and
#       removes everything.
#
# The monitor checks every node each second and fails over when the primary
# has not answered for 2 s (not less: a node's own keeper restarts a crashed
# server within a second or two, which must not cost a failover); the
# keepers and the monitor find each other within a second. Every role logs
# in with one password made up for the run (a password file of the run's
# own). fsync off, as for every throwaway server. As root the server
# programs and pg_autoctl run as the postgres user.
set -euo pipefail

script="$(readlink -f "$0")"

die() { echo "pg-autofailover.sh: $*" >&2; exit 1; }

source "$(dirname "$script")/pg-common.sh"

autoctl_bin="${RVX_PG_AUTOCTL:-pg_autoctl}"

# pg_autoctl with its configuration, state and pid files in the run's folder
# (never in the user's home), and the run's password file.
autoctl() {
  local dir=$1
  shift
  as_server_user env XDG_CONFIG_HOME="$dir/xdg/config" XDG_DATA_HOME="$dir/xdg/data" \
    XDG_RUNTIME_DIR="$dir/xdg/run" PGPASSFILE="$dir/pgpass" PGUSER=rvx_test PGHOST="$dir/sock" PGCONNECT_TIMEOUT=2 \
    "$autoctl_bin" "$@"
}

# psql on node `host port` as the run's superuser.
sql() {
  local dir=$1 host=$2 port=$3 db=$4
  shift 4
  PGPASSFILE="$dir/pgpass" PGCONNECT_TIMEOUT=2 "$pgbin/psql" -XAtq -h "$host" -p "$port" -U rvx_test -d "$db" "$@"
}

# `pg_autoctl run` for the data folder DIR/NAME in a process group of its own
# (its number kept in NAME.pgid), so killing the group loses the node whole:
# the keeper and the server it supervises.
run_keeper() {
  local dir=$1 name=$2
  setsid bash -c 'echo $$ >"$1"; shift; exec "$@"' _ "$dir/$name.pgid" \
    bash "$script" autoctl "$dir" run --pgdata "$dir/$name" </dev/null >>"$dir/$name.autoctl.log" 2>&1 &
  disown
  for _ in $(seq 1 100); do
    [ -s "$dir/$name.pgid" ] && return 0
    sleep 0.01
  done
  die "the keeper of $name does not start"
}

kill_group() {
  local file=$1 pgid
  [ -s "$file" ] || return 0
  pgid=$(cat "$file")
  kill -KILL -- "-$pgid" 2>/dev/null || true
  rm -f "$file"
}

# Everything of a run: the keepers' process groups, the monitor, the nodes.
stop_run() {
  local dir=$1 f
  [ -d "$dir" ] || return 0
  for f in "$dir"/*.pgid; do
    [ -e "$f" ] && kill_group "$f"
  done
  [ -d "$dir/monitor" ] && stop_server "$dir/monitor"
  stop_dir "$dir"
}

node_line() { sed -n 's/^server=//p' "$1" | sed -n "${2}p"; }

cmd_kill() {
  local file=$1 n=$2 dir host port pid data
  dir=$(field dir "$file")
  read -r host port pid data < <(node_line "$file" "$n")
  [ -n "${data:-}" ] || die "no node $n in $file"
  kill_group "$dir/srv$n.pgid"
  stop_server "$data"  # what was left outside the group
  rm -f "$data/postmaster.pid"
}

cmd_rejoin() {
  local file=$1 n=$2 dir
  dir=$(field dir "$file")
  [ -d "$dir/srv$n" ] || die "no node $n in $file"
  [ ! -s "$dir/srv$n.pgid" ] || die "node $n runs"
  run_keeper "$dir" "srv$n"
}

cmd_primary() {
  local file=$1 wait=${2:-30} dir mhost mport n="" lines running i settled nodes
  dir=$(field dir "$file")
  nodes=$(grep -c '^server=' "$file")
  read -r mhost mport <<<"$(field monitor "$file")"
  for _ in $(seq 1 $((wait * 10))); do
    lines=$(sql "$dir" "$mhost" "$mport" pg_auto_failover -F ' ' \
      -c "SELECT substr(nodename, 2), reportedstate, goalstate FROM pgautofailover.node ORDER BY nodeid" 2>/dev/null || true)
    n=$(awk '$2 == "primary" && $3 == "primary" { print $1 }' <<<"$lines")
    [ -n "$n" ] && [ ! -s "$dir/srv$n.pgid" ] && n=""  # lost, the monitor has not seen it yet
    settled=1
    for i in $(seq 1 "$nodes"); do
      [ -s "$dir/srv$i.pgid" ] || continue
      running=$(awk -v i="$i" '$1 == i && $2 == $3 && ($2 == "primary" || $2 == "secondary") { print "y" }' <<<"$lines")
      [ "$running" = y ] || settled=0
    done
    [ -n "$n" ] && [ "$settled" = 1 ] && break
    sleep 0.1
  done
  [ -n "$n" ] && [ "$settled" = 1 ] || { echo "$lines" >&2; die "the cluster does not settle"; }
  awk -v n="$n" '
    /^primary=/ { print "primary=" n; next }
    /^server=/ {
      pid = 0
      if ((getline line < ($4 "/postmaster.pid")) > 0) pid = line
      close($4 "/postmaster.pid")
      print $1, $2, pid, $4; next
    }
    { print }' "$file" >"$file.tmp"
  chmod 600 "$file.tmp"
  mv "$file.tmp" "$file"
  echo "$n"
}

cmd_start() {
  local file=$1 nodes=${2:-3} watch=${3:-$PPID} dir i mport host port monitor_uri
  [ "$nodes" -ge 3 ] && [ "$nodes" -le 9 ] || die "COUNT must be 3 to 9"
  [ -x "$pgbin/initdb" ] || die "PostgreSQL 15 is not installed ($pgbin/initdb); run scripts/setup-debian.sh"
  command -v "$autoctl_bin" >/dev/null || die "pg_autoctl is not installed; run scripts/setup-debian.sh"
  cmd_stop "$file"
  mkdir -p "$(dirname "$file")"
  dir=$(mktemp -d "${TMPDIR:-/tmp}/rvx-paf.XXXXXX")
  chmod 755 "$dir"
  mkdir -p "$dir/xdg/config" "$dir/xdg/data" "$dir/xdg/run" "$dir/sock"
  chmod 700 "$dir/xdg/run" "$dir/sock"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$dir"
  setsid bash "$script" watch "$dir" "$watch" </dev/null >/dev/null 2>&1 &
  local watchdog=$!
  trap 'kill '"$watchdog"' 2>/dev/null || true; stop_run "'"$dir"'"; rm -f "'"$file"'"; exit 1' ERR INT TERM
  cd "$dir"

  init_template "$dir"
  # pg_autoctl includes its settings at the top of postgresql.conf, so these
  # win over its tuning for a big machine. It reaches its own server through
  # a socket (in a folder only the server user enters), everyone else
  # through loopback; every role with the run's password.
  cat >>"$dir/template/postgresql.conf" <<CONF
work_mem = 4MB
maintenance_work_mem = 16MB
effective_cache_size = 128MB
logging_collector = off
wal_retrieve_retry_interval = 200ms
wal_receiver_status_interval = 1s
unix_socket_directories = '$dir/sock'
CONF
  printf '%s\n' "local all all scram-sha-256" "host replication all 127.0.0.0/8 scram-sha-256" \
    >>"$dir/template/pg_hba.conf"
  (umask 077; printf '*:*:*:*:%s\n' "$password" >"$dir/pgpass")
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/pgpass"

  # The monitor: an instance of the template, made a monitor.
  mport=$(free_port 127.0.0.1)
  cp -a "$dir/template" "$dir/monitor"
  autoctl "$dir" create monitor --pgctl "$pgbin/pg_ctl" --pgdata "$dir/monitor" --pgport "$mport" \
    --hostname 127.0.0.1 --no-ssl --skip-pg-hba >"$dir/monitor.create.log" 2>&1 \
    || { cat "$dir/monitor.create.log" >&2; false; }
  # Health checks every second; a node is failed over after 2 s without
  # an answer (see the top of this file for why not less).
  cat >>"$dir/monitor/postgresql.conf" <<'CONF'
pgautofailover.health_check_period = 1000
pgautofailover.health_check_timeout = 1000
pgautofailover.health_check_max_retries = 1
pgautofailover.health_check_retry_delay = 500
pgautofailover.node_considered_unhealthy_timeout = 2000
pgautofailover.primary_demote_timeout = 2000
pgautofailover.startup_grace_period = 1000
CONF
  autoctl "$dir" config set --pgdata "$dir/monitor" postgresql.listen_addresses 127.0.0.1 >/dev/null
  run_keeper "$dir" monitor
  for _ in $(seq 1 300); do
    sql "$dir" 127.0.0.1 "$mport" pg_auto_failover -c "SELECT 1" >/dev/null 2>&1 && break
    sleep 0.05
  done
  sql "$dir" 127.0.0.1 "$mport" pg_auto_failover -c "ALTER USER autoctl_node PASSWORD '$password'" >/dev/null
  monitor_uri="postgres://autoctl_node@127.0.0.1:$mport/pg_auto_failover?sslmode=disable"

  # The first node: an instance of the template, registered as the primary.
  create_node "$dir" 1 "$monitor_uri"
  run_keeper "$dir" srv1
  read -r host port <"$dir/srv1.addr"
  for _ in $(seq 1 300); do
    [ "$(sql "$dir" "$host" "$port" postgres -c "SELECT NOT pg_is_in_recovery()" 2>/dev/null)" = t ] && break
    sleep 0.05
  done
  # The roles pg_autoctl made: the standbys' and the monitor's health checks.
  sql "$dir" "$host" "$port" postgres \
    -c "ALTER USER pgautofailover_replicator PASSWORD '$password'" \
    -c "ALTER USER pgautofailover_monitor PASSWORD '$password'" >/dev/null

  # The standbys, all at once. pg_basebackup waits for a checkpoint, which
  # the server spreads over minutes unless asked: ask for one until both
  # copies are made (over 30 s without).
  local pids=() checkpoints
  for i in $(seq 2 "$nodes"); do
    create_node "$dir" "$i" "$monitor_uri" &
    pids+=($!)
  done
  ( while :; do sql "$dir" "$host" "$port" postgres -c CHECKPOINT >/dev/null 2>&1 || true; sleep 0.2; done ) &
  checkpoints=$!
  local failed=0
  for i in "${pids[@]}"; do
    wait "$i" || failed=1
  done
  kill "$checkpoints" 2>/dev/null || true
  wait "$checkpoints" 2>/dev/null || true
  [ "$failed" = 0 ] || false
  for i in $(seq 2 "$nodes"); do
    run_keeper "$dir" "srv$i"
  done

  # Ready when the monitor holds one primary and its secondaries, and again
  # once a commit waits for one of them.
  for i in $(seq 1 "$nodes"); do
    read -r host port <"$dir/srv$i.addr"
    echo "server=$host $port 0 $dir/srv$i" >"$dir/srv$i.line"
  done
  write_run_file "$file" "$dir" "$watchdog" "$nodes" "monitor=127.0.0.1 $mport" "primary=1"
  cmd_primary "$file" 60 >/dev/null
  # What `pg_autoctl set formation number-sync-standbys 1` does (its own
  # argument parsing refuses the number in this version).
  sql "$dir" 127.0.0.1 "$mport" pg_auto_failover \
    -c "SELECT pgautofailover.set_formation_number_sync_standbys('default', 1)" >/dev/null
  cmd_primary "$file" 60 >/dev/null
  trap - ERR INT TERM
  grep '^server=' "$file"
}

# Registers node `i` with the monitor: the first from an instance of the
# template, the others as its standbys (pg_autoctl copies the primary).
create_node() {
  local dir=$1 i=$2 monitor_uri=$3 host="127.0.0.$2" port
  port=$(free_port "$host")
  [ "$i" -eq 1 ] && cp -a "$dir/template" "$dir/srv$i"
  autoctl "$dir" create postgres --pgctl "$pgbin/pg_ctl" --pgdata "$dir/srv$i" --pgport "$port" \
    --listen "$host" --hostname "$host" --name "s$i" --username rvx_test --dbname postgres \
    --monitor "$monitor_uri" --skip-pg-hba --no-ssl \
    --candidate-priority 50 --replication-quorum true >"$dir/srv$i.create.log" 2>&1 \
    || { cat "$dir/srv$i.create.log" >&2; false; }
  autoctl "$dir" config set --pgdata "$dir/srv$i" replication.password "$password" >/dev/null
  echo "$host $port" >"$dir/srv$i.addr"
}

case "${1:-}" in
  start) [ $# -ge 2 ] || die "usage: start FILE [COUNT [WATCH_PID]]"; cmd_start "$2" "${3:-3}" "${4:-$PPID}" ;;
  kill) [ $# -eq 3 ] || die "usage: kill FILE N"; cmd_kill "$2" "$3" ;;
  rejoin) [ $# -eq 3 ] || die "usage: rejoin FILE N"; cmd_rejoin "$2" "$3" ;;
  primary) [ $# -ge 2 ] || die "usage: primary FILE [WAIT_SECONDS]"; cmd_primary "$2" "${3:-30}" ;;
  stop) [ $# -eq 2 ] || die "usage: stop FILE"; cmd_stop "$2" ;;
  watch) cmd_watch "$2" "$3" ;;
  autoctl) shift; autoctl "$@" ;;
  *) die "usage: pg-autofailover.sh start FILE [COUNT [WATCH_PID]] | kill FILE N | rejoin FILE N | primary FILE [WAIT] | stop FILE" ;;
esac
