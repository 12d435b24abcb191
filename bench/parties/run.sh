#!/usr/bin/env bash
# The parties page over 50,000 parties in headless Chromium's IndexedDB: the route opened until its
# first rows are laid out beside a bare read of every party, and keystrokes in its search box until
# the list is laid out beside the search alone on the ready index. COUNT, OPENS and PASSES change
# the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/parties/run.mjs
