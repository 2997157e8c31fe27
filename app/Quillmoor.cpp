/*
 * Builds the program's parts in one initializer list, then connects the two that act on the
 * program as a whole: the application-wide event filter, and the termination signals, which lead
 * to the main window's Terminate().
 */
#include "app/Quillmoor.h"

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

Quillmoor::Quillmoor(const DesktopServices &services)
    : m_downloads(m_browsing.profile()),
      m_notifyArea(services.makeNotifyArea(m_messageWindows)),
      m_trayPlatform(services.makeTrayPlatform(withIcon(m_application), m_messageWindows, *m_notifyArea)),
      m_sessionEvents(services.makeSessionEvents()),
      m_sessionEnd(*m_sessionEvents, m_messageWindows),
      m_form(m_application, m_browsing, *m_trayPlatform, m_sessionEnd, services.makeApplicationWindow),
      m_hostFilter(&m_form, m_application.Icon().Picture())
{
    // Installed only now that the form the filter points to is built: from here on it sees events
    // before their receivers do.
    qApp->installEventFilter(&m_hostFilter);
    QObject::connect(&m_terminationSignals, &TerminationSignals::terminationRequested, &m_form, &TForm1::Terminate);
}

void Quillmoor::Show() { m_form.show(); }

bool Quillmoor::ComeBack() { return m_form.ComeBack(); }
