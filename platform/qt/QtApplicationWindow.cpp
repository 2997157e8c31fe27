#include "QtApplicationWindow.h"

#include "Application.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

QtApplicationWindow::QtApplicationWindow(QWidget *mainForm, Application &application)
    : QObject(mainForm), m_form(mainForm), m_application(application)
{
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
        if (window == m_form || !window->isVisible())
            continue;
        if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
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
}

void QtApplicationWindow::showWindows()
{
    if (!m_form)
        return;
    const bool wasHidden = !m_form->isVisible();
    if (m_placementKnown && !m_maximized && wasHidden)
        m_form->setGeometry(m_normalGeometry);
    if (m_maximized) {
        if (m_placementKnown && wasHidden)
            m_form->setGeometry(m_normalGeometry);  // what un-maximising returns to
        m_form->showMaximized();
    } else {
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
        if (m_form->isMinimized())
            m_application.MainWindowMinimizedByUser();
        else if (m_form->isVisible())
            m_application.MainWindowRestoredByUser();
    }
    return QObject::eventFilter(watched, event);
}
