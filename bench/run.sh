#!/bin/sh
# Quillmoor's benchmark in one command: builds the program and the engine-floor program,
# installs the system's Chromium when it is missing (as root, from Debian), runs every
# measurement and prints the table. Arguments go to bench.py (see bench/README.md).
#
#   bench/run.sh [--json results.json] [--runs 5] ...
#
# QUILLMOOR_BENCH_BUILD: build directory (default: build-bench at the top of the repository).
set -eu

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench_dir")
build=${QUILLMOOR_BENCH_BUILD:-$repo/build-bench}

if ! command -v chromium >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing chromium (Debian package) for the comparison" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y chromium >&2 \
            || { apt-get update >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y chromium >&2; } \
            || echo "chromium could not be installed: its column stays empty" >&2
    else
        echo "chromium is not installed and this is not root: its column stays empty" >&2
    fi
fi

# Figures of an optimised program: the build type the package is made with.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2
fi
cmake --build "$build" --target quillmoor >&2

if [ ! -f "$build/floor/CMakeCache.txt" ]; then
    cmake -S "$bench_dir/floor" -B "$build/floor" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build/floor" >&2

exec python3 "$bench_dir/bench.py" --quillmoor "$build/bin/quillmoor" --floor "$build/floor/engine-floor" "$@"
