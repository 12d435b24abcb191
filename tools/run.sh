#!/usr/bin/env bash
# Starts the stand-in back-office server with the demo shop, then opens the register.
set -euo pipefail
cd "$(dirname "$0")/.."
exec ./build/host/main/sormelin-register
