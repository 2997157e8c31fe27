// The main window's states with the real Qt backend of the application window: the close rule
// and the end of the session, the close rule with no icon in the notification area, the
// icon's left press, and the login dialog going and coming back with the main window.

#include "app/Quillmoor.h"
#include "app/unt_login.h"
#include "app/unt_main.h"
#include "platform/Application.h"
#include "platform/qt/QtApplicationWindow.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tray/DDTray.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

class MainWindowStatesTest : public QObject {
    Q_OBJECT
private:
    FakeDesktop m_desktop;  // its notification area accepts the icon unless told otherwise
    std::unique_ptr<Quillmoor> m_program;
    TForm1 *m_form = nullptr;
    Application *m_application = nullptr;

    void showForm()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    MessageWindows &messageWindows() { return m_program->Messages(); }

    // Runs check while the login dialog is open (from inside its modal showing); closes the
    // dialog afterwards whatever happened. Returns whether check ran to its end.
    bool withLoginDialog(const std::function<void(QPointer<TForm2> &)> &check)
    {
        const CheckedDialog login = CheckWhileShown<TForm2>([this] { m_form->btn3Click(); }, check);
        return login.checked && login.destroyed;  // the dialog is destroyed when its showing ends
    }

private slots:
    void init()
    {
        m_program = std::make_unique<Quillmoor>(m_desktop.Services(&QtApplicationWindow::Make));
        m_form = &m_program->MainWindow();
        m_application = &m_program->App();
    }

    void cleanup()
    {
        m_form = nullptr;
        m_application = nullptr;
        m_program.reset();
    }

    // The close rule stands aside only once the program is really ending.
    void closeAfterSessionEvents_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nothing: hides") << QStringList{} << false;
        QTest::newRow("checkpoint: hides") << QStringList{"commit"} << false;
        QTest::newRow("log-out called off: hides") << QStringList{"commit", "commit"} << false;
        QTest::newRow("die: closes") << QStringList{"commit", "quit"} << true;
        QTest::newRow("the application's quit: closes") << QStringList{"quit"} << true;
    }
    void closeAfterSessionEvents()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, closes);
        showForm();
        m_desktop.sessionEvents->play(script);
        QCOMPARE(m_form->close(), closes);
        if (!closes) {
            QVERIFY(m_application->IsHidden());
            QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 5000);
        }
    }

    // Without its icon in the notification area a hidden program would be out of reach.
    void noIconInTheArea_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("icon refused") << "refused";
        QTest::newRow("tray host gone") << "host gone";
    }
    void noIconInTheArea()
    {
        QFETCH(QString, how);
        showForm();
        TDDTrayIcon *icon = m_form->TrayIcon();
        QVERIFY(icon->InNotificationArea());
        if (how == "refused") {
            m_desktop.notifyArea->failAdds = true;
            icon->SetEnabled(false);
            icon->SetEnabled(true);
        } else {
            m_desktop.notifyArea->shown.clear();
        }
        QVERIFY(!icon->InNotificationArea());

        // A minimise leaves the window iconified, with its taskbar entry.
        m_form->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(m_application->IsMinimized(), 5000);
        QVERIFY(!m_application->IsHidden());
        QVERIFY(m_form->isVisible());
        m_application->Restore();
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isMinimized() && m_form->isVisible(), 5000);

        // The close command ends the program.
        QVERIFY(m_form->close());
    }

    void leftPressOnTheIconRestoresTheHiddenWindow()
    {
        showForm();
        QVERIFY(!m_form->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 5000);
        QVERIFY(m_application->IsHidden());
        messageWindows().Send(m_form->TrayIcon()->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
        messageWindows().Send(m_form->TrayIcon()->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONUP);
        QVERIFY(!m_application->IsMinimized());
        QVERIFY(!m_application->IsHidden());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isVisible() && !m_form->isMinimized(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->windowHandle()->isExposed(), 5000);
    }

    // A program put back on the taskbar iconic (no icon to come back by) stays there until the
    // user takes it. mutter reports such a window normal for a moment while it takes it on;
    // only a restore that also activates the window (the taskbar's, a switch to it) or a use
    // of the window is the user's. Taken at once, the passing report raised the window with
    // the focus.
    void windowPutBackIconicIsRestoredOnlyWhenTheUserTakesIt_data()
    {
        QTest::addColumn<QStringList>("restore");  // the command that asks the window manager
        QTest::addColumn<bool>("activates");
        // A pager's request, as a taskbar sends it: the window manager gives the focus.
        QTest::newRow("taskbar") << QStringList{"xdotool", "windowactivate", "--sync", "%1"} << true;
        // An application's request, which the window manager may answer without the focus
        // for a window that asked for none: the user's close is then what shows it is theirs.
        QTest::newRow("no focus given, then closed") << QStringList{"wmctrl", "-ia", "%1"} << false;
    }
    void windowPutBackIconicIsRestoredOnlyWhenTheUserTakesIt()
    {
        QFETCH(QStringList, restore);
        QFETCH(bool, activates);
        showForm();
        QVERIFY(!m_form->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 5000);
        // The window the user works in meanwhile.
        QWidget other;
        other.setWindowTitle(QStringLiteral("another window"));
        other.setGeometry(40, 40, 300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_application->ShowWindow(SW_SHOWMINNOACTIVE);  // where the wait for a lost icon leads
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isVisible() && m_form->isMinimized(), 5000);
        QVERIFY(m_application->IsMinimized());
        QWindow *window = m_form->windowHandle();

        QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
            window, Qt::WindowNoState);
        QVERIFY(!m_form->isMinimized());
        QCoreApplication::processEvents();
        QVERIFY2(m_application->IsMinimized(), "the window manager's passing report taken for a restore");
        QCOMPARE(QApplication::activeWindow(), &other);

        const QString program = restore.takeFirst();
        restore.replaceInStrings(QStringLiteral("%1"), QString::number(window->winId()));
        QCOMPARE(QProcess::execute(program, restore), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->windowHandle()->isExposed() && !m_form->isMinimized(), 5000);
        if (activates)
            QTRY_VERIFY_WITH_TIMEOUT(!m_application->IsMinimized(), 5000);

        // Restored for good: the close rule hides to the icon again.
        QVERIFY(!m_form->close());
        QVERIFY(m_application->IsHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 5000);
    }

    // With a modal dialog away with it, the form cannot take the focus (Qt hands it on to the
    // dialog), so the window manager's report of a normal form is its restore, as before:
    // never a form on the screen blocked by a dialog that is not.
    void windowPutBackIconicWithItsLoginDialogComesBackWithTheDialog()
    {
        showForm();
        const bool finished = withLoginDialog([&](QPointer<TForm2> &dialog) {
            QVERIFY(!m_form->close());
            QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible() && (!dialog || !dialog->isVisible()), 5000);
            m_application->ShowWindow(SW_SHOWMINNOACTIVE);
            QTRY_VERIFY_WITH_TIMEOUT(m_form->isVisible() && m_form->isMinimized(), 5000);

            QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
                m_form->windowHandle(), Qt::WindowNoState);
            QTRY_VERIFY_WITH_TIMEOUT(!m_application->IsMinimized(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->isVisible() && dialog->windowHandle()->isExposed(), 5000);
        });
        QVERIFY(finished);
    }

    // Every road that takes the application away takes the login dialog with it, without
    // ending its showing, and a restore brings both back, the dialog in front with what was
    // typed in it.
    void loginDialogGoesAndComesBackWithTheWindow_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("hidden");  // to the icon, or minimised on the taskbar
        QTest::newRow("close to the icon") << "close" << true;
        QTest::newRow("main window iconified") << "iconify main" << true;
        QTest::newRow("dialog iconified") << "iconify dialog" << true;
        QTest::newRow("no icon: main window iconified") << "iconify main, no icon" << false;
    }
    void loginDialogGoesAndComesBackWithTheWindow()
    {
        QFETCH(QString, road);
        QFETCH(bool, hidden);
        showForm();
        if (road.endsWith("no icon"))
            m_desktop.notifyArea->shown.clear();
        const bool finished = withLoginDialog([&](QPointer<TForm2> &dialog) {
            // Something typed into the dialog, to be found again.
            auto *typed = new QLineEdit(dialog.data());
            typed->setObjectName(QStringLiteral("typed"));
            typed->show();
            QTest::keyClicks(typed, QStringLiteral("alice"));

            if (road == "close")
                m_application->SysCommand(SC_MINIMIZE);  // where the close rule leads
            else if (road.startsWith("iconify main"))
                m_form->windowHandle()->showMinimized();
            else
                dialog->windowHandle()->showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(m_application->IsMinimized(), 5000);
            QCOMPARE(m_application->IsHidden(), hidden);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 5000);
            QVERIFY(dialog);
            QCOMPARE(m_form->isVisible(), !hidden);

            messageWindows().Send(m_form->TrayIcon()->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
            QTRY_VERIFY2_WITH_TIMEOUT(dialog && dialog->isVisible() && m_form->isVisible(),
                                      qPrintable(QStringLiteral("dialog %1 shown %2, form shown %3")
                                                     .arg(dialog ? "alive" : "gone")
                                                     .arg(dialog && dialog->isVisible())
                                                     .arg(m_form->isVisible())),
                                      5000);
            QVERIFY(!m_form->isMinimized());
            QVERIFY(!dialog->isMinimized());
            QTRY_VERIFY_WITH_TIMEOUT(dialog->windowHandle()->isExposed(), 5000);
            QCOMPARE(QApplication::activeModalWidget(), dialog.data());
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), dialog.data(), 5000);
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("typed"))->text(), QStringLiteral("alice"));
        });
        QVERIFY(finished);
    }
};

QUILLMOOR_GUI_TEST_MAIN(MainWindowStatesTest)
#include "tst_main_window_states.moc"
