# Debian package of the program: cmake --build <dir> --target package (or cpack in <dir>).
# Holds whatever `cmake --install` puts in place: the program, its desktop entry and its
# icons in the hicolor theme.

set(QUILLMOOR_PACKAGE_MAINTAINER "Quillmoor developers <quillmoor@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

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
# engine's helper process and a font for the Chinese captions are not linked, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, fonts-wqy-zenhei")
# In a Wayland session the program runs as an X client of Xwayland (README, "Wayland sessions").
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xwayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
