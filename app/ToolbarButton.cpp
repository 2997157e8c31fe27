#include "app/ToolbarButton.h"

#include "app/FocusMark.h"

#include <QKeyEvent>

ToolbarButton::ToolbarButton(QWidget *parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void ToolbarButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own; Enter presses it too, as on a dialog's button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void ToolbarButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    FocusMark::Paint(*this);
}
