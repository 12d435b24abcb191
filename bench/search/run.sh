#!/usr/bin/env bash
# Search index build and ranked search over 50,000 catalogue items in headless Chromium, beside a
# plain scan of the same names. COUNT (50000), BUILDS (5) and REPEATS (40) change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/search/run.mjs
