#!/usr/bin/env bash
# CTest entry of the hub interoperability check. Skips (exit 77) only when Node.js is missing;
# a failing npm install fails the check.
set -euo pipefail
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "SKIP: Node.js (node and npm) is not installed"
  exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/install.sh"
exec node "$here/hub_interop.mjs" "$1"
