#pragma once

#include "platform/DesktopServices.h"

#include <QString>

// The desktop as the program meets it: a name on the session bus for its one run; a
// StatusNotifierItem host when the desktop has one, else the X11 tray, whose items registered
// on D-Bus take id as their Id; the pointer and the foreground window from Qt; the session
// manager through the application object; the main form carrying the taskbar entry.
DesktopServices QtDesktopServices(const QString &id);
