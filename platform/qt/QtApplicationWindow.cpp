#include "QtApplicationWindow.h"

#include "Application.h"

#include <QApplication>
#include <QEvent>
#include <QPixmapCache>
#include <QTimer>
#include <QWindow>

QtApplicationWindow::QtApplicationWindow(QWidget *mainForm, Application &application)
    : QObject(mainForm), m_form(mainForm), m_application(application)
{
    m_restoreGrace->setSingleShot(true);
    m_restoreGrace->setInterval(1500);
    connect(m_restoreGrace, &QTimer::timeout, this, [this] { m_restoring = false; });
    m_form->installEventFilter(this);
    m_application.SetMainWindow(this);
}

QtApplicationWindow::~QtApplicationWindow()
{
    if (m_application.MainWindow() == this)
        m_application.SetMainWindow(nullptr);
}

void QtApplicationWindow::rememberPlacement()
{
    if (!m_form || !m_form->isVisible() || m_form->isMinimized())
        return;
    m_maximized = m_form->isMaximized();
    m_normalGeometry = m_form->normalGeometry().isValid() ? m_form->normalGeometry() : m_form->geometry();
    m_placementKnown = true;
}

void QtApplicationWindow::minimizeWindows()
{
    if (!m_form)
        return;
    rememberPlacement();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Only the program's dialogs go with the main form: other top-level widgets, such as
        // the tray icon's own window, are not the application's to hide.
        if (window == m_form || !window->isVisible() || window->windowType() != Qt::Dialog)
            continue;
        m_hiddenWithForm.append(window);
        window->hide();
    }
    m_form->showMinimized();
}

void QtApplicationWindow::hideWindows()
{
    if (!m_form)
        return;
    rememberPlacement();
    m_form->hide();
    // Nothing is drawn while hidden: an empty pixmap cache has no ageing timer to wake us.
    QPixmapCache::clear();
}

void QtApplicationWindow::showWindows()
{
    if (!m_form)
        return;
    const bool wasHidden = !m_form->isVisible();
    // The window manager answers a show in its own time; until it has, or for a moment at
    // most, an iconic state reported for the form is the past catching up, not the user.
    // One grace period per restore: a period left over from an earlier restore must not end
    // this one early, or the window manager's late report would hide the window again.
    m_restoring = true;
    m_restoreGrace->start();
    if (m_maximized) {
        // Qt keeps the size to return to from maximised; placing the window first would race
        // the window manager's own placement of the maximised one.
        m_form->showMaximized();
    } else {
        if (m_placementKnown && wasHidden)
            m_form->setGeometry(m_normalGeometry);
        m_form->showNormal();
    }
    for (const QPointer<QWidget> &window : std::as_const(m_hiddenWithForm))
        if (window)
            window->show();
    m_hiddenWithForm.clear();
}

void QtApplicationWindow::bringToFront()
{
    if (!m_form || !m_form->isVisible())
        return;
    m_form->raise();
    m_form->activateWindow();
}

bool QtApplicationWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::WindowStateChange) {
        // Our own requests change the state too; the Application ignores a minimise while
        // minimised and a restore while not, so only the window manager's changes act here.
        if (m_form->isMinimized()) {
            if (m_restoring && !m_application.IsMinimized()) {
                // A form withdrawn while iconic can come back iconic: finish the restore
                // instead of taking it for the user's minimise.
                QTimer::singleShot(0, this, [this] {
                    if (m_form && m_form->isMinimized() && !m_application.IsMinimized()) {
                        m_form->setWindowState(m_form->windowState() & ~Qt::WindowMinimized);
                        m_form->show();
                        bringToFront();
                    }
                });
            } else {
                m_application.MainWindowMinimizedByUser();
            }
        } else if (m_form->isVisible()) {
            m_restoring = false;
            m_application.MainWindowRestoredByUser();
        }
    }
    return QObject::eventFilter(watched, event);
}
