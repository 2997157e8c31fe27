// The main window's states with the real Qt backend of the application window: the close rule
// and the end of the session, the close rule with no icon in the notification area, the
// icon's left press, and the login dialog going and coming back with the main window.

#include "tests/gui/app/GuiTestEnvironment.h"

#include "platform/Application.h"
#include "app/browser/BrowserProfile.h"
#include "tray/DDTray.h"
#include "platform/SessionEnd.h"
#include "tests/unit/tray/TrayFakes.h"
#include "app/unt_login.h"
#include "platform/qt/QtApplicationWindow.h"
#include "app/unt_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>
#include <QtTest>

#include <functional>

class MainWindowStatesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<BrowserProfile> m_browsing;
    std::unique_ptr<Application> m_application;
    MessageWindows m_messageWindows;
    FakeNotifyArea m_notifyArea;  // accepts the icon unless told otherwise
    std::unique_ptr<FakeTrayPlatform> m_tray;
    FakeSessionEvents m_sessionEvents;
    std::unique_ptr<SessionEnd> m_session;
    std::unique_ptr<TForm1> m_form;

    void showForm()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Runs check while the login dialog is open (from inside its modal showing); closes the
    // dialog afterwards whatever happened. Returns whether check ran to its end.
    bool withLoginDialog(const std::function<void(QPointer<TForm2> &)> &check)
    {
        bool finished = false;
        QPointer<TForm2> dialog;
        QTimer::singleShot(0, this, [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<TForm2 *>(window))
                    dialog = found;
            const auto closeDialog = qScopeGuard([&] {
                if (dialog)
                    dialog->close();
            });
            if (!dialog || !QTest::qWaitForWindowExposed(dialog.data()))
                return;
            check(dialog);
            finished = !QTest::currentTestFailed();
        });
        m_form->btn3Click();
        return finished && !dialog;  // the dialog is destroyed when its showing ends
    }

private slots:
    void initTestCase() { m_browsing = std::make_unique<BrowserProfile>(); }
    void cleanupTestCase() { m_browsing.reset(); }

    void init()
    {
        m_notifyArea.failAdds = false;
        m_application = std::make_unique<Application>();
        m_application->SetIcon(QIcon(QPixmap(32, 32)));
        m_tray = std::make_unique<FakeTrayPlatform>(*m_application, m_messageWindows, m_notifyArea);
        m_session = std::make_unique<SessionEnd>(m_sessionEvents, m_messageWindows);
        m_form = std::make_unique<TForm1>(*m_application, *m_browsing, *m_tray, *m_session,
                                          &QtApplicationWindow::Make);
    }

    void cleanup()
    {
        m_form.reset();
        m_session.reset();
        m_tray.reset();
        m_application.reset();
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
        m_sessionEvents.play(script);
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
            m_notifyArea.failAdds = true;
            icon->SetEnabled(false);
            icon->SetEnabled(true);
        } else {
            m_notifyArea.shown.clear();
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
        m_messageWindows.Send(m_form->TrayIcon()->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
        m_messageWindows.Send(m_form->TrayIcon()->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONUP);
        QVERIFY(!m_application->IsMinimized());
        QVERIFY(!m_application->IsHidden());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isVisible() && !m_form->isMinimized(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->windowHandle()->isExposed(), 5000);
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
            m_notifyArea.shown.clear();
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

            m_messageWindows.Send(m_form->TrayIcon()->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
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
