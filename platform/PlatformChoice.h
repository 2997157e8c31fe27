#pragma once

#include <QByteArray>

// The parts of the environment that decide which Qt platform plugin the program runs on.
struct SessionEnvironment {
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM: the user's own choice, when set
    QByteArray display;         // DISPLAY: an X server (Xwayland in a Wayland session)
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray sessionType;     // XDG_SESSION_TYPE: "x11", "wayland", "tty"...

    static SessionEnvironment Current();
};

// The platform plugin to ask Qt for, or an empty array to leave Qt's own choice.
//
// In a Wayland session the program runs through Xwayland ("xcb"): there it can centre its
// window, put it back where it was after a hide, come to the front on a tray click and show
// its menu where the host asks, none of which a native Wayland client may do (README,
// "Wayland sessions"). A choice the user made with QT_QPA_PLATFORM stands; without an X
// server (no DISPLAY) nothing is chosen; in an X11 session Qt already takes xcb.
QByteArray ChooseQtPlatform(const SessionEnvironment &environment);

// Asks Qt for the chosen platform while the application object is made, and only then:
// programs started later (the system's browser, a second instance) make their own choice.
//
//     QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
//     QApplication application(argc, argv);
//     platformChoice.Release();
class QtPlatformChoice {
public:
    explicit QtPlatformChoice(const QByteArray &platform);
    ~QtPlatformChoice() { Release(); }
    QtPlatformChoice(const QtPlatformChoice &) = delete;
    QtPlatformChoice &operator=(const QtPlatformChoice &) = delete;

    // Takes the choice out of the environment again; the application object keeps it.
    void Release();

private:
    bool m_set = false;
};
