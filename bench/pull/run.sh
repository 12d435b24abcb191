#!/usr/bin/env bash
# Full pull of 50,000 products and 20,000 parties from the stand-in server into headless Chromium's
# IndexedDB against the bulk-write floor. ROUNDS (3), PRODUCTS and PARTIES change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec npx tsx bench/pull/run.ts
