#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, GUI and end-to-end).
# Extra arguments go to ctest, e.g. scripts/test.sh -L unit   or   scripts/test.sh -R tray
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLMOOR_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
# A compiler warning stops the run: the build must stay free of them.
"$root/scripts/build.sh" -DQUILLMOOR_WARNINGS_AS_ERRORS=ON

cd "$build"
# Each GUI and end-to-end test brings up its own virtual desktop and demo portal, so two
# can run side by side; the web engine is heavy, so not more. A test that fails is run once
# more: on a loaded machine a whole desktop can miss a wait, and a fault that fails twice in a
# row still fails the run (the first failure's output stays in the log to be looked at).
ctest --output-on-failure --no-tests=error -j 2 --repeat until-pass:2 "$@"
