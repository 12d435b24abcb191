#!/usr/bin/env bash
# Median and 99th percentile save time per sale: COUNT (default 1000) sales of 10 lines finalized
# one after another through the sale builder into headless Chromium's real IndexedDB.
# BENCH_PROFILE_ROOT moves the browser profile (e.g. to /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/sale/run.mjs
