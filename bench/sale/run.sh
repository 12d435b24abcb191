#!/usr/bin/env bash
# Median and 99th percentile save time per sale: COUNT (default 1000) sales of 10 lines finalized
# one after another through the sale builder into headless Chromium's real IndexedDB.
# The real sync engine recounts the outbox after every sale (the device is not enrolled, so nothing
# is sent); FAKE_SYNC=1 leaves the engine out to show the save alone. BENCH_PROFILE_ROOT moves the
# browser profile (e.g. to /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/sale/run.mjs
