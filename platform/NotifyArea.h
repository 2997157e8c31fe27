#pragma once

#include "Messages.h"

class NotifyIconData;

// Requests a notify-icon record can carry.
inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

// The desktop's notification area: takes icons identified by (hWnd, uID) with the record
// that describes them, and calls back the record's window with its callback message
// (wParam = uID, lParam = the mouse message) when the user acts on an icon.
class NotifyArea {
public:
    virtual ~NotifyArea() = default;

    // NIM_ADD, NIM_MODIFY or NIM_DELETE with the record; true when the area accepted it.
    virtual bool ShellNotifyIcon(DWORD message, const NotifyIconData &data) = 0;
    // Major version of the shell behind the area; 5 or more reads the long record layout,
    // anything less (0 when unknown) only the short one.
    virtual DWORD ShellMajorVersion() const = 0;
    // Whether the area shows the icon (hWnd, uID) now. An icon that was added can be gone:
    // the area forgets its icons when the tray host goes away.
    virtual bool HasIcon(HWND window, UINT id) const = 0;
};
