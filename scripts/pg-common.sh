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

cmd_stop() {
  local file=$1 dir watchdog
  [ -f "$file" ] || return 0
  dir=$(field dir "$file")
  watchdog=$(field watchdog "$file")
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null || true
  [ -n "$dir" ] && stop_dir "$dir"
  rm -f "$file"
}

cmd_watch() {
  local dir=$1 pid=$2
  while kill -0 "$pid" 2>/dev/null && [ -d "$dir" ]; do
    sleep 1
  done
  stop_dir "$dir"
}
