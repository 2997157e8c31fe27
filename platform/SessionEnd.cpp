#include "platform/SessionEnd.h"

#include "platform/MessageWindows.h"
#include "platform/SessionEvents.h"

SessionEnd::SessionEnd(SessionEvents &events, MessageWindows &messageWindows, QObject *parent)
    : QObject(parent), m_messageWindows(messageWindows)
{
    connect(&events, &SessionEvents::commitRequested, this, &SessionEnd::commitRequested);
    connect(&events, &SessionEvents::quitting, this, &SessionEnd::quitting);
}

void SessionEnd::commitRequested()
{
    if (m_ending)
        return;
    // A second request means the first one did not end the session: its end was called off
    // (a cancelled log-out) or it was only a checkpoint.
    if (m_asked)
        m_messageWindows.Broadcast(WM_ENDSESSION, 0);
    m_asked = true;
    // Every window is asked, as the desktop asks them all; an answer of 0 would ask the
    // desktop to keep the session, which this program never does.
    const QList<HWND> windows = m_messageWindows.Windows();
    for (HWND window : windows)
        if (m_messageWindows.IsWindow(window))
            m_messageWindows.Send(window, WM_QUERYENDSESSION);
}

void SessionEnd::quitting()
{
    if (m_ending)
        return;
    m_ending = true;
    emit ending();
    // A quit that follows the manager's request is its "die": the session ends now.
    if (m_asked) {
        m_asked = false;
        m_messageWindows.Broadcast(WM_ENDSESSION, 1);
    }
}
