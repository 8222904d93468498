#!/usr/bin/env bash
# Installs the interop check's npm packages (exactly those of package-lock.json) into
# tests/interop/node_modules, unless they are there already.
set -euo pipefail
cd "$(dirname "$0")"
if [ -d node_modules/@microsoft/signalr ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
