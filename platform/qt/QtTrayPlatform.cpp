#include "platform/qt/QtTrayPlatform.h"

#include "platform/NotifyArea.h"
#include "platform/qt/HiddenWindowFocus.h"

#include <QCursor>
#include <QWidget>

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
    // Were the late notice that a hidden window lost the focus to fall while the menu is
    // opening, before the menu's own grab has been reported, Qt would take it for the whole
    // application losing the foreground and close every popup: the menu would go as soon as it
    // comes. Released now, the notice changes nothing, and the menu's grab is what makes the
    // application active.
    ReleaseFocusOfHiddenWindow();
    form->raise();
    form->activateWindow();
}
