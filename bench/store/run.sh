#!/usr/bin/env bash
# Store write and read figures in headless Chromium's real IndexedDB. ROUNDS (default 3) and COUNT
# (default 50000) change the run; BENCH_PROFILE_ROOT moves the browser profile (e.g. to /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/store/run.mjs
