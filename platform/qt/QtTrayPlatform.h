#pragma once

#include "platform/TrayPlatform.h"

// The tray platform on a Qt desktop: the pointer from QCursor (or, for a click a tray host
// reported with a position, that position), the foreground window by raising and activating
// the form, after a window that is no longer on the screen has let go of the focus.
class QtTrayPlatform : public TrayPlatform {
public:
    using TrayPlatform::TrayPlatform;

    QPoint GetCursorPos() const override;
    void SetForegroundWindow(QWidget *form) override;
};
