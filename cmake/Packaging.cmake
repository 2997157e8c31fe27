# Debian package of the program: cmake --build <dir> --target package (or cpack in <dir>).
# Holds whatever `cmake --install` puts in place: the program, its desktop entry, its AppStream
# metadata, its icons in the hicolor theme, its manual page, and the copyright and changelog
# files Debian asks every package for. The package test runs lintian on it: no errors allowed.

set(QUILLMOOR_PACKAGE_MAINTAINER "Quillmoor developers <quillmoor@zorvani.com>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
# Build trees configured before may hold the earlier default, an address lintian rejects.
if(QUILLMOOR_PACKAGE_MAINTAINER STREQUAL "Quillmoor developers <quillmoor@localhost>")
  set_property(CACHE QUILLMOOR_PACKAGE_MAINTAINER PROPERTY VALUE "Quillmoor developers <quillmoor@zorvani.com>")
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillmoor")
set(CPACK_PACKAGE_VENDOR "Quillmoor developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the Zorvani purchasing portal")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "quillmoor")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLMOOR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The long description under the summary line; CPack indents it as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillmoor gives members of the Zorvani purchasing portal a window of their
own on the desktop: a toolbar of the portal's destinations (log-in, buy
requests, supply information, enterprise shops, forum) above an embedded
web view. Closing the window hides the program to its notification-area
icon, from which it comes back or opens the portal in the system's browser.")
# Library dependencies come from the binary itself (dpkg-shlibdeps, in dpkg-dev). The web
# engine's helper process, a font for the Chinese captions and the CUPS library (loaded when a
# print goes to a printer) are not linked, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build (scripts/package.sh --arch arm64) makes a package for the architecture it builds
# for, not for the machine it runs on; dpkg-shlibdeps then needs DEB_HOST_ARCH in its environment.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, fonts-wqy-zenhei, libcups2")
# Qt's own texts in the desktop's language, the Qt 6 side of fcitx5 (ibus's is part of Qt), and
# Xwayland, through which the program runs in a Wayland session (README, "Wayland sessions"):
# without them the program runs, with English standard buttons, no fcitx5 input, and Qt's
# native Wayland platform or none in a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fcitx5-frontend-qt6, xwayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# /usr/share/doc/quillmoor: the copyright file, and the changelog compressed as Debian wants
# it (gzip -9, no name or time stamp inside, so two builds give the same bytes). A new version
# needs its changelog entry: the package test checks the newest one.
set(debian_doc_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_doc_dir}/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9 -n -c ${debian_doc_dir}/changelog.Debian
                OUTPUT_FILE ${debian_doc_dir}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${debian_doc_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_PACKAGE_NAME})
# The manual page, compressed the same way.
execute_process(COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/quillmoor.1
                OUTPUT_FILE ${debian_doc_dir}/quillmoor.1.gz COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/quillmoor.1)
install(FILES ${debian_doc_dir}/quillmoor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(CPack)
