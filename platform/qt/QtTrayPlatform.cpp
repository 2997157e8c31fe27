#include "platform/qt/QtTrayPlatform.h"

#include <QCursor>
#include <QWidget>

#include "platform/NotifyArea.h"

QPoint QtTrayPlatform::GetCursorPos() const
{
    // A host driven by the keyboard, or on a desktop that keeps the pointer to itself, says where
    // the click was; a menu shown for that click belongs there, not under a pointer elsewhere.
    if (const std::optional<QPoint> click = notifyArea().ClickPosition())
        return *click;
    return QCursor::pos();
}

void QtTrayPlatform::SetForegroundWindow(QWidget *form)
{
    if (!form)
        return;
    form->winId();
    form->raise();
    form->activateWindow();
}
