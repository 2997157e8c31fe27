// Quillmoor: a desktop window on the Zorvani purchasing portal.

#include "Application.h"
#include "BrowserHostFilter.h"
#include "BrowserProfile.h"
#include "Downloads.h"
#include "MessageWindows.h"
#include "PlatformChoice.h"
#include "DesktopNotifyArea.h"
#include "QtSessionEvents.h"
#include "QtTranslations.h"
#include "QtTrayPlatform.h"
#include "TerminationSignals.h"
#include "VisualResources.h"
#include "unt_main.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSessionManager>

namespace {
// Sees the application's quit requests before the windows do, so that a quit that comes from
// the desktop (the session manager's "die") is not turned into a minimise by the close rule.
class QuitWatcher : public QObject {
public:
    explicit QuitWatcher(TForm1 &form) : m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            m_form.SessionEnding();
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1 &m_form;
};
}  // namespace

int main(int argc, char *argv[])
{
    // The portal is forms and lists: drawing the views in software answers a press sooner and
    // keeps the engine's GL compositor (and its memory) out of a program that mostly waits in
    // the tray. Must be chosen before the application object exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtPlatformChoice platformChoice(ChooseQtPlatform(SessionEnvironment::Current()));
    QApplication qtApplication(argc, argv);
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
    QtSessionEvents sessionEvents(messageWindows);

    TForm1 form1(application, browsing, trayPlatform);
    BrowserHostFilter hostFilter(&form1, application.Icon().Picture());
    qtApplication.installEventFilter(&hostFilter);

    QuitWatcher quitWatcher(form1);
    qtApplication.installEventFilter(&quitWatcher);
    QObject::connect(&qtApplication, &QGuiApplication::commitDataRequest, &form1,
                     [&form1](QSessionManager &) { form1.SessionEnding(); });

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &form1, &TForm1::Terminate);

    form1.show();
    return qtApplication.exec();
}
