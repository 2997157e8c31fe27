#include "platform/qt/QtTrayPlatform.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "platform/NotifyArea.h"

QPoint QtTrayPlatform::GetCursorPos() const
{
    // A host driven by the keyboard, or on a desktop that keeps the pointer to itself, says where
    // the click was; a menu shown for that click belongs there, not under a pointer elsewhere.
    if (const std::optional<QPoint> click = notifyArea().ClickPosition())
        return *click;
    return QCursor::pos();
}

void QtTrayPlatform::settleFocusOfHiddenWindow()
{
    // Qt learns that a window it has just hidden lost the keyboard focus only once the window
    // system has gone a short while without giving the focus to another of our windows. If that
    // moment falls while a menu is opening, before the menu's own grab has been reported, Qt
    // takes it for the whole application losing the foreground and closes every popup: the menu
    // goes as soon as it comes. A window that is not on the screen holds no focus, so it lets go
    // of it here, at once; the late notice then changes nothing, and the menu's grab is what
    // makes the application active.
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus && (!focus->isVisible() || !focus->isExposed()))
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            nullptr, Qt::ActiveWindowFocusReason);
}

void QtTrayPlatform::SetForegroundWindow(QWidget *form)
{
    if (!form)
        return;
    form->winId();
    settleFocusOfHiddenWindow();
    form->raise();
    form->activateWindow();
}
