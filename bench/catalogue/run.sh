#!/usr/bin/env bash
# The catalogue page over 10,000 products in headless Chromium's IndexedDB: keystrokes in its search
# box until the list is laid out, beside the search alone on the ready index. COUNT and PASSES change
# the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/catalogue/run.mjs
