#include "Application.h"

#include "ApplicationWindow.h"

Application::Application(QObject *parent) : QObject(parent) {}

Application::~Application() = default;

void Application::SetIcon(const QIcon &icon) { m_icon.Assign(icon); }

void Application::SetMainWindow(ApplicationWindow *window) { m_window = window; }

void Application::Minimize()
{
    if (m_minimized)
        return;
    m_minimized = true;
    if (m_window)
        m_window->minimizeWindows();
    OnMinimize(this);
}

void Application::Restore()
{
    if (!m_minimized)
        return;
    m_minimized = false;
    m_hidden = false;
    if (m_window)
        m_window->showWindows();
    OnRestore(this);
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
    if (command == SW_RESTORE || command == SW_SHOW || command == SW_SHOWNORMAL) {
        const bool wasAway = m_hidden || m_minimized;
        m_hidden = false;
        if (command == SW_RESTORE)
            m_minimized = false;
        if (wasAway && m_window)
            m_window->showWindows();
    }
}

void Application::BringToFront()
{
    if (m_window)
        m_window->bringToFront();
}

void Application::MainWindowMinimizedByUser() { Minimize(); }

void Application::MainWindowRestoredByUser() { Restore(); }

void Application::ReleaseNotificationsOf(const void *owner)
{
    if (OnMinimize.boundBy(owner))
        OnMinimize = {};
    if (OnRestore.boundBy(owner))
        OnRestore = {};
}
