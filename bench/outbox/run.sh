#!/usr/bin/env bash
# One push of 50 pending rows and its recount beside 100,000 sent rows, against the same push on a
# device with no history. ROUNDS (default 5) and SENT (default 100000) change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/outbox/run.mjs
