#pragma once

#include "platform/Application.h"
#include "app/browser/BrowserHostFilter.h"
#include "app/browser/BrowserProfile.h"
#include "platform/qt/DesktopNotifyArea.h"
#include "app/browser/Downloads.h"
#include "platform/MessageWindows.h"
#include "platform/qt/QtSessionEvents.h"
#include "platform/qt/QtTrayPlatform.h"
#include "platform/SessionEnd.h"
#include "platform/qt/TerminationSignals.h"
#include "app/unt_main.h"

// The program itself: owns what every window shares (the browsing state, downloads, the
// notification area, the session's end, the program-wide filter, the termination signals)
// and makes the main window. Made once the application object exists.
//
// The members are declared in the order they must be made; they go in reverse, so the
// browsing state outlives every window and page made in it, and the main window goes before
// the tray platform and the notification area it shows its icon in.
class Quillmoor {
public:
    Quillmoor();

    void Show();

    TForm1 &MainWindow() { return m_form; }

private:
    Application m_application;
    BrowserProfile m_browsing;
    Downloads m_downloads;
    MessageWindows m_messageWindows;
    DesktopNotifyArea m_notifyArea;
    QtTrayPlatform m_trayPlatform;
    QtSessionEvents m_sessionEvents;
    SessionEnd m_sessionEnd;
    TForm1 m_form;
    BrowserHostFilter m_hostFilter;
    TerminationSignals m_terminationSignals;
};
