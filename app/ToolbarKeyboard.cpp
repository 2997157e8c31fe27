/*
 * Makes the toolbar usable from the keyboard: Tab runs through the controls in the order given and
 * on into the page, F6 switches between the two, and the arrows, Home and End move along the
 * controls. The constructor sets this up and installs the object as the controls' event filter.
 */
#include "app/ToolbarKeyboard.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

ToolbarKeyboard::ToolbarKeyboard(QWidget &window, const QList<QWidget *> &controls, QWidget &page)
    : QObject(&window), m_page(&page)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        m_controls.append(control);
        control->installEventFilter(this);
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    if (previous)
        QWidget::setTabOrder(previous, &page);

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        auto *shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ToolbarKeyboard::switchArea);
    }
}

void ToolbarKeyboard::switchArea()
{
    // F6 and Shift+F6 do the same: from a control to the page, from elsewhere to the first
    // control. A destroyed control leaves a null pointer and is skipped.
    for (const QPointer<QWidget> &control : std::as_const(m_controls)) {
        if (control && control->hasFocus()) {
            if (m_page)
                m_page->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    moveTo(0);
}

void ToolbarKeyboard::moveTo(int index)
{
    if (index < 0 || index >= m_controls.size() || !m_controls[index])
        return;
    m_controls[index]->setFocus(Qt::ShortcutFocusReason);
}

bool ToolbarKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int at = m_controls.indexOf(qobject_cast<QWidget *>(watched));
    if (at < 0)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Arrows on the numeric keypad carry KeypadModifier, so it is allowed; with Ctrl, Alt or Shift
    // the key stays the control's.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    // Along the toolbar, round from one end to the other.
    const int count = static_cast<int>(m_controls.size());
    switch (key->key()) {
    case Qt::Key_Right:
        moveTo((at + 1) % count);
        return true;
    case Qt::Key_Left:
        // Adding count keeps the index from going negative: with 4 controls, Left from 0 gives (0
        // + 4 - 1) % 4 = 3.
        moveTo((at + count - 1) % count);
        return true;
    case Qt::Key_Home:
        moveTo(0);
        return true;
    case Qt::Key_End:
        moveTo(count - 1);
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
