#!/usr/bin/env bash
# Starts the stand-in back-office server with the demo shop, then opens the register.
set -euo pipefail
cd "$(dirname "$0")/.."

# Stand-in server first (STAND_IN_PORT, default 8787, a free port when that one is taken;
# STAND_IN_HTTPS=1 for HTTPS with a self-signed certificate); it is stopped when this script ends.
stand_in_log="$(mktemp)"
stand_in_pid=""
stop_stand_in() {
  if [ -n "$stand_in_pid" ]; then kill "$stand_in_pid" 2>/dev/null || true; wait "$stand_in_pid" 2>/dev/null || true; fi
  rm -f "$stand_in_log"
}
trap stop_stand_in EXIT
trap "exit 130" INT TERM
start_stand_in() {
  local args=(--port "$1")
  [ "${STAND_IN_HTTPS:-0}" = 1 ] && args+=(--https)
  node node_modules/tsx/dist/cli.mjs tools/stand-in/main.ts "${args[@]}" >"$stand_in_log" 2>&1 &
  stand_in_pid=$!
  for _ in $(seq 100); do
    grep -q '^Admin:' "$stand_in_log" && return 0
    kill -0 "$stand_in_pid" 2>/dev/null || { wait "$stand_in_pid" 2>/dev/null || true; stand_in_pid=""; return 1; }
    sleep 0.1
  done
  return 1
}
if ! start_stand_in "${STAND_IN_PORT:-8787}"; then
  cat "$stand_in_log" >&2
  echo "Port ${STAND_IN_PORT:-8787} is not free; starting the stand-in server on a free port." >&2
  start_stand_in 0 || { cat "$stand_in_log" >&2; exit 1; }
fi
cat "$stand_in_log"

host=./build/host/main/sormelin-register
if [ -x "$host" ]; then
  "$host"
else
  echo "The register ($host) is not built; the stand-in server runs until Ctrl-C."
  wait "$stand_in_pid"
fi
