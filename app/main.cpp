// Quillmoor: a desktop window on the Zorvani purchasing portal.

#include "app/AccessibilityDetection.h"
#include "app/FontConfigurationLoading.h"
#include "app/QtTranslations.h"
#include "app/Quillmoor.h"
#include "app/resources/VisualResources.h"
#include "platform/ActivationToken.h"
#include "platform/PlatformChoice.h"
#include "platform/SessionInstance.h"
#include "platform/SingleInstance.h"
#include "platform/qt/GuardedApplication.h"
#include "platform/qt/QtDesktopServices.h"
#include "platform/qt/QuietStart.h"
#include "platform/qt/x11/X11StartupNotice.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    InstallQuietStart();
    // What the desktop gave this start so that a window may take the focus. The startup id is
    // taken out of the environment here, before any thread of ours runs (Qt's X11 platform
    // would take it out while the application object is made), and handed to Qt afterwards.
    const X11StartupNotice startupNotice = X11StartupNotice::Take();
    const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    // The portal is forms and lists: drawing the views in software answers a press sooner and
    // keeps the engine's GL compositor (and its memory) out of a program that mostly waits in
    // the tray. Must be chosen before the application object exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
    // Two threads load what the start needs while the application object is made: GIO for
    // the read of what the desktop says about screen readers, and the font configuration for
    // the engine's start. Both read the environment, so nothing changes it from here until
    // both have ended (Read() and Wait() below).
    AccessibilitySignals::Prepare();
    FontConfigurationLoading fontConfiguration;
    GuardedApplication qtApplication(argc, argv, QStringLiteral("Quillmoor"));
    startupNotice.HandToPlatform();
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    QApplication::setDesktopFileName(QStringLiteral("quillmoor"));
    const DesktopServices services = QtDesktopServices(QApplication::applicationName());
    // One program per browsing profile in the session: a start that finds it running hands
    // over to it and ends here, before the engine, the windows and the pictures' decoding
    // (which would still be drawing while the application object goes). The profile is all
    // the program keeps, in its data folder (by the application's name).
    SessionInstance instance(services.makeSingleInstance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    const bool waylandClient = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (const std::optional<int> exitCode =
            instance.HandOver(ActivationToken::Choose(startupNotice.id(), activationToken, waylandClient)))
        return *exitCode;
    VisualResources::DecodeInBackground(qtApplication.devicePixelRatio());
    // The tray icon keeps the program alive while no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // What is Qt's own (standard buttons, the file dialog) speaks the desktop's language.
    QtTranslations::Install(qtApplication);

    const AccessibilitySignals accessibility = AccessibilitySignals::Read(EngineAccessibility::BusWait);
    fontConfiguration.Wait();
    // The start-up threads have ended: the environment may change again.
    platformChoice.Release();
    // Pages reach a screen reader only with the engine's accessibility on, which it reads once.
    EngineAccessibility engineAccessibility(accessibility);
    Quillmoor program(services);
    engineAccessibility.Release();
    program.Show();
    instance.SetComeBack([&program] { return program.ComeBack(); });
    const int exitCode = qtApplication.exec();
    // A later start from now on runs the program itself, once this one has ended.
    instance.Ending();
    return exitCode;
}
