#pragma once

#include <QObject>

// What the desktop's session manager (and the application's own quit) tells the program, as a
// backend hears it. The Qt backend listens to the application object; tests hand in a fake
// that emits the same signals. Nothing here can answer the manager: the program never asks it
// to call a log-out off.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The manager asks the program to save its work. It asks so before a log-out, and also
    // for a checkpoint, after which the session goes on; which of the two cannot be told here.
    void commitRequested();
    // The application quits: the manager's "die" at the end of the session, or a quit of the
    // program's own. Emitted before any window is asked to close.
    void quitting();
};
