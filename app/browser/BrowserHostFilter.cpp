#include "BrowserHostFilter.h"

#include "BrowserPage.h"
#include "BrowserView.h"
#include "DialogAdjustment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace {
// X11 key symbols of the modifier keys: Qt reports Key_Control / Key_Alt for both sides.
constexpr quint32 XK_Control_L = 0xffe3;
constexpr quint32 XK_Control_R = 0xffe4;
constexpr quint32 XK_Alt_L = 0xffe9;
constexpr quint32 XK_Alt_R = 0xffea;
constexpr quint32 XK_Meta_L = 0xffe7;
constexpr quint32 XK_Meta_R = 0xffe8;
constexpr quint32 XK_ISO_Level3_Shift = 0xfe03;  // the right Alt on many layouts
}  // namespace

BrowserHostFilter::BrowserHostFilter(QWidget *mainWindow, QIcon applicationIcon, QObject *parent)
    : QObject(parent), m_mainWindow(mainWindow), m_applicationIcon(std::move(applicationIcon))
{
}

BrowserView *BrowserHostFilter::ViewOf(QObject *object)
{
    for (QObject *at = object; at; at = at->parent()) {
        if (auto *view = qobject_cast<BrowserView *>(at))
            return view;
        if (at->isWidgetType() && static_cast<QWidget *>(at)->isWindow())
            return nullptr;
    }
    return nullptr;
}

void BrowserHostFilter::trackModifier(const QKeyEvent *event, bool down)
{
    switch (event->nativeVirtualKey()) {
    case XK_Control_L: m_modifiers.leftCtrl = down; break;
    case XK_Control_R: m_modifiers.rightCtrl = down; break;
    case XK_Alt_L:
    case XK_Meta_L: m_modifiers.leftAlt = down; break;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: m_modifiers.rightAlt = down; break;
    default: break;
    }
}

bool BrowserHostFilter::discardsShortcut(QObject *receiver, const QKeyEvent *event)
{
    BrowserView *view = ViewOf(receiver);
    if (!view)
        return false;
    // A modifier pressed while another program had the keyboard was never seen here: trust the
    // event's own modifiers for what is down, and take an unseen Ctrl or Alt as the left one.
    ModifierKeys keys = m_modifiers;
    const Qt::KeyboardModifiers held = event->modifiers();
    if (!(held & Qt::ControlModifier))
        keys.leftCtrl = keys.rightCtrl = false;
    else if (!keys.leftCtrl && !keys.rightCtrl)
        keys.leftCtrl = true;
    // A left Alt always shows as the Alt modifier; the right one may be a level-3 shift.
    const bool altHeld = held & Qt::AltModifier;
    if (!altHeld)
        keys.leftAlt = false;
    else if (!keys.leftAlt && !keys.rightAlt)
        keys.leftAlt = true;
    return IsDiscardedCtrlShortcut(view->DisableCtrlShortcuts, KeyMessage::KeyDown, keys,
                                   VirtualKeyForQtKey(event->key()));
}

void BrowserHostFilter::focusPageUnderPointer(QObject *receiver)
{
    BrowserView *view = ViewOf(receiver);
    if (view && view->isEnabled() && !view->hasFocus() && !(view->focusProxy() && view->focusProxy()->hasFocus()))
        view->setFocus(Qt::MouseFocusReason);
}

void BrowserHostFilter::noteUserAction(QObject *receiver)
{
    if (BrowserView *view = ViewOf(receiver))
        if (auto *page = qobject_cast<BrowserPage *>(view->page()))
            page->NoteUserAction();
}

void BrowserHostFilter::returnFocusToPage()
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return;
    QWidget *focused = active->focusWidget();
    if (BrowserView *view = ViewOf(focused))
        view->setFocus(Qt::ActiveWindowFocusReason);
}

void BrowserHostFilter::adjustDialog(QWidget *dialog)
{
    if (!m_mainWindow || dialog->property(OwnFormProperty).toBool())
        return;
    QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool inFrontOfMain = owner ? owner == m_mainWindow : QApplication::activeWindow() == m_mainWindow;
    if (!inFrontOfMain)
        return;
    dialog->setWindowIcon(m_applicationIcon);
    const DialogAdjustment adjustment = AdjustDialogCaption(dialog->windowTitle());
    dialog->setWindowTitle(adjustment.caption);
    QPointer<QWidget> target(dialog);
    if (adjustment.fate == DialogFate::Dismiss) {
        QTimer::singleShot(0, dialog, [target] {
            if (auto *box = qobject_cast<QDialog *>(target.data()))
                box->reject();
        });
    } else if (adjustment.fate == DialogFate::Close) {
        QTimer::singleShot(0, dialog, [target] {
            if (target)
                target->close();
        });
    }
}

bool BrowserHostFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        trackModifier(key, true);
        if (discardsShortcut(watched, key))
            return true;
        if (!key->isAutoRepeat())
            noteUserAction(watched);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        noteUserAction(watched);
        break;
    case QEvent::KeyRelease:
        trackModifier(static_cast<QKeyEvent *>(event), false);
        break;
    case QEvent::ApplicationDeactivate:
        m_modifiers = {};
        break;
    case QEvent::ApplicationActivate:
        if (watched == qApp)
            QTimer::singleShot(0, this, &BrowserHostFilter::returnFocusToPage);
        break;
    case QEvent::Wheel:
        focusPageUnderPointer(watched);
        break;
    case QEvent::Show:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && qobject_cast<QDialog *>(widget))
                adjustDialog(widget);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
