#include "app/Quillmoor.h"

#include "platform/qt/QtApplicationWindow.h"
#include "app/resources/VisualResources.h"

#include <QApplication>

namespace {
// The icon is the application's before anything that shows it (the tray icon, the main
// window) is made.
Application &withIcon(Application &application)
{
    application.SetIcon(VisualResources::MainIcon());
    return application;
}
}  // namespace

Quillmoor::Quillmoor()
    : m_downloads(m_browsing.profile()),
      // A StatusNotifierItem host when the desktop has one, else the X11 tray.
      m_notifyArea(m_messageWindows, QApplication::applicationName()),
      m_trayPlatform(withIcon(m_application), m_messageWindows, m_notifyArea),
      m_sessionEnd(m_sessionEvents, m_messageWindows),
      m_form(m_application, m_browsing, m_trayPlatform, m_sessionEnd, &QtApplicationWindow::Make),
      m_hostFilter(&m_form, m_application.Icon().Picture())
{
    qApp->installEventFilter(&m_hostFilter);
    QObject::connect(&m_terminationSignals, &TerminationSignals::terminationRequested, &m_form, &TForm1::Terminate);
}

void Quillmoor::Show() { m_form.show(); }
