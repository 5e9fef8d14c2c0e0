#!/usr/bin/env bash
# Usage: scripts/jack-server.sh start
#        scripts/jack-server.sh stop [NAME]
# start runs a JACK server on the dummy backend (no sound card needed: 48000 Hz, 512-frame
# periods) under a server name of its own, klangorn-<pid>-<random>, and prints that name on
# standard output: the caller exports it as JACK_DEFAULT_SERVER, so its tests and the program
# under test reach this server alone, never the user's own ("default") or another run's.
# stop ends the server of that name (default: $JACK_DEFAULT_SERVER) by its process id, and only
# when this script started it; any other server is left alone.
# Its process id and log are kept as jackd-NAME.pid and jackd-NAME.log in ${KLANGORN_BUILD_DIR:-build}.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder="${KLANGORN_BUILD_DIR:-$top/build}"
export JACK_NO_START_SERVER=1

server_running() { JACK_DEFAULT_SERVER="$1" jack_lsp >/dev/null 2>&1; }

# True when the process is the jackd this script started under that name (a process id can be reused).
is_our_server() {
  local pid=$1 name=$2
  [[ -r /proc/$pid/cmdline ]] && tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qx -- "$name"
}

case "${1:-}" in
  start)
    name="klangorn-$$-$RANDOM"
    while server_running "$name"; do name="klangorn-$$-$RANDOM"; done
    mkdir -p "$folder"
    pidfile="$folder/jackd-$name.pid" log="$folder/jackd-$name.log"
    jackd -n "$name" -d dummy -r 48000 -p 512 >"$log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
      if server_running "$name"; then
        echo "jack-server: started $name (pid $(cat "$pidfile"))" >&2
        echo "$name"
        exit 0
      fi
      if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
      sleep 0.1
    done
    echo "jack-server: jackd did not start; see $log" >&2
    cat "$log" >&2 || true
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
    exit 1
    ;;
  stop)
    name="${2:-${JACK_DEFAULT_SERVER:-}}"
    pidfile="$folder/jackd-$name.pid"
    if [[ -n "$name" && -f "$pidfile" ]]; then
      pid=$(cat "$pidfile")
      if is_our_server "$pid" "$name"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        echo "jack-server: stopped $name (pid $pid)" >&2
      fi
      rm -f "$pidfile"
    fi
    ;;
  *)
    echo "usage: $0 start | stop [NAME]" >&2; exit 2 ;;
esac
