/*
 * Tracks whether the program's windows are minimised, hidden or waiting to appear, and drives them
 * through one ApplicationWindow. Requests from code and reports from the window manager share
 * Minimize and Restore, whose early returns stop repeats. Both change the flags before they call
 * the backend or a handler, so re-entrant calls see the new state.
 */
#include "platform/Application.h"

#include "platform/ApplicationWindow.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <utility>

// The application's side of the window log (see QtApplicationWindow).
Q_LOGGING_CATEGORY(lcApplicationWindow, "quillmoor.window.application", QtInfoMsg)

Application::Application(QObject *parent) : QObject(parent) {}

Application::~Application() = default;

void Application::SetIcon(const QIcon &icon) { m_icon.Assign(icon); }

void Application::SetMainWindow(ApplicationWindow *window) { m_window = window; }

void Application::Minimize()
{
    if (m_minimized)
        return;
    m_minimized = true;
    m_showPending = false;
    // Also when a handler fails: the application is minimised whatever its handler did.
    const auto iconify = qScopeGuard([this] {
        // Checked again because the handler may have changed the state: ShowWindow(SW_HIDE) there
        // sets m_hidden and has already withdrawn the windows, and a Restore there clears
        // m_minimized.
        if (m_minimized && !m_hidden && m_window)
            m_window->minimizeWindows();
    });
    OnMinimize(this);
}

void Application::Restore()
{
    if (!m_minimized)
        return;
    m_minimized = false;
    m_hidden = false;
    showWindows();
    OnRestore(this);
}

void Application::showWindows()
{
    if (!m_window)
        return;
    // Set before the call, so that a MainWindowShown report arriving during it is not overwritten.
    m_showPending = true;
    m_window->showWindows();
}

void Application::SysCommand(WPARAM command)
{
    switch (command & SC_COMMAND_MASK) {
    case SC_MINIMIZE:
        Minimize();
        break;
    case SC_RESTORE:
        Restore();
        break;
    default:
        break;
    }
}

void Application::ShowWindow(int command)
{
    if (command == SW_HIDE) {
        m_hidden = true;
        if (m_window)
            m_window->hideWindows();
        return;
    }
    if (command == SW_SHOWMINNOACTIVE) {
        // Windows that were not hidden get only the new flags, without a backend call.
        const bool wasHidden = std::exchange(m_hidden, false);
        m_minimized = true;
        m_showPending = false;
        if (wasHidden && m_window)
            m_window->minimizeWindows();
        return;
    }
    if (command == SW_RESTORE || command == SW_SHOW || command == SW_SHOWNORMAL) {
        const bool wasAway = m_hidden || m_minimized;
        m_hidden = false;
        // SW_SHOW and SW_SHOWNORMAL keep m_minimized: an application both hidden and minimised
        // comes back still minimised, and a later Restore still has work to do.
        if (command == SW_RESTORE)
            m_minimized = false;
        if (wasAway)
            showWindows();
    }
}

void Application::BringToFront()
{
    if (m_window)
        m_window->bringToFront();
}

void Application::MainWindowMinimizedByUser()
{
    qCDebug(lcApplicationWindow) << "minimised by the user; minimised:" << m_minimized << "hidden:" << m_hidden
                                 << "show pending:" << m_showPending;
    if (m_showPending && !m_minimized) {
        // A form withdrawn while iconic can be mapped iconic again: finish the restore.
        showWindows();
        BringToFront();
        return;
    }
    Minimize();
}

void Application::MainWindowRestoredByUser()
{
    qCDebug(lcApplicationWindow) << "restored by the user; minimised:" << m_minimized << "hidden:" << m_hidden;
    // Restore has to go first: its showWindows sets m_showPending, which would otherwise outlive
    // this report.
    Restore();
    // The report itself says the form is on the screen.
    m_showPending = false;
}

void Application::MainWindowShown() { m_showPending = false; }

void Application::ReleaseNotificationsOf(const void *owner)
{
    // A handler that another owner has bound since is left in place.
    if (OnMinimize.boundBy(owner))
        OnMinimize = {};
    if (OnRestore.boundBy(owner))
        OnRestore = {};
}
