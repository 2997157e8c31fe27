#pragma once

#include "platform/Messages.h"

#include <QPoint>

#include <functional>
#include <optional>

class NotifyIconData;
class QMenu;
class QObject;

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

    // The menu that belongs to the icon (hWnd, uID), or nullptr for none. A host that draws
    // icon menus itself is given this one; an area whose hosts do not ignores it. The area
    // keeps the menu across removals and adds of the icon and forgets it when it is destroyed.
    virtual void SetIconMenu(HWND window, UINT id, QMenu *menu)
    {
        (void)window;
        (void)id;
        (void)menu;
    }
    // Whether the tray host is showing the icon's menu (the one given to SetIconMenu) now.
    virtual bool IconMenuShown(HWND window, UINT id) const
    {
        (void)window;
        (void)id;
        return false;
    }
    // Whether the host serving now draws icon menus itself (from SetIconMenu), rather than
    // leaving the menu to the icon's owner.
    virtual bool DrawsIconMenus() const { return false; }
    // Calls changed, from the event loop of context, whenever HasIcon may answer otherwise for
    // any icon: an icon shown, refused or dropped by its host, a host gone or come. Watching
    // ends with context. An area whose icons never come and go by themselves never calls.
    virtual void WatchIcons(QObject *context, std::function<void()> changed)
    {
        (void)context;
        (void)changed;
    }
    // While a click that a host reported with a screen position is being delivered: that
    // position. Nothing otherwise, and the pointer's position stands for the click's.
    virtual std::optional<QPoint> ClickPosition() const { return std::nullopt; }
};
