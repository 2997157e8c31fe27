#pragma once

#include "app/browser/BrowserHostFilter.h"
#include "app/browser/BrowserProfile.h"
#include "app/browser/Downloads.h"
#include "app/unt_main.h"
#include "platform/Application.h"
#include "platform/DesktopServices.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyArea.h"
#include "platform/SessionEnd.h"
#include "platform/SessionEvents.h"
#include "platform/TrayPlatform.h"
#include "platform/qt/TerminationSignals.h"

#include <memory>

// The program itself: owns what every window shares (the browsing state, downloads, the
// notification area, the session's end, the program-wide filter, the termination signals)
// and makes the main window. Made once the application object exists; the desktop's pieces
// come from the services it is given (QtDesktopServices in the program, fakes in tests).
//
// The members are declared in the order they must be made; they go in reverse, so the
// browsing state outlives every window and page made in it, the main window goes before the
// session's end, the tray platform and the notification area it shows its icon in, and the
// message windows outlast everything that calls back through them.
class Quillmoor {
public:
    explicit Quillmoor(const DesktopServices &services);

    void Show();
    // A later start of the program asks its window back: as from the tray icon. False once
    // the program is ending.
    bool ComeBack();

    TForm1 &MainWindow() { return m_form; }
    Application &App() { return m_application; }
    BrowserProfile &Browsing() { return m_browsing; }
    MessageWindows &Messages() { return m_messageWindows; }

private:
    Application m_application;
    BrowserProfile m_browsing;
    Downloads m_downloads;
    MessageWindows m_messageWindows;
    std::unique_ptr<NotifyArea> m_notifyArea;
    std::unique_ptr<TrayPlatform> m_trayPlatform;
    std::unique_ptr<SessionEvents> m_sessionEvents;
    SessionEnd m_sessionEnd;
    TForm1 m_form;
    BrowserHostFilter m_hostFilter;
    TerminationSignals m_terminationSignals;
};
