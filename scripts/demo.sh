#!/usr/bin/env bash
# Starts the console from a build folder.
set -euo pipefail
build=${1:-build/release}
exec "$build/host/veltrateam" "${@:2}"
