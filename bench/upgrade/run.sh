#!/usr/bin/env bash
# The store's upgrade from version 6 with 50,000 items, against a bare rewrite of the same records
# in one transaction. ROUNDS (default 3) and COUNT (default 50000) change the run; BENCH_PROFILE_ROOT
# moves the browser profile (e.g. to /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/upgrade/run.mjs
