#pragma once

#include "platform/Messages.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <string_view>

// Hidden message windows: each has a handle and a window procedure. Backends deliver the
// desktop's notices to them (tray callbacks, the taskbar-created broadcast, session end).
// One registry per program, handed to whoever allocates windows or delivers messages.
class MessageWindows : public QObject {
    Q_OBJECT
public:
    using WndProc = std::function<void(TMessage &)>;

    explicit MessageWindows(QObject *parent = nullptr);

    HWND Allocate(WndProc procedure);
    void Deallocate(HWND window);
    bool IsWindow(HWND window) const { return m_windows.contains(window); }
    // The windows that exist now.
    QList<HWND> Windows() const { return m_windows.keys(); }

    // Delivers at once and returns the procedure's result; 0 for a window that does not exist.
    LRESULT Send(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Delivers from the event loop later, if the window still exists then.
    void Post(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Delivers at once to every window that exists; windows made or freed meanwhile are safe.
    void Broadcast(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // A message number for a name, the same for the same name during the process's life.
    static UINT RegisterWindowMessage(std::string_view name);

private:
    QHash<HWND, WndProc> m_windows;
    HWND m_next = 1;
};
