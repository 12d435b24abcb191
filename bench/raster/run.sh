#!/usr/bin/env bash
# A 30-line receipt turned into ESC/POS raster bytes in headless Chromium: the first conversion,
# then the median and 95th percentile of ROUNDS (default 20) against the pixel stage alone.
# LINES changes the receipt's length.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/raster/run.mjs
