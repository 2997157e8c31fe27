#include "QtSessionEvents.h"

#include "MessageWindows.h"

#include <QGuiApplication>
#include <QSessionManager>

QtSessionEvents::QtSessionEvents(MessageWindows &messageWindows, QObject *parent)
    : QObject(parent), m_messageWindows(messageWindows)
{
    if (auto *application = qGuiApp) {
        connect(application, &QGuiApplication::commitDataRequest, this, &QtSessionEvents::commitDataRequest);
        application->installEventFilter(this);
    }
}

QtSessionEvents::~QtSessionEvents()
{
    if (auto *application = qGuiApp)
        application->removeEventFilter(this);
}

bool QtSessionEvents::QueryEndSession()
{
    bool allowed = true;
    // Every window is asked, also after one has said no, as the desktop asks them all.
    const QList<HWND> windows = m_messageWindows.Windows();
    for (HWND window : windows) {
        if (m_messageWindows.IsWindow(window) && m_messageWindows.Send(window, WM_QUERYENDSESSION) == 0)
            allowed = false;
    }
    return allowed;
}

void QtSessionEvents::EndSession(bool ending)
{
    m_messageWindows.Broadcast(WM_ENDSESSION, ending ? 1 : 0);
}

void QtSessionEvents::commitDataRequest(QSessionManager &manager)
{
    // Only a session manager that lets us interact may be asked to call the end off;
    // otherwise the session ends whatever the windows said.
    if (!QueryEndSession() && manager.allowsInteraction()) {
        manager.cancel();
        manager.release();
        m_ending = false;
        EndSession(false);
        return;
    }
    m_ending = true;
}

bool QtSessionEvents::eventFilter(QObject *watched, QEvent *event)
{
    // The session manager's "die" reaches the program as the application's quit.
    if (m_ending && watched == qGuiApp && event->type() == QEvent::Quit) {
        m_ending = false;
        EndSession(true);
    }
    return QObject::eventFilter(watched, event);
}
