#pragma once

#include <QByteArray>

// The launcher's start-up notice (DESKTOP_STARTUP_ID): the launcher shows a busy cursor until
// the program's first window says it has started. Qt's X11 platform takes the notice out of
// the environment while the application object is made, which is a change of the
// environment while the start-up's threads may read it; so the program takes it out itself
// before it starts any thread, and hands it to the platform once the application object exists.
//
//     X11StartupNotice startupNotice = X11StartupNotice::Take();
//     ... threads that read the environment start ...
//     QApplication application(argc, argv);
//     startupNotice.HandToPlatform();
class X11StartupNotice {
public:
    // Takes the notice out of the environment; empty when there was none.
    static X11StartupNotice Take();
    // Gives it to Qt's X11 platform, which ends the busy cursor when the first window shows.
    // Other platforms do nothing with it, and neither do programs started later.
    void HandToPlatform() const;

    QByteArray id() const { return m_id; }

private:
    QByteArray m_id;
};
