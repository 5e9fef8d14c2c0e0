#!/usr/bin/env bash
# Usage: scripts/jack-server.sh start|stop
# Starts a JACK server on the dummy backend (no sound card needed: 48000 Hz, 512-frame periods)
# and stops it again by its process id. When a server already runs, start uses it and stop
# leaves it running.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
pidfile="${KLANGORN_BUILD_DIR:-$top/build}/jackd.pid"
export JACK_NO_START_SERVER=1

server_running() { jack_lsp >/dev/null 2>&1; }

case "${1:-}" in
  start)
    if server_running; then
      echo "jack-server: a JACK server is already running; using it"
      rm -f "$pidfile"
      exit 0
    fi
    mkdir -p "$(dirname "$pidfile")"
    jackd -d dummy -r 48000 -p 512 >"$(dirname "$pidfile")/jackd.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 50); do
      if server_running; then echo "jack-server: started (pid $(cat "$pidfile"))"; exit 0; fi
      if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
      sleep 0.1
    done
    echo "jack-server: jackd did not start; see $(dirname "$pidfile")/jackd.log" >&2
    cat "$(dirname "$pidfile")/jackd.log" >&2 || true
    exit 1
    ;;
  stop)
    if [ -f "$pidfile" ]; then
      pid=$(cat "$pidfile")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      rm -f "$pidfile"
      echo "jack-server: stopped (pid $pid)"
    fi
    ;;
  *)
    echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
