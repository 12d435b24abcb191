#!/usr/bin/env bash
# A party's balance over 20,000 sales and 2,000 money documents in headless Chromium's IndexedDB,
# beside one bare index read of the party's documents. SALES, DOCS and PARTIES change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/mande/run.mjs
