#!/usr/bin/env bash
# Prints the time of one totals recompute for a 300-line cart and its ratio to the floor.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec npx tsx bench/totals/bench.ts
