#!/usr/bin/env bash
# Median and 99th percentile time from submit to notice: COUNT (default 300) cash sales of 10 lines
# through the sale page's submission, printed beside the builder's own save time of the same carts
# measured in the same run. BENCH_PROFILE_ROOT moves the browser profile (e.g. to /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/submit/run.mjs
