#!/usr/bin/env bash
# Configures and builds Quillmoor (and its tests) into build/. Extra arguments go to CMake's
# configure step, e.g. -DMainSiteHost=portal.example.com
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUILLMOOR_BUILD_DIR:-$root/build}

cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
