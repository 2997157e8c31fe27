/*
 * Reports to Qt that no window is active when its focus window is hidden or unexposed; synchronous
 * delivery handles that before the call returns.
 */
#include "platform/qt/HiddenWindowFocus.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

void ReleaseFocusOfHiddenWindow()
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus && (!focus->isVisible() || !focus->isExposed()))
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            nullptr, Qt::ActiveWindowFocusReason);
}
