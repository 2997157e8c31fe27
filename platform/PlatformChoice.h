#pragma once

#include <QByteArray>

// The parts of the environment that decide how Qt's platform plugin is set up.
struct SessionEnvironment {
    QByteArray qpaPlatform;       // QT_QPA_PLATFORM: the user's own choice, when set
    QByteArray display;           // DISPLAY: an X server (Xwayland in a Wayland session)
    QByteArray waylandDisplay;    // WAYLAND_DISPLAY
    QByteArray sessionType;       // XDG_SESSION_TYPE: "x11", "wayland", "tty"...
    QByteArray xcbGlIntegration;  // QT_XCB_GL_INTEGRATION: the user's own choice, when set

    static SessionEnvironment Current();
};

// What the program asks of Qt's platform plugin; an empty value leaves Qt's own choice.
struct QtPlatformSettings {
    // QT_QPA_PLATFORM.
    // In a Wayland session the program runs through Xwayland ("xcb"): there it can centre its
    // window, put it back where it was after a hide, come to the front on a tray click and
    // show its menu where the host asks, none of which a native Wayland client may do
    // (README, "Wayland sessions"). A choice the user made stands; without an X server (no
    // DISPLAY) nothing is chosen; in an X11 session Qt already takes xcb.
    QByteArray platform;
    // QT_XCB_GL_INTEGRATION.
    // The program draws its windows and its pages in software, so it asks for no OpenGL
    // ("none"): otherwise the X11 platform loads the OpenGL driver while the application object
    // is made (with a software driver, its compiler too), only to probe it, a good part of the
    // start-up. A choice the user made stands.
    QByteArray xcbGlIntegration;

    bool operator==(const QtPlatformSettings &) const = default;
};

QtPlatformSettings ChooseQtPlatform(const SessionEnvironment &environment);

// Asks Qt for the chosen settings while the application object is made, and only then:
// programs started later (the system's browser, a second instance) make their own choice.
//
//     QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
//     QApplication application(argc, argv);
//     platformChoice.Release();
class QtPlatformChoice {
public:
    explicit QtPlatformChoice(const QtPlatformSettings &settings);
    ~QtPlatformChoice() { Release(); }
    QtPlatformChoice(const QtPlatformChoice &) = delete;
    QtPlatformChoice &operator=(const QtPlatformChoice &) = delete;

    // Takes the choice out of the environment again; the application object keeps it.
    void Release();

private:
    bool m_platformSet = false;
    bool m_glIntegrationSet = false;
};
