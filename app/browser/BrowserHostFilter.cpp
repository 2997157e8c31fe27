#include "app/browser/BrowserHostFilter.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/BrowserView.h"
#include "app/browser/DialogAdjustment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

BrowserHostFilter::BrowserHostFilter(QWidget *mainWindow, QIcon applicationIcon, QObject *parent)
    : QObject(parent), m_mainWindow(mainWindow), m_applicationIcon(std::move(applicationIcon))
{
}

BrowserView *BrowserHostFilter::ViewOf(QObject *object)
{
    for (QObject *at = object; at; at = at->parent()) {
        if (auto *view = qobject_cast<BrowserView *>(at))
            return view;
        if (BrowserView *view = BrowserView::ViewOfBar(at))
            return view;
        if (at->isWidgetType() && static_cast<QWidget *>(at)->isWindow())
            return nullptr;
    }
    return nullptr;
}

void BrowserHostFilter::trackModifier(const QKeyEvent *event, bool down)
{
    TrackModifierKey(m_modifiers, event->nativeVirtualKey(), down);
}

bool BrowserHostFilter::discardsShortcut(QObject *receiver, const QKeyEvent *event)
{
    BrowserView *view = ViewOf(receiver);
    if (!view)
        return false;
    const ModifierKeys keys = ModifiersAtKeyPress(m_modifiers, event->modifiers());
    return IsDiscardedCtrlShortcut(view->DisableCtrlShortcuts, KeyMessage::KeyDown, keys,
                                   VirtualKeyForQtKey(event->key()));
}

namespace {

// The page is the engine's widget inside the view; anything else in it is a bar of ours.
bool IsInPage(const BrowserView *view, const QObject *receiver)
{
    for (const QObject *at = receiver; at && at != view; at = at->parent())
        if (at == view->focusProxy())
            return true;
    return receiver == view;
}

}  // namespace

bool BrowserHostFilter::takenByView(QObject *receiver, const QKeyEvent *event)
{
    BrowserView *view = ViewOf(receiver);
    if (!view || !IsInPage(view, receiver))
        return false;
    // The engine is offered each key as a shortcut before the press; one it was offered and
    // then never got the press of leaves it waiting, and the next key typed is lost.
    if (event->type() == QEvent::ShortcutOverride)
        return view->WantsKey(*event);
    return view->TakeKey(*event);
}

bool BrowserHostFilter::performsCommand(QObject *receiver, const QKeyEvent *event)
{
    BrowserView *view = ViewOf(receiver);
    if (!view)
        return false;
    const PageCommand command =
        PageCommandForKey(event->key(), event->modifiers(), IsInPage(view, receiver) ? KeyPlace::Page : KeyPlace::Bar);
    return view->Perform(command);
}

bool BrowserHostFilter::zoomsByWheel(QObject *receiver, const QWheelEvent *event)
{
    BrowserView *view = ViewOf(receiver);
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (!view || held != Qt::ControlModifier)
        return false;
    const int notch = QWheelEvent::DefaultDeltasPerStep;
    const int delta = event->angleDelta().y();
    // A turn the other way starts afresh.
    if ((delta > 0) != (m_wheelZoomDelta > 0))
        m_wheelZoomDelta = 0;
    m_wheelZoomDelta += delta;
    while (m_wheelZoomDelta >= notch) {
        m_wheelZoomDelta -= notch;
        view->Perform(PageCommand::ZoomIn);
    }
    while (m_wheelZoomDelta <= -notch) {
        m_wheelZoomDelta += notch;
        view->Perform(PageCommand::ZoomOut);
    }
    return true;
}

bool BrowserHostFilter::performsButtonCommand(QObject *receiver, const QMouseEvent *event)
{
    const PageCommand command = PageCommandForMouseButton(event->button());
    BrowserView *view = command == PageCommand::None ? nullptr : ViewOf(receiver);
    if (!view)
        return false;
    // A double press is two steps, as two presses are.
    view->Perform(command);
    return true;
}

void BrowserHostFilter::focusPageUnderPointer(QObject *receiver)
{
    BrowserView *view = ViewOf(receiver);
    if (view && view->isEnabled() && !view->hasFocus() && !(view->focusProxy() && view->focusProxy()->hasFocus()))
        view->setFocus(Qt::MouseFocusReason);
}

void BrowserHostFilter::noteUserAction(QObject *receiver)
{
    // A press in a bar of ours is no press in the page: it lets the page open nothing.
    if (BrowserView *view = ViewOf(receiver); view && IsInPage(view, receiver))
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
        if (takenByView(watched, key)) {
            m_takenKeys.insert(key->key());
            return true;
        }
        if (performsCommand(watched, key))
            return true;
        if (!key->isAutoRepeat())
            noteUserAction(watched);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (performsButtonCommand(watched, static_cast<QMouseEvent *>(event)))
            return true;
        noteUserAction(watched);
        break;
    case QEvent::MouseButtonRelease:
        // The engine would go back on the side button's release by itself, past the guard.
        if (ViewOf(watched) && PageCommandForMouseButton(static_cast<QMouseEvent *>(event)->button()) != PageCommand::None)
            return true;
        break;
    case QEvent::ShortcutOverride:
        if (takenByView(watched, static_cast<QKeyEvent *>(event))) {
            // Accepted: no shortcut of the window takes it either; the press comes next.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        trackModifier(key, false);
        // The engine must not see the release of a key whose press it never saw: it would
        // take the next key press in the page for the press that never came, and drop it.
        if (!key->isAutoRepeat() && m_takenKeys.remove(key->key()))
            return true;
        break;
    }
    case QEvent::ApplicationDeactivate:
        m_modifiers = {};
        break;
    case QEvent::ApplicationActivate:
        if (watched == qApp)
            QTimer::singleShot(0, this, &BrowserHostFilter::returnFocusToPage);
        break;
    case QEvent::Wheel:
        focusPageUnderPointer(watched);
        if (zoomsByWheel(watched, static_cast<QWheelEvent *>(event)))
            return true;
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
