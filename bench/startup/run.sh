#!/usr/bin/env bash
# Start-up time: process start to the start page's first load, beside a minimal WebKitGTK window
# loading a one-line page (the floor on this machine), in pairs. Runs under its own Xvfb and session
# bus; RUNS pairs (15), RUN_TIMEOUT_MS for one run (60 s).
set -euo pipefail
cd "$(dirname "$0")/../.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" bench/startup/floor.c $(pkg-config --cflags --libs webkit2gtk-4.1)
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  node bench/startup/measure.mjs "$PWD/build/host/main/sormelin-register" "$work/floor" "${RUNS:-15}" 2> >(grep -v dbus-daemon >&2)
