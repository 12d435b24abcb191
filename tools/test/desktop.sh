#!/usr/bin/env bash
# Runs the desktop tests (tests/desktop/*.test.ts): the real host under Xvfb, driven through WebKitWebDriver.
set -euo pipefail
cd "$(dirname "$0")/../.."
shopt -s nullglob
files=(tests/desktop/*.test.ts)
if [ ${#files[@]} -eq 0 ]; then echo "no desktop tests"; exit 0; fi
exec npx tsx --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination=test-results/desktop.xml "${files[@]}"
