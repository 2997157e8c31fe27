#pragma once

#include <QString>

// Which X11 window manager runs, for the few places where one of them needs its own road.

// The name the running window manager gives itself (the _NET_WM_NAME of its
// _NET_SUPPORTING_WM_CHECK window); empty when not on X11 or no such manager runs.
QString X11WindowManagerName();

// mutter on X11 (GNOME Shell's, or on its own) takes a window mapped iconic as minimised, yet
// draws it, below the active window: a window it is to show minimised is shown first and
// minimised once on the screen. Under Xwayland it names itself the same, and that road works
// there too.
bool DrawsWindowsMappedIconic(const QString &windowManagerName);
