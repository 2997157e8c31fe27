// Quillmoor: a desktop window on the Zorvani purchasing portal.

#include "Application.h"
#include "BrowserHostFilter.h"
#include "BrowserProfile.h"
#include "Downloads.h"
#include "GuardedApplication.h"
#include "MessageWindows.h"
#include "PlatformChoice.h"
#include "DesktopNotifyArea.h"
#include "QtSessionEvents.h"
#include "QtTranslations.h"
#include "QtTrayPlatform.h"
#include "SessionEnd.h"
#include "TerminationSignals.h"
#include "VisualResources.h"
#include "unt_main.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    // The portal is forms and lists: drawing the views in software answers a press sooner and
    // keeps the engine's GL compositor (and its memory) out of a program that mostly waits in
    // the tray. Must be chosen before the application object exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
    GuardedApplication qtApplication(argc, argv, QStringLiteral("Quillmoor"));
    platformChoice.Release();
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    QApplication::setDesktopFileName(QStringLiteral("quillmoor"));
    // The tray icon keeps the program alive while no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // What is Qt's own (standard buttons, the file dialog) speaks the desktop's language.
    QtTranslations::Install(qtApplication);

    Application application;
    application.SetIcon(VisualResources::MainIcon());

    // The browsing state outlives every window and page made in it.
    BrowserProfile browsing;
    Downloads downloads(browsing.profile());

    MessageWindows messageWindows;
    // A StatusNotifierItem host when the desktop has one, else the X11 tray.
    DesktopNotifyArea notifyArea(messageWindows, QApplication::applicationName());
    QtTrayPlatform trayPlatform(application, messageWindows, notifyArea);
    QtSessionEvents sessionEvents;
    SessionEnd sessionEnd(sessionEvents, messageWindows);

    TForm1 form1(application, browsing, trayPlatform, sessionEnd);
    BrowserHostFilter hostFilter(&form1, application.Icon().Picture());
    qtApplication.installEventFilter(&hostFilter);

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &form1, &TForm1::Terminate);

    form1.show();
    return qtApplication.exec();
}
