#!/usr/bin/env bash
# Starts the stand-in back-office server with the demo shop, then opens the register.
set -euo pipefail
cd "$(dirname "$0")/.."

# The demo shop (its devices, tokens and documents) is kept from one run to the next in
# STAND_IN_STATE, so a register enrolled yesterday is still enrolled today. FRESH=1 (make run-fresh)
# starts afresh: a new demo shop, and the register's local data removed so it starts at enrolment.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
state="${STAND_IN_STATE:-$data_home/sormelin-stand-in/demo-shop.json}"
host=./build/host/main/sormelin-register
# The register holds its single-instance lock while it runs.
register_lock="${XDG_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}/example.zimbrel.SormelinPos.lock"
register_running() { [ -e "$register_lock" ] && ! flock -n "$register_lock" true; }
# A fresh start is refused while the register runs: its data is not pulled from under it.
# `tools/run.sh --fresh-check` asks only that, so that make refuses before it builds anything.
refuse_fresh_while_running() {
  if register_running; then
    echo "The register is running: close it, then start afresh again." >&2
    return 1
  fi
}
if [ "${1:-}" = --fresh-check ]; then
  refuse_fresh_while_running || exit 1
  exit 0
fi
if [ "${FRESH:-0}" = 1 ]; then
  refuse_fresh_while_running || exit 1
  register_data=("$data_home/sormelin-pos" "${XDG_CACHE_HOME:-$HOME/.cache}/sormelin-pos")
  echo "Starting afresh: removing the demo shop ($state) and the register's local data (${register_data[*]})."
  rm -rf -- "$state" "${register_data[@]}"
fi

# A register that runs already has its stand-in server: this launch only brings its window forward.
if register_running && [ -x "$host" ]; then
  echo "The register is running already: bringing it to the front."
  exec "$host"
fi

# Stand-in server first (STAND_IN_PORT, default 8787, a free port when that one is taken;
# STAND_IN_HTTPS=1 for HTTPS with a self-signed certificate). It runs as this script's coprocess,
# whose standard input is a pipe that only this script holds: the server stops when that pipe
# closes, so it ends with this script however the script ends, a SIGKILL included. An ordinary end
# stops it at once.
stand_in_log="$(mktemp)"
stand_in_pid=""
stop_stand_in() {
  if [ -n "$stand_in_pid" ]; then kill "$stand_in_pid" 2>/dev/null || true; wait "$stand_in_pid" 2>/dev/null || true; fi
  rm -f "$stand_in_log"
}
trap stop_stand_in EXIT
trap "exit 130" INT TERM
start_stand_in() {
  local args=(--port "$1" --state "$state" --end-with-stdin)
  [ "${STAND_IN_HTTPS:-0}" = 1 ] && args+=(--https)
  coproc STAND_IN { exec node --import tsx tools/stand-in/main.ts "${args[@]}" >"$stand_in_log" 2>&1; }
  stand_in_pid=$STAND_IN_PID
  for _ in $(seq 100); do
    grep -q '^Admin:' "$stand_in_log" && return 0
    kill -0 "$stand_in_pid" 2>/dev/null || { wait "$stand_in_pid" 2>/dev/null || true; stand_in_pid=""; return 1; }
    sleep 0.1
  done
  return 1
}
if ! start_stand_in "${STAND_IN_PORT:-8787}"; then
  # Only a taken port is worth a second try; a shop file another stand-in holds is not.
  grep -q EADDRINUSE "$stand_in_log" || { cat "$stand_in_log" >&2; exit 1; }
  echo "Port ${STAND_IN_PORT:-8787} is not free; starting the stand-in server on a free port." >&2
  start_stand_in 0 || { cat "$stand_in_log" >&2; exit 1; }
fi
cat "$stand_in_log"

if [ -x "$host" ]; then
  "$host"
else
  echo "The register ($host) is not built; the stand-in server runs until Ctrl-C."
  wait "$stand_in_pid"
fi
