#include "QtTrayPlatform.h"

#include <QCursor>
#include <QWidget>

QPoint QtTrayPlatform::GetCursorPos() const { return QCursor::pos(); }

void QtTrayPlatform::SetForegroundWindow(QWidget *form)
{
    if (!form)
        return;
    form->winId();
    form->raise();
    form->activateWindow();
}
