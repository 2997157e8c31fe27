#pragma once

#include "platform/ApplicationWindow.h"

#include <QString>

#include <functional>
#include <memory>

class Application;
class MessageWindows;
class NotifyArea;
class SessionEvents;
class SingleInstance;
class TrayPlatform;

// What the program needs from the desktop, as makers of the pieces: the program's one run in
// the session, the notification area, the tray platform on top of it, the session's events
// and the application window. The
// program's owner calls each maker once, in the order the pieces depend on each other, and
// keeps what it is given; the Qt set is QtDesktopServices, tests hand in fakes.
struct DesktopServices {
    // The program's one run in the session for the browsing profile kept in profileFolder;
    // asked for before the program is made.
    std::function<std::unique_ptr<SingleInstance>(const QString &profileFolder)> makeSingleInstance;
    // The notification area, calling back through the program's message windows.
    std::function<std::unique_ptr<NotifyArea>(MessageWindows &messageWindows)> makeNotifyArea;
    // The tray icons' platform over the three services, which outlive it.
    std::function<std::unique_ptr<TrayPlatform>(Application &application, MessageWindows &messageWindows,
                                                NotifyArea &notifyArea)>
        makeTrayPlatform;
    // What the session manager tells the program.
    std::function<std::unique_ptr<SessionEvents>()> makeSessionEvents;
    // Given to the main window, which makes its application window with it.
    ApplicationWindowFactory makeApplicationWindow;
};
