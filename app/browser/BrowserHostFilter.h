#pragma once

#include "app/browser/CtrlShortcutRule.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSet>

class BrowserView;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

// The program-wide part of how the views answer the desktop: installed on the application,
// it sees every event before the widgets do.
//  - the browser commands' keys in a view (print, find, history, reload, zoom: PageCommand),
//    and the mouse's back and forward buttons, carried out by the view before the engine or
//    the page sees them;
//  - the keys of what the view shows over its page (the list under a form field: Down, Up,
//    Enter, Escape, Shift+Delete) while it shows, before the page sees them;
//  - the Ctrl-shortcut rule for key presses in a page (a caught key reaches neither the
//    engine nor the page), with left and right Ctrl and Alt told apart;
//  - a press of a key or a mouse button in a page is the user action that lets the page hand
//    one address to the desktop (BrowserPage::NoteUserAction);
//  - the mouse wheel gives the keyboard focus to the page under the pointer; Ctrl with the
//    wheel zooms the page through the view's zoom steps (the engine's own zoom would skip
//    the levels kept per host);
//  - when the program becomes active again, the focus goes back into the active page;
//  - a dialog that comes up in front of the main window gets the application icon and the
//    caption rule (DialogAdjustment); dialogs in front of other windows are left alone.
class BrowserHostFilter : public QObject {
    Q_OBJECT
public:
    BrowserHostFilter(QWidget *mainWindow, QIcon applicationIcon, QObject *parent = nullptr);

    // Set on the program's own forms, so that the dialog rule (meant for the dialogs that pages
    // and the engine raise) leaves them alone.
    static constexpr const char *OwnFormProperty = "quillmoorOwnForm";

    // The view a widget belongs to (the widget itself, or an ancestor), if any.
    static BrowserView *ViewOf(QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trackModifier(const QKeyEvent *event, bool down);
    bool discardsShortcut(QObject *receiver, const QKeyEvent *event);
    // A key the view has a use for while something of its own shows (the list under a form
    // field): taken from the page.
    bool takenByView(QObject *receiver, const QKeyEvent *event);
    // A browser command's key (PageCommand) in a view: carried out, and kept from the page.
    bool performsCommand(QObject *receiver, const QKeyEvent *event);
    // The mouse's back and forward buttons in a view: the history commands, through their guard.
    bool performsButtonCommand(QObject *receiver, const QMouseEvent *event);
    void focusPageUnderPointer(QObject *receiver);
    // Ctrl+wheel in a view: its zoom commands, one per notch; kept from the engine.
    bool zoomsByWheel(QObject *receiver, const QWheelEvent *event);
    void noteUserAction(QObject *receiver);
    void returnFocusToPage();
    void adjustDialog(QWidget *dialog);

    QPointer<QWidget> m_mainWindow;
    QIcon m_applicationIcon;
    ModifierKeys m_modifiers;
    // A touchpad turns the wheel in fractions of a notch.
    int m_wheelZoomDelta = 0;
    // Keys taken by a view while they are down.
    QSet<int> m_takenKeys;
};
