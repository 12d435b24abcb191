#!/usr/bin/env bash
# The sales list over 20,000 sales in headless Chromium's IndexedDB: the route opened until its first
# rows are laid out beside a bare read of the newest rows, and until every sale is read beside a bare
# read of all; and keystrokes in its search box. SALES and OPENS change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/history/run.mjs
