#!/usr/bin/env bash
# Runs the browser tests (tests/browser/*.test.ts) with Node's test runner against headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
shopt -s nullglob
files=(tests/browser/*.test.ts)
if [ ${#files[@]} -eq 0 ]; then echo "no browser tests"; exit 0; fi
exec npx tsx --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination=test-results/browser.xml "${files[@]}"
