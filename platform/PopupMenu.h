#pragma once

#include <QMenu>

// A menu popped up at a screen position, as the tray icon shows its menu.
class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget *parent = nullptr);

    // Shows the menu with its top-left corner at (x, y) in screen coordinates and returns
    // once it has closed; the event loop runs meanwhile.
    virtual void Popup(int x, int y);
};
