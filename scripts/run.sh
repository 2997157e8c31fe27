#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmoor.
#   scripts/run.sh            against the real portal
#   scripts/run.sh --demo     against the demo portal on this machine (no network needed)
# Without a display it runs on a virtual one and saves a screenshot (--screenshot FILE).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec python3 "$root/scripts/launch.py" --binary "${QUILLMOOR_BUILD_DIR:-$root/build}/bin/quillmoor" "$@"
