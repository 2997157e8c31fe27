#include "platform/qt/QtApplicationWindow.h"

#include "platform/Application.h"
#include "platform/qt/HiddenWindowFocus.h"
#include "platform/qt/x11/X11WindowManager.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QPixmapCache>
#include <QWindow>

#include <algorithm>

// What the window manager reported and what the program made of it, step by step: off unless
// asked for (QT_LOGGING_RULES="quillmoor.window*.debug=true"), as the tests do, so that a
// failed run says which report went astray.
Q_LOGGING_CATEGORY(lcWindow, "quillmoor.window", QtInfoMsg)

QtApplicationWindow::QtApplicationWindow(QWidget *mainForm, Application &application)
    : QObject(mainForm), m_form(mainForm), m_application(application)
{
    // The application object sees every window's state change: a minimise of an open
    // dialog is a minimise of the program, as the dialog's owner goes with it.
    qApp->installEventFilter(this);
    m_application.SetMainWindow(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (m_mappingIconic && m_form && focus && focus == m_form->windowHandle()) {
            qCDebug(lcWindow) << "focus on the form after its iconic mapping";
            m_focusedSinceMapping = true;
            reportRestoredWhenActive();
        }
    });
}

std::unique_ptr<ApplicationWindow> QtApplicationWindow::Make(QWidget &mainForm, Application &application)
{
    return std::make_unique<QtApplicationWindow>(&mainForm, application);
}

QtApplicationWindow::~QtApplicationWindow()
{
    qApp->removeEventFilter(this);
    if (m_application.MainWindow() == this)
        m_application.SetMainWindow(nullptr);
}

void QtApplicationWindow::rememberPlacement()
{
    if (!m_form || !m_form->isVisible() || m_form->isMinimized())
        return;
    m_maximized = m_form->isMaximized();
    m_normalGeometry = m_form->normalGeometry().isValid() ? m_form->normalGeometry() : m_form->geometry();
    m_placementKnown = true;
}

void QtApplicationWindow::withdrawDialogs()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Only the program's dialogs go with the main form: other top-level widgets, such as
        // the tray icon's own window, are not the application's to hide.
        if (window == m_form || !window->isVisible() || window->windowType() != Qt::Dialog || !window->windowHandle())
            continue;
        m_hiddenWithForm.append(window);
        // The native window only: QDialog::hide() would end a dialog's own event loop (the
        // login dialog's, a page's box), and with it the dialog, which must come back.
        window->windowHandle()->hide();
    }
}

void QtApplicationWindow::minimizeWindows()
{
    if (!m_form)
        return;
    rememberPlacement();
    withdrawDialogs();
    // A form put back on the taskbar from the tray (no icon to come back by) must not take the
    // focus from what the user is doing. It is mapped iconic, and it asks for no focus (an X
    // user time of 0): mutter gives the focus to a new window it is about to minimise unless
    // the window asks for none. The request goes through the native window, as Qt reads the
    // widget's attribute only when it makes that window.
    QWindow *native = m_form->windowHandle();
    forgetIconicMapping();
    m_mappingIconic = !m_form->isVisible() && native;
    qCDebug(lcWindow) << "minimise the windows; form hidden:" << m_mappingIconic << "dialogs away:" << m_hiddenWithForm.size();
    if (m_mappingIconic)
        native->setProperty("_q_showWithoutActivating", true);
    if (m_mappingIconic && DrawsWindowsMappedIconic(X11WindowManagerName())) {
        // Where a window mapped iconic would stay drawn, it is shown (still without the focus,
        // below the active window) and minimised as soon as it is on the screen.
        m_minimizeOnScreen = true;
        m_form->showNormal();
    } else
        m_form->showMinimized();
    if (m_mappingIconic)
        native->setProperty("_q_showWithoutActivating", QVariant());
}

void QtApplicationWindow::hideWindows()
{
    if (!m_form)
        return;
    rememberPlacement();
    withdrawDialogs();
    qCDebug(lcWindow) << "hide the windows; dialogs away:" << m_hiddenWithForm.size();
    forgetIconicMapping();
    m_form->hide();
    // Also what tells a later focus on the form, once it is back iconic, from a stale one.
    ReleaseFocusOfHiddenWindow();
    // Nothing is drawn while hidden: an empty pixmap cache has no ageing timer to wake us.
    QPixmapCache::clear();
}

void QtApplicationWindow::showWindows()
{
    if (!m_form)
        return;
    const bool wasHidden = !m_form->isVisible();
    qCDebug(lcWindow) << "show the windows; form hidden:" << wasHidden << "dialogs away:" << m_hiddenWithForm.size();
    forgetIconicMapping();
    if (m_maximized) {
        // Qt keeps the size to return to from maximised; placing the window first would race
        // the window manager's own placement of the maximised one.
        m_form->showMaximized();
    } else {
        if (m_placementKnown && wasHidden)
            m_form->setGeometry(m_normalGeometry);
        m_form->showNormal();
    }
    // After the form, so that they come up in front of it.
    for (const QPointer<QWidget> &window : std::as_const(m_hiddenWithForm)) {
        if (!window)
            continue;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        // As it went: QWidget::show() would take the dialog for shown already.
        if (window->windowHandle()) {
            m_showingAgain.append(window);
            window->windowHandle()->show();
        }
    }
    m_hiddenWithForm.clear();
    // A form that was on the screen all along gets no new exposure to report.
    if (m_form->windowHandle() && m_form->windowHandle()->isExposed() && !m_form->isMinimized())
        m_application.MainWindowShown();
}

void QtApplicationWindow::bringToFront()
{
    if (!m_form || !m_form->isVisible())
        return;
    qCDebug(lcWindow) << "bring to front";
    m_form->raise();
    // The program's open dialogs come to the front, above the form; the modal one, which is
    // what the user works in, is made the active window.
    QWidget *active = m_form;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window == m_form || !window->isVisible() || window->windowType() != Qt::Dialog)
            continue;
        window->raise();
        active = window;
    }
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        active = modal;
    active->activateWindow();
}

void QtApplicationWindow::forgetIconicMapping()
{
    m_mappingIconic = false;
    m_minimizeOnScreen = false;
    m_restorePending = false;
    m_focusedSinceMapping = false;
}

bool QtApplicationWindow::modalDialogWentWithForm() const
{
    return std::any_of(m_hiddenWithForm.cbegin(), m_hiddenWithForm.cend(),
                       [](const QPointer<QWidget> &window) { return window && window->isModal(); });
}

void QtApplicationWindow::reportRestoredWhenActive()
{
    if (!m_restorePending || !m_form || !m_form->isVisible() || m_form->isMinimized())
        return;
    // The window system's focus, given since the iconic mapping (not a late notice of an
    // earlier one), which Qt gives the form's window even where it does not make the form the
    // active widget (a window that was iconic when the focus came).
    if (!m_focusedSinceMapping || !m_form->windowHandle() || QGuiApplication::focusWindow() != m_form->windowHandle())
        return;
    qCDebug(lcWindow) << "report: restored by the user (focus given)";
    forgetIconicMapping();
    // Where it was before it went to the tray. A window manager that started anew while the
    // form was away can put it elsewhere (mutter: higher by its title bar), and moving it
    // before it is on the screen would undo its iconic state.
    if (m_placementKnown && !m_maximized && m_form->geometry() != m_normalGeometry)
        m_form->setGeometry(m_normalGeometry);
    m_application.MainWindowRestoredByUser();
}

void QtApplicationWindow::reportMinimizedLater(QWidget *window)
{
    // One turn of the event loop later, and only if the window is still iconic then: the
    // window manager may report a stale iconic state and the current one in quick succession.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(window)] {
            const bool still = window && window->isMinimized();
            qCDebug(lcWindow) << "report: minimised by the user:" << window << (still ? "still iconic" : "no longer iconic: dropped");
            if (still && m_form)
                m_application.MainWindowMinimizedByUser();
        },
        Qt::QueuedConnection);
}

bool QtApplicationWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_form && !m_formWindow)
            m_formWindow = m_form->windowHandle();
        break;
    case QEvent::Expose:
        if (auto *window = qobject_cast<QWindow *>(watched); window && window->isExposed()) {
            if (window == m_formWindow) {
                qCDebug(lcWindow) << "exposed: the form" << (m_minimizeOnScreen ? "(on its way to the taskbar)" : "");
                if (m_minimizeOnScreen) {
                    // On the screen for the window manager only on the way to its taskbar entry.
                    m_minimizeOnScreen = false;
                    m_form->showMinimized();
                } else
                    m_application.MainWindowShown();
            }
            m_showingAgain.removeIf([window](const QPointer<QWidget> &dialog) {
                const bool seen = dialog && dialog->windowHandle() == window;
                if (seen)
                    qCDebug(lcWindow) << "exposed: a dialog shown again" << dialog;
                return !dialog || seen;
            });
        }
        break;
    case QEvent::WindowStateChange:
        // Our own requests change the state too; the Application ignores a minimise while
        // minimised and a restore while not, so only the window manager's changes act here.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            qCDebug(lcWindow) << "state of" << watched << ":" << static_cast<QWidget *>(watched)->windowState()
                              << "visible:" << static_cast<QWidget *>(watched)->isVisible()
                              << "iconic mapping:" << m_mappingIconic;
        if (watched == m_form) {
            if (m_form->isMinimized())
                reportMinimizedLater(m_form);
            else if (m_form->isVisible() && m_mappingIconic && !modalDialogWentWithForm()) {
                // While mutter takes on a window mapped iconic, it reports it normal before it
                // minimises it, and the minimise it shows only in _NET_WM_STATE, which Qt does not
                // read as minimised. Taken for the user's restore, that report would bring the
                // form up with the focus. A real restore, from the taskbar or by switching to the
                // window, activates it: that is what counts. Not with a modal dialog away with
                // the form: Qt passes the form's focus on to the dialog, which is not on the
                // screen to take it, and the form would stay blocked with its dialog away.
                qCDebug(lcWindow) << "normal while mapped iconic: a restore once the form has the focus";
                m_restorePending = true;
                reportRestoredWhenActive();
            } else if (m_form->isVisible()) {
                qCDebug(lcWindow) << "report: restored by the user";
                m_application.MainWindowRestoredByUser();
            }
        } else if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow()
                   && window->windowType() == Qt::Dialog && window->isVisible() && window->isMinimized()) {
            // A dialog shown again by us and not yet seen on the screen reports the iconic
            // state it went away in: the window manager catching up with the past.
            if (!m_showingAgain.contains(window))
                reportMinimizedLater(window);
            else
                qCDebug(lcWindow) << "dialog shown again, not yet on the screen: its iconic state is the past";
        }
        break;
    case QEvent::Close:
        // A close pressed on the form shows it was on the screen for the user, also where the
        // window manager restored it without the focus: the restore comes first, so that the
        // close is taken as the close of a shown window.
        if (watched == m_form && m_restorePending && m_form->isVisible() && !m_form->isMinimized()) {
            qCDebug(lcWindow) << "report: restored by the user (a close pressed)";
            forgetIconicMapping();
            m_application.MainWindowRestoredByUser();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
