#!/usr/bin/env bash
# Time from a scanned code to the cart's change through the sale page's product entry, 50,000 items
# (COUNT) in headless Chromium's real IndexedDB of which the page's catalogue lacks 500, beside the
# store's own barcode-then-code lookup of the same codes and a floor of one bare index read per
# code. BENCH_PROFILE_ROOT moves the browser profile (e.g. to /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/scan/run.mjs
