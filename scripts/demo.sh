#!/usr/bin/env bash
# Starts the stand-in service with the demo fleet on a free loopback port, then the console
# pointed at it. The service stops when the console exits.
set -euo pipefail
build=${1:-build/release}
shift || true

log=$(mktemp -t veltrateam-sim.XXXXXX.log)
coproc SIM { exec "$build/sim/veltrateam-sim" --port 0 --seed demo 2>"$log"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT

read -r first <&"${SIM[0]}"
url=${first#listening on }
if [[ "$url" != http* ]]; then
  echo "the stand-in service did not start: $first" >&2
  cat "$log" >&2
  exit 1
fi

echo "Stand-in service: $url (log: $log)"
echo
# The service prints its demo accounts after the first line; show them without blocking.
while IFS= read -r -t 1 line <&"${SIM[0]}"; do
  echo "$line"
done
echo

# The demo's program lives in a build folder: it does not become the user's handler of
# veltrateam: links unless asked (VELTRATEAM_NO_SCHEME_REGISTRATION=0).
export VELTRATEAM_NO_SCHEME_REGISTRATION=${VELTRATEAM_NO_SCHEME_REGISTRATION:-1}
VELTRATEAM_SERVICE_URL="$url" "$build/host/veltrateam" --service "$url" "$@"
