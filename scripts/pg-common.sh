# What the throwaway PostgreSQL scripts share (pg-servers.sh, pg-cluster.sh):
# the server programs, running them as the postgres user when root, free
# ports, stopping a server and everything it left, the run's file and its
# watchdog. Sourced; the sourcing script defines die().

pgbin="${RVX_PG_BIN:-/usr/lib/postgresql/15/bin}"

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

# A port nobody listens on, below the kernel's range for outgoing
# connections (a test's own client socket there would make the bind fail).
free_port() {
  local host=$1 port
  for _ in $(seq 1 50); do
    port=$(( 20000 + RANDOM % 12000 ))
    listening "$host" "$port" || { echo "$port"; return 0; }
  done
  die "no free port on $host"
}

# Stops one server (running or killed) and frees what it held.
stop_server() {
  local data=$1 pid="" shmid=""
  if [ -f "$data/postmaster.pid" ]; then
    pid=$(sed -n 1p "$data/postmaster.pid")
    shmid=$(sed -n 7p "$data/postmaster.pid" | awk '{print $2}')
  fi
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -CONT "$pid" 2>/dev/null || true  # a test may have frozen it
    as_server_user "$pgbin/pg_ctl" stop -D "$data" -m immediate -w -t 10 >/dev/null 2>&1 \
      || kill -KILL "$pid" 2>/dev/null || true
  fi
  # Backends of a killed postmaster live on briefly; they all work in the
  # data folder, which is how they are found.
  local p
  for p in $(find /proc -mindepth 2 -maxdepth 2 -name cwd -lname "$data" 2>/dev/null); do
    p=${p#/proc/}
    kill -KILL "${p%/cwd}" 2>/dev/null || true
  done
  if [ -n "$shmid" ] && [ "$shmid" != 0 ]; then
    ipcrm -m "$shmid" 2>/dev/null || true
  fi
}

stop_dir() {
  local dir=$1 data
  [ -d "$dir" ] || return 0
  for data in "$dir"/srv*; do
    [ -d "$data" ] && stop_server "$data"
  done
  rm -rf "$dir"
}

field() { sed -n "s/^$1=//p" "$2" | head -n 1; }

# Stops everything of a run in DIR; a script whose run holds more than
# servers (a manager's processes) defines its own after sourcing this file.
stop_run() { stop_dir "$1"; }

cmd_stop() {
  local file=$1 dir watchdog
  [ -f "$file" ] || return 0
  dir=$(field dir "$file")
  watchdog=$(field watchdog "$file")
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null || true
  [ -n "$dir" ] && stop_run "$dir"
  rm -f "$file"
}

cmd_watch() {
  local dir=$1 pid=$2
  while kill -0 "$pid" 2>/dev/null && [ -d "$dir" ]; do
    sleep 1
  done
  stop_run "$dir"
}

# The run's template: one initdb in DIR/template with the superuser rvx_test
# and the settings every throwaway server has (a script adds its own after
# them). Sets `password` to the superuser's password.
init_template() {
  local dir=$1
  password=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (umask 077; printf '%s\n' "$password" >"$dir/pw")
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/pw"
  as_server_user "$pgbin/initdb" -D "$dir/template" -U rvx_test --pwfile="$dir/pw" \
    --auth=scram-sha-256 -E UTF8 --locale=C --no-sync --no-instructions >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; false; }
  rm -f "$dir/pw"
  cat >>"$dir/template/postgresql.conf" <<'CONF'
fsync = off
full_page_writes = off
dynamic_shared_memory_type = mmap
unix_socket_directories = ''
shared_buffers = 16MB
max_connections = 200
CONF
  echo "host all all 127.0.0.0/8 scram-sha-256" >"$dir/template/pg_hba.conf"
}

# Writes the run's FILE, readable by the caller only: the folder, the
# superuser, the watchdog, any further KEY=VALUE lines given, then one line
# a server.
write_run_file() {
  local file=$1 dir=$2 watchdog=$3 count=$4 i
  shift 4
  {
    echo "dir=$dir"
    echo "user=rvx_test"
    echo "password=$password"
    echo "watchdog=$watchdog"
    for i in "$@"; do echo "$i"; done
    for i in $(seq 1 "$count"); do cat "$dir/srv$i.line"; done
  } >"$file.tmp"
  chmod 600 "$file.tmp"
  mv "$file.tmp" "$file"
}
