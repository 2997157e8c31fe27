#pragma once

#include "platform/Icon.h"
#include "platform/Messages.h"
#include "platform/NotifyEvent.h"

#include <QObject>

class ApplicationWindow;

// The application object: holds the program's icon and its minimise and restore notifications,
// and minimises, hides, restores and raises the program's windows as one unit.
// One exists per program; it is handed to whoever needs it, never reached through a global.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    // Raised after the application was minimised / restored. One handler each.
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;

    const TIcon &Icon() const { return m_icon; }
    void SetIcon(const QIcon &icon);

    void SetMainWindow(ApplicationWindow *window);
    ApplicationWindow *MainWindow() const { return m_window; }

    // Minimise: nothing when already minimised; else OnMinimize is raised and the windows go.
    // They go once the notification has had its say: when its handler hides the application
    // (the tray icon does), the windows are withdrawn in one step instead of first iconified.
    void Minimize();
    // Restore: nothing unless minimised; else the windows come back and OnRestore is raised.
    void Restore();
    // WM_SYSCOMMAND at the application window: SC_MINIMIZE and SC_RESTORE (low bits ignored).
    void SysCommand(WPARAM command);
    // ShowWindow on the application window: SW_HIDE withdraws it (no taskbar entry);
    // SW_RESTORE, SW_SHOW and SW_SHOWNORMAL show it again in the state it had;
    // SW_SHOWMINNOACTIVE shows it minimised (its taskbar entry back, nothing activated).
    void ShowWindow(int command);
    // SetForegroundWindow on the application window.
    void BringToFront();

    bool IsMinimized() const { return m_minimized; }
    bool IsHidden() const { return m_hidden; }

    // Reports from the backend: the window manager minimised or restored the main form
    // (its minimise button, the taskbar). They take the same roads as our own requests.
    // An iconic state reported after the windows were shown and before the main form was
    // seen on the screen is the window manager catching up with the past: the windows are
    // shown again instead of minimised.
    void MainWindowMinimizedByUser();
    void MainWindowRestoredByUser();
    // Report from the backend: the main form is on the screen (mapped and drawable).
    void MainWindowShown();

    // Clears each notification that the given owner bound and still holds.
    void ReleaseNotificationsOf(const void *owner);

private:
    ApplicationWindow *m_window = nullptr;
    TIcon m_icon;
    void showWindows();

    bool m_minimized = false;
    bool m_hidden = false;
    bool m_showPending = false;  // shown by us, not yet seen on the screen
};
