#!/usr/bin/env bash
# A shift's local figures over 20,000 sales, 2,000 money documents and 500 cash movements in headless
# Chromium's IndexedDB, beside one index read of the shift's sales. SALES, DOCS, MOVES, CURRENT and
# RUNS change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/shift/run.mjs
