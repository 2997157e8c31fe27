// The main window and the login dialog with real widgets and the real engine, in the program
// as it is wired, on a desktop of fakes.

#include "app/Quillmoor.h"
#include "app/TImage.h"
#include "app/browser/BrowserView.h"
#include "app/browser/CredentialsDialog.h"
#include "app/browser/DownloadProgress.h"
#include "app/browser/Downloads.h"
#include "app/browser/PageMessageBox.h"
#include "app/unt_login.h"
#include "app/unt_main.h"
#include "platform/Application.h"
#include "platform/PopupMenu.h"
#include "platform/qt/QtApplicationWindow.h"
#include "tests/support/DialogAdjustmentCases.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/HandOverRecorder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// Searches the whole widget tree below the parent by object name and type. A missing child ends
// the whole test run through qFatal, so callers use the result without a null check.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Controls a screen reader would find without a name: every shown control of the window's
// accessibility tree but the containers, each as "role (object name)". A page's document is
// the page's own, named by its title: not looked into.
QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    // A std::function and not a plain auto lambda, because the body calls itself by name to go
    // down the tree.
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        // Returning here also leaves out everything below the node: the children of an invisible
        // control are not looked at, nor is the inside of a page.
        if (!node || node->state().invisible || node->role() == QAccessible::WebDocument)
            return;
        const QAccessible::Role role = node->role();
        // A container may go without a name, but its children are still visited below.
        const bool container = role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::Grouping
            || role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::Separator
            || role == QAccessible::Border || role == QAccessible::ScrollBar;
        // A name made of spaces alone counts as missing. The role is printed as its number, and
        // the brackets stay empty for a node with no object behind it.
        if (!container && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(int(role)).arg(node->object() ? node->object()->objectName() : QString());
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i));
    };
    visit(QAccessible::queryAccessibleInterface(window));
    return unnamed;
}

// The object must have an accessible interface, as a widget does; the result is used without a
// null check.
QString accessibleName(QObject *object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }

// Whether the keyboard is in the view's page.
bool focusInPage(BrowserView *view)
{
    QWidget *focus = QApplication::focusWidget();
    // The web engine takes the keyboard in a widget of its own inside the view, so the focus may
    // be on a descendant and not on the view itself.
    return focus && (focus == view || view->isAncestorOf(focus));
}
}  // namespace

// Runs against a whole program built afresh for each test function and data row. init() builds it
// and cleanup() destroys it, while the fake desktop, the fake window and the browser recorder live
// on through the run, which is why init() puts their state back. Tests that minimise or hide first
// show the real window and then hand m_fakeWindow to the application, so that the calls are
// recorded and the real window stays on the screen.
class MainWindowTest : public QObject {
    Q_OBJECT
private:
    // The notification area accepts the icon: the close rule hides to it.
    FakeDesktop m_desktop;
    // Owns the form and the application that the two pointers below refer to; they are valid
    // between makeProgram() and the reset of this pointer.
    std::unique_ptr<Quillmoor> m_program;
    TForm1 *m_form = nullptr;
    Application *m_application = nullptr;
    // Must outlive the program that is given its address. cleanup() destroys the program while
    // this member is still alive.
    FakeApplicationWindow m_fakeWindow;
    HandOverRecorder m_browser;  // the desktop's browser

    void makeProgram()
    {
        // The new program is constructed before the assignment frees an old one, so a caller that
        // already has a program resets it first.
        m_program = std::make_unique<Quillmoor>(m_desktop.Services(&QtApplicationWindow::Make));
        m_form = &m_program->MainWindow();
        m_application = &m_program->App();
    }

    // How often the windows were sent away: iconified, or (the icon being in the area)
    // withdrawn to it in one step.
    int minimizeCalls() const
    {
        // Either call counts as one sending away, so a test can ask for exactly 1 without knowing
        // which of the two ways was taken.
        return static_cast<int>(m_fakeWindow.calls.count(QStringLiteral("minimize"))
                                + m_fakeWindow.calls.count(QStringLiteral("hide")));
    }

    // The window on the screen with the keyboard, as the user has it.
    bool showActive()
    {
        // Activation is asked for after the window is exposed, as a window not yet on the screen
        // may not get the keyboard. False means that one of the waits timed out; callers put the
        // call in QVERIFY.
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form))
            return false;
        m_form->activateWindow();
        return QTest::qWaitForWindowActive(m_form);
    }

private slots:
    // From here on an http address passed to QDesktopServices::openUrl() goes to the recorder's
    // slot "open" and starts no real browser. The handler is global to the process, so it is taken
    // away again when the run ends.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init()
    {
        // The desktop is shared by the tests, and the one about a late tray host leaves this flag
        // set. It has to be put back before the program is built.
        m_desktop.startsWithoutTrayHost = false;
        makeProgram();
        // Cleared after the program is built, so that a test counts from zero whatever the tests
        // before it or the start of the program recorded.
        m_fakeWindow.calls.clear();
        m_browser.opened.clear();
    }

    void cleanup()
    {
        // The plain pointers go first, so none is left pointing into the destroyed program. Qt
        // Test calls cleanup() after a failed test too, so an early return from QVERIFY does not
        // carry a program over.
        m_form = nullptr;
        m_application = nullptr;
        m_program.reset();
    }

    // The figures are exact pixels for the window at its first size, before anything has resized
    // it.
    void layoutAtDesignSize()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Quillmoor"));
        QCOMPARE(m_form->size(), QSize(974, 562));
        QCOMPARE(m_form->font().pixelSize(), 12);
        QCOMPARE(m_form->font().families().value(0), QStringLiteral("宋体"));

        auto *toolbar = child<QWidget>(m_form, "tlb1");
        QCOMPARE(toolbar->geometry(), QRect(0, 0, 974, 71));
        // The items stand edge to edge: btn4 covers 0 to 8, btn3 starts at 8 and ends at 63, where
        // btn5 starts, and so on until pnl1 starts at 299 + 8 = 307 and ends at 517. A changed
        // width therefore moves every x after it. The image index is compared for the buttons
        // alone.
        const struct {
            const char *name;
            int x, width;
            bool button;
            int imageIndex;
        } items[] = {{"btn4", 0, 8, false, 3},   {"btn3", 8, 55, true, 0},   {"btn5", 63, 8, false, 3},
                     {"btn2", 71, 55, true, 2},  {"btn1", 126, 55, true, 1}, {"btn9", 181, 55, true, 4},
                     {"btn6", 236, 8, false, 1}, {"btn7", 244, 55, true, 3}, {"btn8", 299, 8, false, 2},
                     {"pnl1", 307, 210, false, -1}};
        for (const auto &item : items) {
            auto *widget = child<QWidget>(toolbar, item.name);
            QCOMPARE(widget->geometry(), QRect(item.x, 2, item.width, item.name == QByteArray("pnl1") ? 67 : 67));
            if (item.button) {
                auto *button = qobject_cast<QToolButton *>(widget);
                QVERIFY2(button, item.name);
                QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                QCOMPARE(button->property("ImageIndex").toInt(), item.imageIndex);
                QVERIFY(!button->icon().isNull());
            } else {
                // The entries that are not buttons must not be tool buttons either, or they would
                // turn up as commands.
                QVERIFY2(!qobject_cast<QToolButton *>(widget), item.name);
            }
        }
        // Read in the order in which the buttons stand from left to right, which is not the order
        // of their numbers.
        const QStringList captions = {child<QToolButton>(toolbar, "btn3")->text(),
                                      child<QToolButton>(toolbar, "btn2")->text(),
                                      child<QToolButton>(toolbar, "btn1")->text(),
                                      child<QToolButton>(toolbar, "btn9")->text(),
                                      child<QToolButton>(toolbar, "btn7")->text()};
        QCOMPARE(captions, QStringList({"用户登陆", "求购信息", "供应信息", "企业网店", "论坛"}));
        auto *logo = child<QWidget>(toolbar, "img1");
        // The logo's place is relative to the panel that holds it, not to the toolbar, hence the
        // 0, 0.
        QCOMPARE(logo->geometry(), QRect(0, 0, 210, 67));
        QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
        // The view fills what the toolbar leaves: 71 + 491 = 562, the height of the window.
        QCOMPARE(child<BrowserView>(m_form, "wb1")->geometry(), QRect(0, 71, 974, 491));
    }

    void homePageRequestedBeforeFirstShow()
    {
        auto *view = child<BrowserView>(m_form, "wb1");
        QVERIFY(!m_form->isVisible());
        // The form has not been shown yet, so the address must have been asked for while the
        // program was being built.
        QCOMPARE(view->page()->requestedUrl(), QUrl(QStringLiteral("http://www.zorvani.com/?PG=HOME")));
    }

    void closeRule_data()
    {
        QTest::addColumn<quint32>("command");
        QTest::addColumn<bool>("exitRequested");
        QTest::addColumn<bool>("minimized");
        // Windows uses the four low bits of a WM_SYSCOMMAND command for itself, so a handler has
        // to mask them off before comparing. The sixteen rows run from SC_CLOSE | 0 (0xF060) to
        // SC_CLOSE | 15 (0xF06F), and each must act as a plain SC_CLOSE.
        for (quint32 low = 0; low < 16; ++low)
            QTest::addRow("SC_CLOSE|%u minimises", low) << quint32(SC_CLOSE | low) << false << true;
        QTest::newRow("SC_MINIMIZE minimises") << quint32(SC_MINIMIZE) << false << true;
        QTest::newRow("SC_CLOSE after exit closes") << quint32(SC_CLOSE) << true << false;
    }

    void closeRule()
    {
        QFETCH(quint32, command);
        QFETCH(bool, exitRequested);
        QFETCH(bool, minimized);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Swapped in after the real window is up: from here on the application's minimise or hide
        // goes to the recorder, and the form stays visible.
        m_application->SetMainWindow(&m_fakeWindow);
        int minimizeEvents = 0;
        m_application->OnMinimize = TNotifyEvent(this, [&](QObject *) { ++minimizeEvents; });
        // This row ends here without sending its command: the exit itself must close the window,
        // with no minimise on the way.
        if (exitRequested) {
            // pm_exitClick sets the flag and closes: the window really goes.
            m_form->pm_exitClick();
            QVERIFY(!m_form->isVisible());
            QCOMPARE(minimizeCalls(), 0);
            return;
        }
        // The message is handed straight to the form's handler, so the test does not depend on the
        // platform to produce it.
        TMessage message{WM_SYSCOMMAND, command, 0, 0};
        m_form->WMSysCommand(message);
        QCOMPARE(m_application->IsMinimized(), minimized);
        // Exactly one call and one notification: a close that was handled twice, once as a command
        // and once as a minimise, would show here as 2.
        QCOMPARE(minimizeCalls(), 1);
        QCOMPARE(minimizeEvents, 1);
        QVERIFY(m_form->isVisible());  // the fake window did not really minimise
    }

    void closeButtonMinimisesInsteadOfClosing()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_application->SetMainWindow(&m_fakeWindow);
        // QWidget::close() returns false when the close event was ignored.
        QVERIFY(!m_form->close());  // the close event is refused ...
        QCOMPARE(minimizeCalls(), 1);  // ... and the application minimised instead
        QVERIFY(!m_form->ExitRequested());
        // The form is still on the screen at this point, because the fake window took the
        // minimise; its disappearance is therefore Terminate()'s own work.
        m_form->Terminate();  // a request from outside closes for real
        QVERIFY(!m_form->isVisible());
    }

    // A host that draws the tray menu opens it on a single press: there the menu starts with
    // the way back to the window. The program's own menu (X11 trays, where the left press
    // restores) keeps its two items. The host changes while the program runs.
    void trayMenuOffersTheWayBackWhereTheHostDrawsIt()
    {
        // Reads the menu anew on each call, so it can be compared before and after the host
        // changes. Separators become "-" to make their places part of the comparison.
        const auto menuItems = [this] {
            QStringList items;
            const QList<QAction *> actions = m_form->TrayMenu()->actions();
            for (const QAction *action : actions)
                items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            return items;
        };
        QCOMPARE(menuItems(), (QStringList{"访问Zorvani", "-", "退出程序"}));
        // The flag is changed first and the change announced after it. The menu is compared right
        // after the announcement, so it must be up to date when that call returns.
        m_desktop.notifyArea->drawsMenus = true;
        m_desktop.notifyArea->iconsChanged();
        QCOMPARE(menuItems(), (QStringList{"显示主窗口", "-", "访问Zorvani", "-", "退出程序"}));

        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_application->SetMainWindow(&m_fakeWindow);
        QVERIFY(!m_form->close());
        QVERIFY(m_application->IsHidden());
        // Drops the hide just recorded, so that the comparison below holds the calls of the menu
        // entry alone.
        m_fakeWindow.calls.clear();
        m_form->TrayMenu()->findChild<QAction *>(QStringLiteral("pm_showmain"))->trigger();
        // As a left press on the icon: shown again, and in front.
        QCOMPARE(m_fakeWindow.calls, (QStringList{"show", "front"}));
        // The application's own state must agree with what the window was told to do, or the next
        // close would start from a wrong state.
        QVERIFY(!m_application->IsHidden() && !m_application->IsMinimized());

        // The change must work in the other direction as well, and take the added entry and its
        // separator out again.
        m_desktop.notifyArea->drawsMenus = false;
        m_desktop.notifyArea->iconsChanged();
        QCOMPARE(menuItems(), (QStringList{"访问Zorvani", "-", "退出程序"}));
    }

    void aTrayHostThatAppearsLateGetsTheIconAndCloseThenHides_data()
    {
        // The desktop's broadcast reaches the program's message windows in no set order.
        QTest::addColumn<bool>("reverse");
        // Either order must give the same single icon, so the broadcast is played both ways.
        QTest::newRow("windows in the order they were made") << false;
        QTest::newRow("windows in the reverse order") << true;
    }

    void aTrayHostThatAppearsLateGetsTheIconAndCloseThenHides()
    {
        QFETCH(bool, reverse);
        // No tray host when the program starts: the icon's add fails and it stays off.
        m_program.reset();
        // The flag counts while the program is being built, so the program made by init() is
        // dropped above and another is built with the flag set.
        m_desktop.startsWithoutTrayHost = true;
        makeProgram();
        QList<HWND> windows = m_program->Messages().Windows();
        // Sorting by handle gives a fixed starting order, whatever order Windows() returns; the
        // second row then turns it round.
        std::sort(windows.begin(), windows.end());
        if (reverse)
            std::reverse(windows.begin(), windows.end());
        // With fewer than two windows the two rows would be the same test.
        QVERIFY(windows.size() >= 2);
        QVERIFY(m_desktop.notifyArea->shown.isEmpty());

        // A host appears and says so.
        m_desktop.notifyArea->failAdds = false;
        // Forgets the add that failed at the start, so that the count of NIM_ADD below covers what
        // follows the broadcast.
        m_desktop.notifyArea->requests.clear();
        // The taskbar announces itself with this registered message. Registering the same name
        // again gives the same number, so the program's windows recognise the one sent here.
        const UINT taskbarCreated = MessageWindows::RegisterWindowMessage("TaskbarCreated");
        for (HWND window : std::as_const(windows))
            m_program->Messages().Send(window, taskbarCreated);
        // The icon may come some time after the broadcast, so its arrival is waited for. Counting
        // the adds at once could miss a second one still queued, which is why the events are run
        // before the count.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.notifyArea->shown.size(), 1, 10000);
        QCoreApplication::processEvents();  // whatever the broadcast left queued runs now
        QCOMPARE(m_desktop.notifyArea->messages().count(NIM_ADD), 1);

        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_application->SetMainWindow(&m_fakeWindow);
        // With the icon now in the area, a refused close has to send the window away just as it
        // does when the host was there from the start.
        QVERIFY(!m_form->close());  // hidden to the icon, not ended
        QCOMPARE(minimizeCalls(), 1);
    }

    // Each command of the toolbar takes the view to its own destination; the logo and the
    // tray menu's first entry give the home page to the desktop's browser instead.
    void toolbarCommandsOpenTheirDestinations_data()
    {
        // The command is the object name of a toolbar control or of a tray menu entry. The second
        // column says where the address must arrive, and so which of the two places must stay
        // untouched.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("inTheView");
        QTest::addColumn<QUrl>("address");
        QTest::newRow("求购信息") << "btn2" << true << QUrl(QStringLiteral("http://www.zorvani.com/qg/"));
        QTest::newRow("供应信息") << "btn1" << true << QUrl(QStringLiteral("http://www.zorvani.com/gy/"));
        QTest::newRow("企业网店") << "btn9" << true << QUrl(QStringLiteral("http://www.zorvani.com/shop/"));
        QTest::newRow("论坛") << "btn7" << true << QUrl(QStringLiteral("http://bbs.zorvani.com/"));
        QTest::newRow("logo") << "img1" << false << QUrl(QStringLiteral("http://www.zorvani.com/?PG=HOME"));
        QTest::newRow("tray menu: 访问Zorvani") << "pm_openweb" << false
                                               << QUrl(QStringLiteral("http://www.zorvani.com/?PG=HOME"));
    }

    void toolbarCommandsOpenTheirDestinations()
    {
        QFETCH(QString, command);
        QFETCH(bool, inTheView);
        QFETCH(QUrl, address);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        auto *view = child<BrowserView>(m_form, "wb1");
        // Kept from before the press, to show afterwards that a command for the browser did not
        // move the view.
        const QUrl home = view->page()->requestedUrl();
        // A menu entry is a QAction and not a widget, so it is triggered where the others are
        // clicked.
        if (command == "pm_openweb") {
            QAction *entry = m_form->TrayMenu()->findChild<QAction *>(command);
            QVERIFY(entry);
            entry->trigger();
        } else {
            QWidget *pressed = child<QWidget>(m_form, qPrintable(command));
            QTest::mouseClick(pressed, Qt::LeftButton, Qt::NoModifier, pressed->rect().center());
        }
        if (inTheView) {
            // The view may start its navigation after the click has returned, so this is waited
            // for, whereas the recorder must already hold the address when the click returns.
            QTRY_COMPARE_WITH_TIMEOUT(view->page()->requestedUrl(), address, 5000);
            QVERIFY(m_browser.opened.isEmpty());
        } else {
            QCOMPARE(m_browser.opened, QList<QUrl>{address});
            QCOMPARE(view->page()->requestedUrl(), home);
        }
    }

    // The keyboard road along the toolbar: F6 from the page to the first command, then Tab (or
    // the Right arrow) through the five commands and the logo in the order they stand, each
    // pressed with Enter; Tab from the logo goes on into the page, F6 from the toolbar back.
    void keyboardReachesEveryToolbarCommandInOrder_data()
    {
        // The keys travel as int, a type QTest has built in, and are cast back to Qt::Key where
        // they are used.
        QTest::addColumn<int>("nextKey");
        QTest::addColumn<int>("pressKey");
        QTest::newRow("Tab, Enter") << int(Qt::Key_Tab) << int(Qt::Key_Return);
        QTest::newRow("Right arrow, Space") << int(Qt::Key_Right) << int(Qt::Key_Space);
    }

    void keyboardReachesEveryToolbarCommandInOrder()
    {
        QFETCH(int, nextKey);
        QFETCH(int, pressKey);
        QVERIFY(showActive());
        // Keys are sent to the window and not to a widget, so that Qt finds the target by the
        // focus and the shortcuts are tried, as with a real keyboard.
        QWindow *window = m_form->windowHandle();
        auto *view = child<BrowserView>(m_form, "wb1");
        QTRY_VERIFY_WITH_TIMEOUT(focusInPage(view), 5000);

        int logins = 0;
        // The login dialog is modal: without this answer the press on btn3 would leave it open and
        // the later keys would not reach the toolbar.
        AnswerDialogs<TForm2> closeLogin([&](TForm2 *dialog) {
            ++logins;
            dialog->reject();
        });
        // The order of the rows is the expected order of the focus. After each stop the loop sends
        // one move key, and the next stop must then have the keyboard.
        const struct {
            const char *name;
            const char *address;  // in the view; none: the logo's, to the browser
        } stops[] = {{"btn3", nullptr},
                     {"btn2", "http://www.zorvani.com/qg/"},
                     {"btn1", "http://www.zorvani.com/gy/"},
                     {"btn9", "http://www.zorvani.com/shop/"},
                     {"btn7", "http://bbs.zorvani.com/"},
                     {"img1", nullptr}};
        QTest::keyClick(window, Qt::Key_F6);
        for (const auto &stop : stops) {
            QWidget *control = child<QWidget>(m_form, stop.name);
            QTRY_VERIFY2_WITH_TIMEOUT(control->hasFocus(), stop.name, 5000);
            QTest::keyClick(window, Qt::Key(pressKey));
            if (QByteArray(stop.name) == "btn3") {
                // Three waits in this order: the dialog has been answered, no modal window is
                // left, and the focus has come back. A key sent earlier could go to the dialog or
                // get lost.
                QTRY_COMPARE_WITH_TIMEOUT(logins, 1, 10000);
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 10000);
                QTRY_VERIFY2_WITH_TIMEOUT(control->hasFocus(), "back on 用户登陆 after the dialog", 5000);
            } else if (stop.address) {
                // A navigation must not pull the keyboard into the page, or the next move key
                // would start from there.
                QTRY_COMPARE_WITH_TIMEOUT(view->page()->requestedUrl(), QUrl(QString::fromLatin1(stop.address)), 5000);
                QVERIFY(control->hasFocus());
            } else {
                // The recorder is compared with a list of one address, so an earlier stop that
                // wrongly opened the browser would fail here too.
                QTRY_COMPARE_WITH_TIMEOUT(m_browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.zorvani.com/?PG=HOME"))}, 5000);
            }
            QTest::keyClick(window, Qt::Key(nextKey));
        }
        // The last move key was sent from the logo, and the two keys part ways there: Tab goes on
        // into the page, Right goes round to btn3.
        if (nextKey == Qt::Key_Tab) {
            QTRY_VERIFY_WITH_TIMEOUT(focusInPage(view), 5000);
        } else {
            // The arrows go round the toolbar; F6 leaves it for the page.
            QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(m_form, "btn3")->hasFocus(), 5000);
            QTest::keyClick(window, Qt::Key_F6);
            QTRY_VERIFY_WITH_TIMEOUT(focusInPage(view), 5000);
        }
        // One login and one opened address for the whole round: moving along the toolbar pressed
        // nothing by itself.
        QCOMPARE(logins, 1);
        QCOMPARE(m_browser.opened.size(), 1);
    }

    // Backwards too: Shift+Tab from the first command leaves the toolbar, the Left arrow goes
    // round to the logo, End and Home to the ends.
    void keyboardMovesBackAndToTheEnds()
    {
        QVERIFY(showActive());
        QWindow *window = m_form->windowHandle();
        auto *view = child<BrowserView>(m_form, "wb1");
        // One press of F6 has to be enough to reach the first command, whatever had the keyboard
        // in the page.
        QTest::keyClick(window, Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(m_form, "btn3")->hasFocus(), 5000);
        QTest::keyClick(window, Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(m_form, "img1")->hasFocus(), 5000);
        QTest::keyClick(window, Qt::Key_Home);
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(m_form, "btn3")->hasFocus(), 5000);
        QTest::keyClick(window, Qt::Key_End);
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(m_form, "img1")->hasFocus(), 5000);
        // Inside the toolbar Shift+Tab goes back one stop, from the logo to btn7; it leaves for
        // the page when pressed on the first command.
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(m_form, "btn7")->hasFocus(), 5000);
        QTest::keyClick(window, Qt::Key_Home);
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(focusInPage(view), 5000);
    }

    // A press with the mouse does its command and leaves the keyboard where it was: in the
    // page's field being typed in.
    void mousePressOnTheToolbarLeavesTheFocusInThePage_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("求购信息") << "btn2";
        QTest::newRow("logo") << "img1";
    }

    void mousePressOnTheToolbarLeavesTheFocusInThePage()
    {
        QFETCH(QString, control);
        QVERIFY(showActive());
        auto *view = child<BrowserView>(m_form, "wb1");
        // The spy is set up before the page is given its content, so that the end of that load
        // cannot be missed.
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        view->page()->setHtml(QStringLiteral("<input id=field autofocus>"), QUrl(QStringLiteral("http://www.zorvani.com/")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        view->setFocus();
        // Asks the page for the id of its focused element and runs the event loop until the answer
        // comes. A timeout gives a text that matches no element here, so it shows up as a failed
        // comparison.
        const auto activeElement = [view]() -> QString {
            QString id;
            bool done = false;
            view->page()->runJavaScript(QStringLiteral("document.activeElement.id"), [&](const QVariant &value) {
                id = value.toString();
                done = true;
            });
            return QTest::qWaitFor([&] { return done; }, 10000) ? id : QStringLiteral("(no answer)");
        };
        // The page may set its focus after the load has been reported, so the question is asked
        // again until the field has it.
        QTRY_COMPARE_WITH_TIMEOUT(activeElement(), QStringLiteral("field"), 10000);

        QWidget *pressed = child<QWidget>(m_form, qPrintable(control));
        QTest::mouseClick(pressed, Qt::LeftButton, Qt::NoModifier, pressed->rect().center());
        // The logo leaves the document in place, so the field itself can be asked about. btn2
        // replaces the document, and what remains to check is that the keyboard is still in the
        // view.
        if (control == QStringLiteral("img1")) {
            QCOMPARE(m_browser.opened.size(), 1);
            QCOMPARE(activeElement(), QStringLiteral("field"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(view->page()->requestedUrl(), QUrl(QStringLiteral("http://www.zorvani.com/qg/")), 5000);
        }
        // A button that took the focus on a click would fail here, even if it handed it on later
        // to nobody.
        QVERIFY(!pressed->hasFocus());
        QVERIFY(focusInPage(view));
    }

    // The control with the keyboard carries a mark in the highlight colour around it.
    void focusMarkShowsOnTheControlWithTheKeyboard_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("用户登陆") << "btn3";
        QTest::newRow("论坛") << "btn7";
        QTest::newRow("logo") << "img1";
    }

    void focusMarkShowsOnTheControlWithTheKeyboard()
    {
        QFETCH(QString, control);
        QVERIFY(showActive());
        QWidget *target = child<QWidget>(m_form, qPrintable(control));
        // Taken from the control's own palette, so the test holds under whatever colours the style
        // uses.
        const QColor highlight = target->palette().color(QPalette::Highlight);
        // Counts how many of four points, each one pixel in from the middle of an edge, have
        // exactly the highlight colour. For a button of 55 by 67 they are (1,33), (53,33), (27,1)
        // and (27,65).
        const auto markedEdges = [&] {
            const QImage image = target->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The grabbed picture is in device pixels while the points are in widget units: at a
            // ratio of 2 the point (53,33) is read at (106,66).
            const qreal ratio = image.devicePixelRatio();
            int marked = 0;
            for (const QPoint at : {QPoint(1, target->height() / 2), QPoint(target->width() - 2, target->height() / 2),
                                    QPoint(target->width() / 2, 1), QPoint(target->width() / 2, target->height() - 2)})
                marked += QColor(image.pixel((QPointF(at) * ratio).toPoint())) == highlight;
            return marked;
        };
        // Without the keyboard there must be no mark, which also shows that the highlight colour
        // does not occur at these points anyway.
        QCOMPARE(markedEdges(), 0);
        // The keys bring the focus to the logo, the last stop. For the other rows it is moved on
        // with the reason Tab, so that it still counts as coming from the keyboard.
        QTest::keyClick(m_form->windowHandle(), Qt::Key_F6);
        QTest::keyClick(m_form->windowHandle(), Qt::Key_End);
        if (control != QStringLiteral("img1"))
            target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 5000);
        QCOMPARE(markedEdges(), 4);
    }

    // What a screen reader says: the windows' titles, the toolbar's captions, and the logo as
    // a named button whose press action opens the portal in the browser.
    void toolbarAndLogoAsAScreenReaderSeesThem()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QCOMPARE(accessibleName(m_form), QStringLiteral("Quillmoor"));
        // The logo's panel and the toolbar are checked further down; here the top window must give
        // its title and the role of a window.
        QCOMPARE(QAccessible::queryAccessibleInterface(m_form)->role(), QAccessible::Window);
        const QStringList names = {accessibleName(child<QWidget>(m_form, "btn3")), accessibleName(child<QWidget>(m_form, "btn2")),
                                   accessibleName(child<QWidget>(m_form, "btn1")), accessibleName(child<QWidget>(m_form, "btn9")),
                                   accessibleName(child<QWidget>(m_form, "btn7"))};
        QCOMPARE(names, QStringList({"用户登陆", "求购信息", "供应信息", "企业网店", "论坛"}));
        // The second call makes the text for the failure message, naming the controls at fault.
        QVERIFY2(unnamedControls(child<QWidget>(m_form, "tlb1")).isEmpty(),
                 qPrintable(unnamedControls(child<QWidget>(m_form, "tlb1")).join(", ")));

        QAccessibleInterface *logo = QAccessible::queryAccessibleInterface(child<QWidget>(m_form, "img1"));
        QCOMPARE(logo->role(), QAccessible::Button);
        QCOMPARE(logo->text(QAccessible::Name), QStringLiteral("访问Zorvani"));
        // A screen reader's user must be able to get to the logo, so being named as a button is
        // not enough.
        QVERIFY(logo->state().focusable);
        QAccessibleActionInterface *actions = logo->actionInterface();
        QVERIFY(actions);
        // The list must hold the press action and nothing else.
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // Goes through the accessibility interface and not the mouse, and has to end in the same
        // opened address as a click.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE_WITH_TIMEOUT(m_browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.zorvani.com/?PG=HOME"))}, 5000);
    }

    // Our own dialogs: a title, and a name for every control a screen reader can reach.
    void ownDialogsNameEveryControl_data()
    {
        // The first column is a key that the test turns into a dialog; a value it does not know
        // falls through to the login dialog.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("alert") << "alert" << "来自网页的消息";
        QTest::newRow("confirm") << "confirm" << "来自网页的消息";
        QTest::newRow("prompt, second box") << "prompt" << "来自网页的消息";
        QTest::newRow("leave page") << "leave" << "来自网页的消息";
        QTest::newRow("log-in prompt") << "credentials" << "需要登录";
        QTest::newRow("login dialog") << "login" << "用户登陆";
    }

    void ownDialogsNameEveryControl()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Declared inside the test, so the dialog is destroyed on return, before cleanup() frees
        // the main window and the program it was made with.
        std::unique_ptr<QDialog> shown;
        const QString origin = QStringLiteral("www.zorvani.com 上的网页显示：");
        if (dialog == QStringLiteral("alert"))
            shown = std::make_unique<PageMessageBox>(PageMessageBox::Kind::Alert, origin, QStringLiteral("你好"), m_form);
        else if (dialog == QStringLiteral("confirm"))
            shown = std::make_unique<PageMessageBox>(PageMessageBox::Kind::Confirm, origin, QStringLiteral("继续？"), m_form);
        else if (dialog == QStringLiteral("leave"))
            shown = std::make_unique<PageMessageBox>(PageMessageBox::Kind::LeavePage, origin, QString(), m_form);
        else if (dialog == QStringLiteral("prompt")) {
            // The box keeps its own type until OfferOptOut() has been called, which QDialog does
            // not have. The call comes before the dialog is shown, so what it offers is part of
            // the tree checked below.
            auto box = std::make_unique<PageMessageBox>(PageMessageBox::Kind::Prompt, origin, QStringLiteral("姓名？"), m_form);
            box->OfferOptOut();
            shown = std::move(box);
        } else if (dialog == QStringLiteral("credentials")) {
            auto box = std::make_unique<CredentialsDialog>(QStringLiteral("http://www.zorvani.com"), QStringLiteral("会员区"), m_form);
            box->OfferOptOut();
            shown = std::move(box);
        } else {
            shown = std::make_unique<TForm2>(m_program->Browsing());
        }
        // show() and not exec(), so the test goes on while the dialog is up.
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCOMPARE(shown->windowTitle(), title);
        QCOMPARE(accessibleName(shown.get()), title);
        const QStringList unnamed = unnamedControls(shown.get());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        if (dialog == QStringLiteral("credentials")) {
            // A label standing next to a field does not name it by itself, so the two fields are
            // compared with their exact names.
            QCOMPARE(accessibleName(shown->findChild<QLineEdit *>(QStringLiteral("userName"))), QStringLiteral("用户名"));
            QCOMPARE(accessibleName(shown->findChild<QLineEdit *>(QStringLiteral("password"))), QStringLiteral("密码"));
        }
    }

    void loginDialogIsModalToTheMainWindowAndIgnoresEscape()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // The home page's load may still be on its way (the engine forgets the requested
        // address when it commits): what counts is that nothing else is shown in the view.
        const QUrl home(QStringLiteral("http://www.zorvani.com/?PG=HOME"));
        QWebEnginePage *page = child<BrowserView>(m_form, "wb1")->page();
        // Set up before the dialog opens, to record the address changes of the main view during
        // the whole time it is up.
        QSignalSpy shown(page, &QWebEnginePage::urlChanged);
        // The first callable opens the dialog and returns when it has closed; the second runs
        // meanwhile, with the dialog on the screen.
        const CheckedDialog login = CheckWhileShown<TForm2>([this] { m_form->btn3Click(); }, [&](QPointer<TForm2> &seen) {
            QCOMPARE(seen->windowTitle(), QStringLiteral("用户登陆"));
            QCOMPARE(seen->size(), QSize(610, 401));
            // Equal limits make the size fixed, so the user cannot resize the dialog.
            QCOMPARE(seen->minimumSize(), seen->maximumSize());
            QVERIFY(!(seen->windowFlags() & Qt::WindowMinimizeButtonHint));
            QVERIFY(!(seen->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(seen->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(seen->parent() == nullptr);  // the application's, not the main window's
            QCOMPARE(seen->View()->page()->requestedUrl(), QUrl(QStringLiteral("http://www.zorvani.com/?PG=LOGIN2")));
            QCOMPARE(seen->View()->geometry(), QRect(0, 0, 610, 401));
            QVERIFY(QGuiApplication::modalWindow() == seen->windowHandle());
            // QDialog closes on Escape by default, so the dialog must still be visible after the
            // key.
            QTest::keyClick(seen.data(), Qt::Key_Escape);
            QVERIFY(seen->isVisible());
        });
        // A QVERIFY inside the callback returns from the callback alone. These two checks look at
        // the outcome from outside: that the dialog was seen at all, and that it did not outlive
        // its showing.
        QVERIFY(login.checked);
        QVERIFY(login.destroyed);  // when the modal showing ended
        // url() gives the page's current address and not the one asked for, so the load may need a
        // while to get there.
        QTRY_COMPARE_WITH_TIMEOUT(page->url(), home, 10000);
        // The engine may clear the address for a moment while the home page's first load
        // settles; any other address is a navigation the dialog let through.
        for (const QList<QVariant> &change : std::as_const(shown)) {
            const QUrl address = change.at(0).toUrl();
            QVERIFY2(address.isEmpty() || address == home, qPrintable(address.toString()));
        }
    }

    // The rows come from a shared table, so the same cases can be applied to other windows.
    void dialogsInFrontOfTheMainWindowAreAdjusted_data() { AddDialogAdjustmentRows(); }

    void dialogsInFrontOfTheMainWindowAreAdjusted()
    {
        // The caption is what the box is built from; judging the outcome is left to
        // CompareWithDialogAdjustmentRow().
        QFETCH(QString, caption);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // The main window is the parent, which puts the box in front of it; the next test uses the
        // login dialog as parent instead.
        QMessageBox box(QMessageBox::Information, caption, QStringLiteral("text"), QMessageBox::Ok, m_form);
        CompareWithDialogAdjustmentRow(ExecAndSee(box), m_application->Icon().Picture());
    }

    void dialogsInFrontOfTheLoginDialogAreLeftAlone()
    {
        // Built directly, without the main window being shown. The box is declared after its
        // parent, so it is destroyed first and the parent does not delete an object on the stack.
        TForm2 login(m_program->Browsing());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QMessageBox box(QMessageBox::Information, QStringLiteral("Script Problem"), QStringLiteral("text"),
                        QMessageBox::Ok, &login);
        QVERIFY(ExecAndSee(box).stillShown);
    }

    void pageAlertInTheMainWindowShowsOurBoxWithTheApplicationIcon()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        auto *view = child<BrowserView>(m_form, "wb1");
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        view->page()->setHtml(QStringLiteral("<p>page</p>"), QUrl(QStringLiteral("http://www.zorvani.com/")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QString caption, text;
        qint64 iconKey = 0;
        // Ready before the script runs, because alert() holds the script until the box has been
        // answered.
        AnswerDialogs<PageMessageBox> answer([&](PageMessageBox *box) {
            caption = box->windowTitle();
            text = box->findChild<QLabel *>(QStringLiteral("origin"))->text() + QLatin1Char('\n')
                + box->findChild<QTextEdit *>(QStringLiteral("message"))->toPlainText();
            // The key is read while the box exists; copies of one icon share the same key, which
            // lets the icons be compared below without looking at pixels.
            iconKey = box->windowIcon().cacheKey();
            box->accept();
        });
        view->page()->runJavaScript(QStringLiteral("alert('hello'); document.title = 'after';"));
        // The title is set by the statement after alert(), so its change proves that the page's
        // script went on once the box was accepted.
        QTRY_COMPARE_WITH_TIMEOUT(view->page()->title(), QStringLiteral("after"), 20000);
        QCOMPARE(answer.Answered(), 1);
        QCOMPARE(caption, QStringLiteral("来自网页的消息"));
        QVERIFY2(text.contains(QStringLiteral("www.zorvani.com")) && text.contains(QStringLiteral("hello")),
                 qPrintable(text));
        QCOMPARE(iconKey, m_application->Icon().Picture().cacheKey());
    }

    void wheelGivesTheFocusToThePageUnderThePointer()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_form->activateWindow();
        auto *view = child<BrowserView>(m_form, "wb1");
        // The engine's inner widget takes the input for the view; the view itself is used if it
        // names no such widget.
        QWidget *page = view->focusProxy() ? view->focusProxy() : view;
        auto *other = new QLineEdit(m_form);  // something else holds the focus first
        // The field lies over the toolbar, to the right of its last item, which ends at 517, and
        // above the page, which starts at 71. It does not cover the point the wheel is turned at.
        other->setGeometry(600, 10, 100, 20);
        other->show();
        other->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), 5000);

        const QPointF at(100, 100);
        // The angle is in eighths of a degree, so -120 is 15 degrees, one notch of a usual wheel,
        // towards the user.
        QWheelEvent wheel(at, page->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent through the application, so that event filters installed on it see the wheel before
        // the page does.
        QApplication::sendEvent(page, &wheel);
        QTRY_VERIFY_WITH_TIMEOUT(page->hasFocus(), 5000);
        delete other;
    }

    void downloadAsksWhereToSaveAndShowsItsProgressUntilDone()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Removes the folder with the saved file when the test returns; the file object below is
        // declared later and so is closed first.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("saved-report.txt"));
        QString suggested;
        QString chosen;
        QPointer<DownloadProgress> progress;
        QString saveTitle;
        // Both answers are set up before the download starts, as the save dialog comes up in
        // answer to it.
        AnswerDialogs<QFileDialog> answerSave([&](QFileDialog *dialog) {
            saveTitle = accessibleName(dialog);
            // Read before selectFile() replaces it, as this is the name the program itself
            // proposed.
            suggested = dialog->selectedFiles().value(0);
            // The file is taken from the dialog's own signal and not from the name selected here,
            // because the two may differ.
            connect(dialog, &QFileDialog::fileSelected, this, [&](const QString &file) { chosen = file; });
            dialog->selectFile(target);
            // accept() is protected in QFileDialog and public in QDialog; the call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        // The progress window is remembered and left open. The guarded pointer turns null if the
        // window is deleted, so the checks below notice that.
        AnswerDialogs<DownloadProgress> seeProgress([&](DownloadProgress *shown) { progress = shown; });
        auto *view = child<BrowserView>(m_form, "wb1");
        // The data address carries its content in itself, so no server is needed; %20 becomes a
        // space, which gives the 17 bytes compared at the end.
        view->page()->download(QUrl(QStringLiteral("data:text/plain,quarterly%20figures")), QStringLiteral("report.txt"));
        // The dialog fills in its new folder in the background and now and then keeps the
        // suggested name over the one given to it: what counts is that the file goes exactly
        // where the dialog answered, in the folder chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!chosen.isEmpty(), 20000);
        QCOMPARE(QFileInfo(chosen).absolutePath(), QFileInfo(target).absolutePath());
        // The file may exist before it is complete. Its content is therefore read further down,
        // after the status says that the download is done.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(chosen), 20000);
        QCOMPARE(suggested, QDir(Downloads::DownloadFolder()).filePath(QStringLiteral("report.txt")));
        QCOMPARE(saveTitle, QStringLiteral("保存文件"));
        QTRY_VERIFY_WITH_TIMEOUT(progress, 5000);
        QCOMPARE(accessibleName(progress), QStringLiteral("下载"));
        QVERIFY2(unnamedControls(progress).isEmpty(), qPrintable(unnamedControls(progress).join(", ")));
        QTRY_VERIFY_WITH_TIMEOUT(progress->findChild<QLabel *>(QStringLiteral("status"))->text().startsWith(
                                     QStringLiteral("已完成")),
                                 10000);
        QFile saved(chosen);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("quarterly figures"));
        progress->close();
    }
};

QUILLMOOR_GUI_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
