// Quillmoor: a desktop window on the Zorvani purchasing portal.

#include "app/AccessibilityDetection.h"
#include "app/QtTranslations.h"
#include "app/Quillmoor.h"
#include "app/resources/VisualResources.h"
#include "platform/PlatformChoice.h"
#include "platform/qt/GuardedApplication.h"
#include "platform/qt/QtDesktopServices.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <future>

int main(int argc, char *argv[])
{
    // The portal is forms and lists: drawing the views in software answers a press sooner and
    // keeps the engine's GL compositor (and its memory) out of a program that mostly waits in
    // the tray. Must be chosen before the application object exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
    // Pages reach a screen reader only with the engine's accessibility on, which it reads once,
    // when it starts. What the desktop says is read meanwhile: the application object takes
    // longer to make than the answer takes to come.
    std::future<AccessibilitySignals> accessibility =
        std::async(std::launch::async, &AccessibilitySignals::Read, EngineAccessibility::BusWait);
    GuardedApplication qtApplication(argc, argv, QStringLiteral("Quillmoor"));
    platformChoice.Release();
    VisualResources::DecodeInBackground(qtApplication.devicePixelRatio());
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    QApplication::setDesktopFileName(QStringLiteral("quillmoor"));
    // The tray icon keeps the program alive while no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // What is Qt's own (standard buttons, the file dialog) speaks the desktop's language.
    QtTranslations::Install(qtApplication);

    EngineAccessibility engineAccessibility(accessibility.get());
    Quillmoor program(QtDesktopServices(QApplication::applicationName()));
    engineAccessibility.Release();
    program.Show();
    return qtApplication.exec();
}
