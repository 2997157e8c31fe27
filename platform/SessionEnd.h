#pragma once

#include <QObject>

class MessageWindows;
class SessionEvents;

// The one owner of the desktop session's end. It hears the session manager through a
// SessionEvents backend, tells the message windows (WM_QUERYENDSESSION when the manager asks
// the program to get ready, WM_ENDSESSION when the session ends or its end is called off),
// and says when the program is really ending, so that the close rule stands aside then and
// only then: from the quit on, never for a request the manager may still call off (a
// checkpoint or a cancelled log-out look the same as a log-out until "die" comes or not).
// A message window's refusal is heard and never passed on: the program never blocks a log-off.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    SessionEnd(SessionEvents &events, MessageWindows &messageWindows, QObject *parent = nullptr);

    // True from the application's quit on: the program is ending, the close rule must not
    // keep a window.
    bool Ending() const { return m_ending; }
    // True between the manager's request and the session's end or the next request.
    bool EndAsked() const { return m_asked; }

signals:
    // The program is ending (emitted once, before any window is asked to close).
    void ending();

private:
    void commitRequested();
    void quitting();

    MessageWindows &m_messageWindows;
    bool m_asked = false;
    bool m_ending = false;
};
