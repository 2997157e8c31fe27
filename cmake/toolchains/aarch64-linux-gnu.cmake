# Cross build for 64-bit ARM (Debian's arm64) on an amd64 Debian with arm64 added as a foreign
# architecture: Debian's cross compilers (crossbuild-essential-arm64), the arm64 libraries and
# Qt's arm64 CMake files from the multiarch directories, and Qt's tools (moc, rcc, uic, the
# resource and QML tools) from the build machine's own amd64 Qt. scripts/package.sh --arch arm64
# sets such a system up in a chroot and builds with this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config's cross wrapper reads the arm64 .pc files only.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Qt builds its tools for the machine it runs on: the amd64 Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake files of the build machine's Qt")

# Programs run during the build (the picture renderer) are arm64: the kernel hands them to
# qemu-user through binfmt_misc, which scripts/package.sh enables.
