/*
 * Shows the menu through QMenu::exec() and drops the action it returns.
 */
#include "platform/PopupMenu.h"

TPopupMenu::TPopupMenu(QWidget *parent) : QMenu(parent) {}

void TPopupMenu::Popup(int x, int y) { exec(QPoint(x, y)); }
