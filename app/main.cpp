// Quillmoor: a desktop window on the Zorvani purchasing portal.

#include "app/AccessibilityDetection.h"
#include "app/FontConfigurationLoading.h"
#include "app/QtTranslations.h"
#include "app/Quillmoor.h"
#include "app/resources/VisualResources.h"
#include "platform/PlatformChoice.h"
#include "platform/qt/GuardedApplication.h"
#include "platform/qt/QtDesktopServices.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    // The portal is forms and lists: drawing the views in software answers a press sooner and
    // keeps the engine's GL compositor (and its memory) out of a program that mostly waits in
    // the tray. Must be chosen before the application object exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
    // What the desktop says about screen readers is read once the application object exists
    // (no thread reads the environment while Qt changes it); what the read needs is loaded
    // meanwhile.
    AccessibilitySignals::Prepare();
    GuardedApplication qtApplication(argc, argv, QStringLiteral("Quillmoor"));
    platformChoice.Release();
    VisualResources::DecodeInBackground(qtApplication.devicePixelRatio());
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    QApplication::setDesktopFileName(QStringLiteral("quillmoor"));
    // The tray icon keeps the program alive while no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // What is Qt's own (standard buttons, the file dialog) speaks the desktop's language.
    QtTranslations::Install(qtApplication);

    // Pages reach a screen reader only with the engine's accessibility on, which it reads once.
    EngineAccessibility engineAccessibility(AccessibilitySignals::Read(EngineAccessibility::BusWait));
    // The engine's start needs the font configuration; it is loaded meanwhile.
    FontConfigurationLoading fontConfiguration;
    Quillmoor program(QtDesktopServices(QApplication::applicationName()));
    fontConfiguration.Wait();
    engineAccessibility.Release();
    program.Show();
    return qtApplication.exec();
}
