#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmoor.
#   scripts/run.sh            against the real portal
#   scripts/run.sh --demo     against the demo portal on this machine (no network needed)
# Without a display it runs on a virtual one and saves a screenshot (--screenshot FILE).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-deps.sh"
# Warnings are reported, not fatal: a new compiler must not keep a user from the program.
"$root/scripts/build.sh" -DQUILLMOOR_WARNINGS_AS_ERRORS=OFF
exec python3 "$root/scripts/launch.py" --binary "${QUILLMOOR_BUILD_DIR:-$root/build}/bin/quillmoor" "$@"
