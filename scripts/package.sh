#!/usr/bin/env bash
# Makes Quillmoor's Debian package for an architecture, and on request proves it there.
#
#   scripts/package.sh --arch amd64            the package of this machine's build (build/)
#   scripts/package.sh --arch amd64 --check    ... then the package tests (lintian, install)
#   scripts/package.sh --arch arm64            cross-built in a Debian 12 chroot, packaged and
#                                              checked (lintian, AppStream, desktop entry)
#   scripts/package.sh --arch arm64 --check    ... then installed with apt into a fresh arm64
#                                              Debian 12 and run there under qemu-user: the
#                                              program on a scripted desktop against the demo
#                                              portal, and the unit tests
#   scripts/package.sh --arch arm64 --dry-run  prints the plan (the chroot recipe) and stops
#
# Options: --cache DIR (the chroots, default /var/cache/quillmoor-arm64), --mirror URL (Debian
# archive, default http://deb.debian.org/debian), --full-speed (run at normal priority instead
# of nice 19 / idle I/O). Arguments after -- go to CMake's configure step (-DNAME=VALUE only).
#
# The arm64 road, and why: a cross build in an amd64 Debian 12 chroot that has arm64 as a
# foreign architecture (Debian's cross compilers, the arm64 Qt 6.4 libraries beside the amd64
# Qt that supplies moc, rcc and the other tools) compiles at native speed; the same build under
# qemu-user takes about six times as long. The program and the unit tests then run under
# qemu-user in a second, pure arm64 chroot made with debootstrap, into which only apt installs.
# Nothing of this machine's own package set changes but qemu-user-static, binfmt-support and
# debootstrap: no foreign architecture is added to its dpkg. Both chroots are made once, kept
# under --cache and brought up to date by later runs; the arm64 one stays pristine, each check
# works on a fresh overlay of it. Needs root (debootstrap, chroot, mount).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'
}

refuse() {
  echo "package.sh: $*" >&2
  echo "usage: scripts/package.sh --arch amd64|arm64 [--check] [--dry-run] [--cache DIR] [--mirror URL] [--full-speed] [-- -DNAME=VALUE...]" >&2
  exit 2
}

arch="" check=0 dry_run=0 full_speed=0
cache=/var/cache/quillmoor-arm64
mirror=http://deb.debian.org/debian
security_mirror=http://deb.debian.org/debian-security
suite=bookworm
cmake_args=()
while (($#)); do
  case "$1" in
    --arch) (($# >= 2)) || refuse "--arch needs a value"; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    --check) check=1; shift ;;
    --dry-run) dry_run=1; shift ;;
    --full-speed) full_speed=1; shift ;;
    --cache) (($# >= 2)) || refuse "--cache needs a directory"; cache=$2; shift 2 ;;
    --mirror) (($# >= 2)) || refuse "--mirror needs a URL"; mirror=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; cmake_args=("$@"); break ;;
    *) refuse "unknown argument: $1" ;;
  esac
done

case "$arch" in
  amd64|arm64) ;;
  "") refuse "--arch is required" ;;
  *) refuse "unsupported architecture '$arch' (amd64 or arm64; Debian 12 builds no loongarch64)" ;;
esac
# The mirror is written into apt's sources and handed to debootstrap: a plain http(s) address only.
[[ "$mirror" =~ ^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/-]*)?$ ]] || refuse "not a plain http(s) mirror URL: $mirror"
[[ "$cache" == /* && "$cache" != *..* && "$cache" =~ ^[A-Za-z0-9._/-]+$ ]] || refuse "--cache must be an absolute path without '..': $cache"
[[ "$cache/" != "$root/"* ]] || refuse "--cache must lie outside the repository: $cache"
for arg in "${cmake_args[@]}"; do
  [[ "$arg" =~ ^-D[A-Za-z_][A-Za-z0-9_]*(:[A-Z]+)?= ]] || refuse "only -DNAME=VALUE goes to CMake: $arg"
done

# --- the recipe -------------------------------------------------------------------------------
cross_root=$cache/cross-$suite-amd64
target_root=$cache/base-$suite-arm64
check_dir=$cache/check
apt_archives=$cache/apt-archives-arm64
ccache_dir=$cache/ccache
build_dir=${QUILLMOOR_ARM64_BUILD_DIR:-$root/build-arm64}
toolchain=cmake/toolchains/aarch64-linux-gnu.cmake

# The cross chroot's own (amd64) packages: the cross compilers, the build tools, Qt's host tools
# and their CMake files (the amd64 -dev packages carry Qt6*Tools), the font the picture renderer
# draws the captions with, and the package checks.
cross_native_packages=(
  crossbuild-essential-arm64 cmake ninja-build pkg-config dpkg-dev ccache file python3 fonts-wqy-zenhei
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-webengine-dev qt6-webengine-dev-tools
  lintian appstream desktop-file-utils
)
# What the program and its tests link against, for arm64 (Multi-Arch: same, so beside amd64's).
cross_arm64_packages=(
  libc6-dev qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-webengine-dev qt6-tools-dev
  libgl-dev libxkbcommon-dev libxcb1-dev libglib2.0-dev libfontconfig-dev libsm-dev libice-dev
  libcups2-dev qt6-pdf-dev qtkeychain-qt6-dev
)
# The fresh arm64 system gets the package and what apt resolves for it; then what the checks
# need: python3 for the desktop's xdg-open stand-in; for the unit tests Qt Test, the private
# session bus some start, and the desktop settings schemas one reads.
check_support_packages=(python3 libqt6test6 dbus-daemon gsettings-desktop-schemas)

say() { echo "package: $*"; }

plan() {
  say "architecture $arch, Debian 12 ($suite), mirror $mirror"
  if [[ $arch == amd64 ]]; then
    say "plan: scripts/install-deps.sh; scripts/build.sh; cmake --build $root/build --target package"
    ((check == 0)) || say "plan: ctest -L package in $root/build (lintian, AppStream, install and start)"
    return
  fi
  say "plan: host packages qemu-user-static binfmt-support debootstrap; binfmt_misc mounted, qemu-aarch64 enabled"
  say "plan: cross chroot $cross_root: debootstrap --arch=amd64 --variant=minbase $suite"
  say "plan:   dpkg --add-architecture arm64 inside the chroot only"
  say "plan:   apt-get install ${cross_native_packages[*]}"
  say "plan:   apt-get install ${cross_arm64_packages[*]/%/:arm64}"
  say "plan: arm64 chroot $target_root: debootstrap --arch=arm64 --variant=minbase $suite (kept pristine)"
  say "plan: build in $build_dir: cmake -DCMAKE_TOOLCHAIN_FILE=$toolchain (QT_HOST_PATH=/usr) ${cmake_args[*]}; ninja quillmoor and the unit tests"
  say "plan: package: cpack with DEB_HOST_ARCH=arm64, then the package checks (tst_debian_package.py PackageBuild: lintian, AppStream, desktop entry)"
  if ((check)); then
    say "plan: check: a fresh overlay of $target_root; apt install ./quillmoor_*_arm64.deb (dependencies from $mirror)"
    say "plan:   then ${check_support_packages[*]}; the program under Xvfb with tint2 against the demo portal (tst_emulated_package.py)"
    say "plan:   the unit tests built for arm64, each under qemu-user in that system; a screenshot in $build_dir/screenshots"
  fi
}

plan
((dry_run == 0)) || exit 0

# A long background job on a shared machine: leave the processors and the disk to the others.
if ((full_speed == 0)); then
  renice -n 19 -p $$ >/dev/null
  ionice -c3 -p $$ 2>/dev/null || true
fi

timed() {  # timed NAME COMMAND...: runs it and says how long it took; a failure ends the run
  local name=$1 started=$SECONDS
  shift
  say "step: $name"
  "$@"
  say "step: $name took $((SECONDS - started)) s"
}

if [[ $arch == amd64 ]]; then
  timed "install build dependencies" "$root/scripts/install-deps.sh"
  timed "build" "$root/scripts/build.sh" "${cmake_args[@]}"
  timed "package" cmake --build "${QUILLMOOR_BUILD_DIR:-$root/build}" --target package
  ls "${QUILLMOOR_BUILD_DIR:-$root/build}"/quillmoor_*_amd64.deb
  if ((check)); then
    timed "package tests" ctest --test-dir "${QUILLMOOR_BUILD_DIR:-$root/build}" -R '^debian_package_' --output-on-failure
  fi
  exit 0
fi

[[ $(id -u) -eq 0 ]] || refuse "the arm64 road needs root (debootstrap, chroot, mount)"
[[ $(dpkg --print-architecture) == amd64 ]] || refuse "the arm64 road runs on an amd64 Debian"

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock -n 9 || { say "waiting for another run that holds $cache/.lock"; flock 9; }

# --- mounts, undone in reverse order whatever happens ---------------------------------------
mounts=()
mount_at() {  # mount_at TARGET MOUNT-ARGS...
  local target=$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}
unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
  mounts=()
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

# A run that was killed outright leaves its mounts behind: the host's /tmp and the repository
# among them, which must never be deleted through. Undo them before anything is removed.
release_leftover_mounts() {
  local target
  findmnt -rn -o TARGET | awk -v c="$cache/" 'index($0, c) == 1' | sort -r | while read -r target; do
    umount "$target" 2>/dev/null || umount -l "$target"
  done
}
remove_tree() {  # remove_tree DIR: only with nothing mounted under it
  if findmnt -rn -o TARGET | awk -v d="$1" '$0 == d || index($0, d "/") == 1' | grep -q .; then
    echo "package.sh: something is still mounted under $1; not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$1"
}
release_leftover_mounts

# The system mounts a chroot needs for apt, compilers and the web engine.
mount_system() {  # mount_system ROOT
  mount_at "$1/proc" -t proc proc
  mount_at "$1/dev" --bind /dev
  mount_at "$1/dev/pts" -t devpts devpts -o newinstance,ptmxmode=0666
  mount_at "$1/dev/shm" -t tmpfs shm -o mode=1777
}

in_chroot() {  # in_chroot ROOT COMMAND...: a clean environment, never the caller's
  local chroot_root=$1
  shift
  chroot "$chroot_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

apt_in() {  # apt_in ROOT apt-get-ARGS...
  local chroot_root=$1
  shift
  in_chroot "$chroot_root" apt-get -o DPkg::Lock::Timeout=600 -o APT::Install-Recommends=false -y -q "$@"
}

# apt's sources: Debian 12 with its updates and security fixes, checked against Debian's keys.
write_sources() {  # write_sources ROOT
  rm -f "$1/etc/apt/sources.list"
  cat >"$1/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security_mirror
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  # No service of a package starts inside the chroot.
  printf '#!/bin/sh\nexit 101\n' >"$1/usr/sbin/policy-rc.d"
  chmod 755 "$1/usr/sbin/policy-rc.d"
}

bootstrap() {  # bootstrap ARCH ROOT: debootstrap once; a half-made root is made again
  local debian_arch=$1 chroot_root=$2
  [[ -f "$chroot_root/.quillmoor-bootstrapped" ]] && { say "reusing $chroot_root"; return; }
  remove_tree "$chroot_root"
  debootstrap --foreign --arch="$debian_arch" --variant=minbase "$suite" "$chroot_root" "$mirror"
  # A chroot that can be made again needs no fsync after every file: at idle I/O priority on a
  # busy disk, dpkg's syncs are most of its time.
  mkdir -p "$chroot_root/etc/dpkg/dpkg.cfg.d"
  echo force-unsafe-io >"$chroot_root/etc/dpkg/dpkg.cfg.d/quillmoor-unsafe-io"
  chroot "$chroot_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin /debootstrap/debootstrap --second-stage
  write_sources "$chroot_root"
  touch "$chroot_root/.quillmoor-bootstrapped"
}

host_tools() {
  local missing=()
  for package in qemu-user-static binfmt-support debootstrap; do
    [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true) == "install ok installed" ]] || missing+=("$package")
  done
  if ((${#missing[@]})); then
    apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
  fi
  mountpoint -q /proc/sys/fs/binfmt_misc || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  update-binfmts --enable qemu-aarch64 2>/dev/null || true
  grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64 ||
    { echo "package.sh: qemu-aarch64 is not enabled in binfmt_misc" >&2; exit 1; }
}

cross_chroot() {
  bootstrap amd64 "$cross_root"
  # The package lists are installed again only when the recipe changed.
  local recipe
  recipe=$(printf '%s\n' "$mirror" "${cross_native_packages[@]}" "${cross_arm64_packages[@]}" | sha256sum | cut -c1-16)
  if [[ $(cat "$cross_root/.quillmoor-recipe" 2>/dev/null) == "$recipe" ]]; then
    say "cross chroot is up to date"
    return
  fi
  write_sources "$cross_root"
  in_chroot "$cross_root" dpkg --add-architecture arm64
  mount_system "$cross_root"
  apt_in "$cross_root" update
  apt_in "$cross_root" upgrade
  apt_in "$cross_root" install "${cross_native_packages[@]}" "${cross_arm64_packages[@]/%/:arm64}"
  apt_in "$cross_root" clean
  unmount_all
  echo "$recipe" >"$cross_root/.quillmoor-recipe"
}

target_chroot() {
  bootstrap arm64 "$target_root"
  # The first arm64 program of the run: proof that the kernel hands it to qemu.
  [[ $(in_chroot "$target_root" dpkg --print-architecture) == arm64 ]]
  in_chroot "$target_root" uname -m
}

# The source read-only at /src, the build tree at /build, the compiler cache at /ccache.
mount_build() {
  mkdir -p "$build_dir" "$ccache_dir"
  mount_system "$cross_root"
  mount_at "$cross_root/src" --bind "$root"
  mount -o remount,bind,ro "$cross_root/src"
  mount_at "$cross_root/build" --bind "$build_dir"
  mount_at "$cross_root/ccache" --bind "$ccache_dir"
}

# CTest's list of the unit tests, as the cross chroot sees the build tree (/build); read from
# the host, ctest would find none of the test programs at their paths.
unit_test_list() {
  in_chroot "$cross_root" ctest --test-dir /build -L unit --show-only=json-v1 >"$build_dir/unit-tests.json"
}

# The build targets of the unit tests: those of the build's targets that a unit test is named
# after (before they are built, CTest names no program for any test).
unit_test_targets() {
  in_chroot "$cross_root" ninja -C /build -t targets all | sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p' | python3 -c '
import json, sys
names = {test["name"] for test in json.load(open(sys.argv[1]))["tests"]}
print("\n".join(sorted(names & set(sys.stdin.read().split()))))' "$build_dir/unit-tests.json"
}

build() {
  mount_build
  in_chroot "$cross_root" CCACHE_DIR=/ccache CCACHE_BASEDIR=/src \
    cmake -S /src -B /build -G Ninja -DCMAKE_TOOLCHAIN_FILE=/src/$toolchain \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQUILLMOOR_WARNINGS_AS_ERRORS=OFF "${cmake_args[@]}" >/dev/null
  local targets
  unit_test_list
  mapfile -t targets < <(unit_test_targets)
  in_chroot "$cross_root" CCACHE_DIR=/ccache CCACHE_BASEDIR=/src \
    cmake --build /build -j "$(nproc)" --target quillmoor "${targets[@]}"
  # Now that the programs exist, CTest names them with their paths.
  unit_test_list
  unmount_all
}

package() {
  mount_build
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
  in_chroot "$cross_root" DEB_HOST_ARCH=arm64 QUILLMOOR_PACKAGE_ARCH=arm64 QUILLMOOR_VERSION="$version" \
    QUILLMOOR_CPACK_CONFIG=/build/CPackConfig.cmake QUILLMOOR_PACKAGE_DIR=/build/package \
    python3 /src/tests/e2e/resources/tst_debian_package.py PackageBuild
  unmount_all
  deb=$(ls "$build_dir"/package/quillmoor_*_arm64.deb)
  say "made $deb"
}

# A fresh arm64 Debian: an overlay on the pristine chroot, its changes thrown away afterwards.
fresh_system() {
  unmount_all
  remove_tree "$check_dir"
  mkdir -p "$check_dir"/{changes,work,root} "$apt_archives/partial"
  check_root=$check_dir/root
  mount_at "$check_root" -t overlay overlay \
    -o "lowerdir=$target_root,upperdir=$check_dir/changes,workdir=$check_dir/work"
  mount_system "$check_root"
  # Downloaded packages are kept for the next run; the X sockets, the test desktop's bus and
  # the program's home are the host's /tmp; the tests' stand-ins sit at the repository's path.
  mount_at "$check_root/var/cache/apt/archives" --bind "$apt_archives"
  mount_at "$check_root/tmp" --bind /tmp
  mount_at "$check_root$root" --bind "$root"
  mount -o remount,bind,ro "$check_root$root"
  mount_at "$check_root/build" --bind "$build_dir"
  mount -o remount,bind,ro "$check_root/build"
  cp /etc/resolv.conf "$check_root/etc/resolv.conf"
}

install_package() {
  mkdir -p "$check_root/var/local/quillmoor"
  cp "$deb" "$check_root/var/local/quillmoor/"
  apt_in "$check_root" update
  apt_in "$check_root" install "./var/local/quillmoor/$(basename "$deb")"
  # Every library the program links is there: Depends brought it.
  local missing
  missing=$(in_chroot "$check_root" ldd /usr/bin/quillmoor | grep 'not found' || true)
  [[ -z $missing ]] || { echo "package.sh: libraries not installed: $missing" >&2; exit 1; }
  apt_in "$check_root" install "${check_support_packages[@]}"
}

run_program_checks() {
  "$root/scripts/install-deps.sh"
  local wrapper_dir
  wrapper_dir=$(mktemp -d /tmp/quillmoor-arm64-bin.XXXXXX)
  # The harness starts the program by this path: it execs the installed arm64 program in the
  # fresh system (same process, so the harness's pid is the program's).
  printf '#!/bin/sh\nexec /usr/sbin/chroot %q /usr/bin/quillmoor "$@"\n' "$check_root" >"$wrapper_dir/quillmoor"
  chmod 755 "$wrapper_dir/quillmoor"
  mkdir -p "$build_dir/screenshots"
  program_status=0
  QUILLMOOR_BIN=$wrapper_dir/quillmoor QUILLMOOR_PACKAGE_ARCH=$arch QUILLMOOR_WAIT_SCALE=${QUILLMOOR_WAIT_SCALE:-6} \
    QUILLMOOR_SCREENSHOT_DIR=$build_dir/screenshots PYTHONPATH=$root/tests/e2e \
    python3 "$root/tests/e2e/resources/tst_emulated_package.py" || program_status=$?
  rm -rf "$wrapper_dir"
}

run_unit_tests() {
  # The list is CTest's; each test runs in the arm64 system with the environment CTest gives it.
  unit_status=0
  python3 - "$build_dir/unit-tests.json" "$check_root" <<'EOF' || unit_status=$?
import json, subprocess, sys, time
tests = json.load(open(sys.argv[1]))["tests"]
check_root = sys.argv[2]
passed, failed, not_arm64 = [], [], []
for test in tests:
    command = test.get("command") or []
    if not command or not command[0].startswith("/build/"):
        not_arm64.append(test["name"])
        continue
    env = {"PATH": "/usr/bin:/bin", "HOME": "/tmp", "LANG": "C.UTF-8", "QT_QPA_PLATFORM": "offscreen"}
    workdir = "/build"
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env.update(item.split("=", 1) for item in prop["value"])
        elif prop["name"] == "WORKING_DIRECTORY":
            workdir = prop["value"]
    started = time.monotonic()
    argv = ["chroot", check_root, "/usr/bin/env", "-C", workdir, "-i"]
    argv += ["%s=%s" % item for item in env.items()] + command
    try:
        result = subprocess.run(argv, capture_output=True, text=True, timeout=1800)
        ok, output = result.returncode == 0, result.stdout + result.stderr
    except subprocess.TimeoutExpired:
        ok, output = False, "timed out after 1800 s"
    took = time.monotonic() - started
    print("%s %s (%.0f s)" % ("passed" if ok else "FAILED", test["name"], took), flush=True)
    if not ok:
        print(output[-4000:], flush=True)
    (passed if ok else failed).append(test["name"])
if not_arm64:
    print("not arm64 programs, run natively by the ordinary suite: %s" % ", ".join(not_arm64))
print("unit tests under emulation: %d passed, %d failed" % (len(passed), len(failed)))
sys.exit(1 if failed or not passed else 0)
EOF
}

timed "host tools (qemu-user-static, binfmt)" host_tools
timed "cross chroot" cross_chroot
timed "cross build" build
timed "package and package checks" package
if ((check)); then
  timed "arm64 chroot" target_chroot
  timed "fresh arm64 system" fresh_system
  timed "apt install ./$(basename "$deb")" install_package
  # Both run whatever the other's result; either failing fails the check.
  timed "program checks under emulation" run_program_checks
  timed "unit tests under emulation" run_unit_tests
  unmount_all
  ((program_status == 0)) || say "the program checks FAILED"
  ((unit_status == 0)) || say "the unit tests FAILED"
  ((program_status == 0 && unit_status == 0)) || { say "check FAILED"; exit 1; }
  say "check passed: $deb"
fi
say "total $SECONDS s"
