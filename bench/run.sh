#!/bin/sh
# Quillmoor's benchmark in one command: builds the program and the engine-floor program,
# installs the programs it compares with when they are missing (as root, from Debian), runs
# every measurement and prints the table. Arguments go to bench.py (see bench/README.md).
#
#   bench/run.sh [--json results.json] [--runs 5] ...
#
# QUILLMOOR_BENCH_BUILD: build directory (default: build-bench at the top of the repository).
set -eu

bench_dir=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench_dir")
build=${QUILLMOOR_BENCH_BUILD:-$repo/build-bench}

# The programs compared with ours, from Debian: Chromium; GNOME Web and the WebKitGTK view
# (Debian's python3 with its GObject bindings), and a session bus, without which GNOME Web
# does not start. Installed when missing (as root); a program that is still missing
# leaves its column empty.
missing=
command -v chromium >/dev/null 2>&1 || missing="$missing chromium"
command -v epiphany >/dev/null 2>&1 || missing="$missing epiphany-browser"
command -v dbus-daemon >/dev/null 2>&1 || missing="$missing dbus-daemon"
/usr/bin/python3 -c "import gi; gi.require_version('WebKit2', '4.1')" >/dev/null 2>&1 \
    || missing="$missing python3-gi gir1.2-webkit2-4.1"
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing$missing (Debian packages) for the comparison" >&2
        # shellcheck disable=SC2086  # one word a package
        DEBIAN_FRONTEND=noninteractive apt-get install -y $missing >&2 \
            || { apt-get update >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing >&2; } \
            || echo "could not install$missing: their columns stay empty" >&2
    else
        echo "not installed and this is not root:$missing; their columns stay empty" >&2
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
