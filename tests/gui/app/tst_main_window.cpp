// The main window and the login dialog with real widgets and the real engine.

#include "tests/gui/app/GuiTestEnvironment.h"

#include "platform/Application.h"
#include "platform/ApplicationWindow.h"
#include "tray/DDTray.h"
#include "tests/unit/tray/TrayFakes.h"
#include "app/browser/BrowserHostFilter.h"
#include "app/browser/BrowserProfile.h"
#include "app/browser/BrowserView.h"
#include "app/browser/DownloadProgress.h"
#include "app/browser/Downloads.h"
#include "platform/SessionEnd.h"
#include "app/browser/PageMessageBox.h"
#include "app/unt_login.h"
#include "platform/qt/QtApplicationWindow.h"
#include "app/unt_main.h"

#include <algorithm>

#include <QApplication>
#include <QScopeGuard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWheelEvent>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QtTest>

namespace {
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Application> m_application;
    std::unique_ptr<BrowserProfile> m_browsing;
    // The notification area accepts the icon: the close rule hides to it.
    MessageWindows m_messageWindows;
    FakeNotifyArea m_notifyArea;
    std::unique_ptr<FakeTrayPlatform> m_tray;
    FakeSessionEvents m_sessionEvents;
    std::unique_ptr<SessionEnd> m_session;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<BrowserHostFilter> m_filter;
    FakeApplicationWindow m_fakeWindow;

    // How often the windows were sent away: iconified, or (the icon being in the area)
    // withdrawn to it in one step.
    int minimizeCalls() const
    {
        return static_cast<int>(m_fakeWindow.calls.count(QStringLiteral("minimize"))
                                + m_fakeWindow.calls.count(QStringLiteral("hide")));
    }

private slots:
    // One browsing state for the whole run, as in the program: a profile of the same name made
    // again while the engine still winds the last one down is not something the program does.
    void initTestCase() { m_browsing = std::make_unique<BrowserProfile>(); }
    void cleanupTestCase() { m_browsing.reset(); }

    void init()
    {
        m_application = std::make_unique<Application>();
        m_application->SetIcon(QIcon(QPixmap(32, 32)));
        m_tray = std::make_unique<FakeTrayPlatform>(*m_application, m_messageWindows, m_notifyArea);
        m_session = std::make_unique<SessionEnd>(m_sessionEvents, m_messageWindows);
        m_form = std::make_unique<TForm1>(*m_application, *m_browsing, *m_tray, *m_session,
                                          &QtApplicationWindow::Make);
        m_filter = std::make_unique<BrowserHostFilter>(m_form.get(), m_application->Icon().Picture());
        qApp->installEventFilter(m_filter.get());
        m_fakeWindow.calls.clear();
    }

    void cleanup()
    {
        qApp->removeEventFilter(m_filter.get());
        m_filter.reset();
        m_form.reset();
        m_session.reset();
        m_tray.reset();
        m_application.reset();
    }

    void layoutAtDesignSize()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Quillmoor"));
        QCOMPARE(m_form->size(), QSize(974, 562));
        QCOMPARE(m_form->font().pixelSize(), 12);
        QCOMPARE(m_form->font().families().value(0), QStringLiteral("宋体"));

        auto *toolbar = child<QWidget>(m_form.get(), "tlb1");
        QCOMPARE(toolbar->geometry(), QRect(0, 0, 974, 71));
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
                QVERIFY2(!qobject_cast<QToolButton *>(widget), item.name);
            }
        }
        const QStringList captions = {child<QToolButton>(toolbar, "btn3")->text(),
                                      child<QToolButton>(toolbar, "btn2")->text(),
                                      child<QToolButton>(toolbar, "btn1")->text(),
                                      child<QToolButton>(toolbar, "btn9")->text(),
                                      child<QToolButton>(toolbar, "btn7")->text()};
        QCOMPARE(captions, QStringList({"用户登陆", "求购信息", "供应信息", "企业网店", "论坛"}));
        auto *logo = child<QWidget>(toolbar, "img1");
        QCOMPARE(logo->geometry(), QRect(0, 0, 210, 67));
        QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(child<BrowserView>(m_form.get(), "wb1")->geometry(), QRect(0, 71, 974, 491));
    }

    void homePageRequestedBeforeFirstShow()
    {
        auto *view = child<BrowserView>(m_form.get(), "wb1");
        QVERIFY(!m_form->isVisible());
        QCOMPARE(view->page()->requestedUrl(), QUrl(QStringLiteral("http://www.zorvani.com/?PG=HOME")));
    }

    void closeRule_data()
    {
        QTest::addColumn<quint32>("command");
        QTest::addColumn<bool>("exitRequested");
        QTest::addColumn<bool>("minimized");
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
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_application->SetMainWindow(&m_fakeWindow);
        int minimizeEvents = 0;
        m_application->OnMinimize = TNotifyEvent(this, [&](QObject *) { ++minimizeEvents; });
        if (exitRequested) {
            // pm_exitClick sets the flag and closes: the window really goes.
            m_form->pm_exitClick();
            QVERIFY(!m_form->isVisible());
            QCOMPARE(minimizeCalls(), 0);
            return;
        }
        TMessage message{WM_SYSCOMMAND, command, 0, 0};
        m_form->WMSysCommand(message);
        QCOMPARE(m_application->IsMinimized(), minimized);
        QCOMPARE(minimizeCalls(), 1);
        QCOMPARE(minimizeEvents, 1);
        QVERIFY(m_form->isVisible());  // the fake window did not really minimise
    }

    void closeButtonMinimisesInsteadOfClosing()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_application->SetMainWindow(&m_fakeWindow);
        QVERIFY(!m_form->close());  // the close event is refused ...
        QCOMPARE(minimizeCalls(), 1);  // ... and the application minimised instead
        QVERIFY(!m_form->ExitRequested());
        m_form->Terminate();  // a request from outside closes for real
        QVERIFY(!m_form->isVisible());
    }

    void aTrayHostThatAppearsLateGetsTheIconAndCloseThenHides_data()
    {
        // The desktop's broadcast reaches the program's message windows in no set order.
        QTest::addColumn<bool>("reverse");
        QTest::newRow("windows in the order they were made") << false;
        QTest::newRow("windows in the reverse order") << true;
    }

    void aTrayHostThatAppearsLateGetsTheIconAndCloseThenHides()
    {
        QFETCH(bool, reverse);
        // No tray host when the program starts: the icon's add fails and it stays off.
        m_form.reset();
        const QList<HWND> earlier = m_messageWindows.Windows();
        m_notifyArea.failAdds = true;
        const auto acceptAddsAgain = qScopeGuard([this] { m_notifyArea.failAdds = false; });
        m_form = std::make_unique<TForm1>(*m_application, *m_browsing, *m_tray, *m_session,
                                          &QtApplicationWindow::Make);
        QList<HWND> windows;
        for (HWND window : m_messageWindows.Windows())
            if (!earlier.contains(window))
                windows.append(window);
        std::sort(windows.begin(), windows.end());
        if (reverse)
            std::reverse(windows.begin(), windows.end());
        QVERIFY(windows.size() >= 2);
        QVERIFY(m_notifyArea.shown.isEmpty());

        // A host appears and says so.
        m_notifyArea.failAdds = false;
        m_notifyArea.requests.clear();
        const UINT taskbarCreated = MessageWindows::RegisterWindowMessage("TaskbarCreated");
        for (HWND window : std::as_const(windows))
            m_messageWindows.Send(window, taskbarCreated);
        QTRY_COMPARE_WITH_TIMEOUT(m_notifyArea.shown.size(), 1, 2000);
        QCoreApplication::processEvents();  // whatever the broadcast left queued runs now
        QCOMPARE(m_notifyArea.messages().count(NIM_ADD), 1);

        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_application->SetMainWindow(&m_fakeWindow);
        QVERIFY(!m_form->close());  // hidden to the icon, not ended
        QCOMPARE(minimizeCalls(), 1);
    }

    void loginDialogIsModalToTheMainWindowAndIgnoresEscape()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QPointer<TForm2> seen;
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TForm2 *>(window))
                    seen = dialog;
            // Whatever a check below says, the dialog must close, or the test would hang.
            const auto closeDialog = qScopeGuard([&] {
                if (seen)
                    seen->close();
            });
            QVERIFY(seen);
            QVERIFY(QTest::qWaitForWindowExposed(seen.data()));
            QCOMPARE(seen->windowTitle(), QStringLiteral("用户登陆"));
            QCOMPARE(seen->size(), QSize(610, 401));
            QCOMPARE(seen->minimumSize(), seen->maximumSize());
            QVERIFY(!(seen->windowFlags() & Qt::WindowMinimizeButtonHint));
            QVERIFY(!(seen->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(seen->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(seen->parent() == nullptr);  // the application's, not the main window's
            QCOMPARE(seen->View()->page()->requestedUrl(), QUrl(QStringLiteral("http://www.zorvani.com/?PG=LOGIN2")));
            QCOMPARE(seen->View()->geometry(), QRect(0, 0, 610, 401));
            QVERIFY(QGuiApplication::modalWindow() == seen->windowHandle());
            QTest::keyClick(seen.data(), Qt::Key_Escape);
            QVERIFY(seen->isVisible());
            checked = true;
        });
        const QUrl before = child<BrowserView>(m_form.get(), "wb1")->page()->requestedUrl();
        m_form->btn3Click();
        QVERIFY(checked);
        QVERIFY(!seen);  // destroyed when the modal showing ended
        QCOMPARE(child<BrowserView>(m_form.get(), "wb1")->page()->requestedUrl(), before);
    }

    void dialogsInFrontOfTheMainWindowAreAdjusted_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("shownCaption");
        QTest::newRow("engine caption emptied") << "Microsoft Internet Explorer" << true << "";
        QTest::newRow("script dismissed") << "Script Problem" << false << "";
        QTest::newRow("error closed") << "An eRRor happened" << false << "";
    }

    void dialogsInFrontOfTheMainWindowAreAdjusted()
    {
        QFETCH(QString, caption);
        QFETCH(bool, stays);
        QFETCH(QString, shownCaption);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QMessageBox box(QMessageBox::Information, caption, QStringLiteral("text"), QMessageBox::Ok, m_form.get());
        QString captionWhileShown;
        bool stillShown = false;
        qint64 iconKey = 0;
        QTimer::singleShot(300, &box, [&] {
            stillShown = box.isVisible();
            captionWhileShown = box.windowTitle();
            iconKey = box.windowIcon().cacheKey();
            box.accept();
        });
        box.exec();
        QCOMPARE(stillShown, stays);
        if (stays) {
            QCOMPARE(captionWhileShown, shownCaption);
            QCOMPARE(iconKey, m_application->Icon().Picture().cacheKey());
        }
    }

    void dialogsInFrontOfTheLoginDialogAreLeftAlone()
    {
        TForm2 login(*m_browsing);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QMessageBox box(QMessageBox::Information, QStringLiteral("Script Problem"), QStringLiteral("text"),
                        QMessageBox::Ok, &login);
        bool stillShown = false;
        QTimer::singleShot(300, &box, [&] {
            stillShown = box.isVisible();
            box.accept();
        });
        box.exec();
        QVERIFY(stillShown);
    }

    void pageAlertInTheMainWindowShowsOurBoxWithTheApplicationIcon()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto *view = child<BrowserView>(m_form.get(), "wb1");
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        view->page()->setHtml(QStringLiteral("<p>page</p>"), QUrl(QStringLiteral("http://www.zorvani.com/")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QString caption, text;
        qint64 iconKey = 0;
        QTimer *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<PageMessageBox *>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                text = box->findChild<QLabel *>(QStringLiteral("origin"))->text() + QLatin1Char('\n')
                    + box->findChild<QTextEdit *>(QStringLiteral("message"))->toPlainText();
                iconKey = box->windowIcon().cacheKey();
                box->accept();
            }
        });
        poll->start(50);
        view->page()->runJavaScript(QStringLiteral("alert('hello'); document.title = 'after';"));
        QTRY_COMPARE_WITH_TIMEOUT(view->page()->title(), QStringLiteral("after"), 20000);
        delete poll;
        QCOMPARE(caption, QStringLiteral("来自网页的消息"));
        QVERIFY2(text.contains(QStringLiteral("www.zorvani.com")) && text.contains(QStringLiteral("hello")),
                 qPrintable(text));
        QCOMPARE(iconKey, m_application->Icon().Picture().cacheKey());
    }

    void wheelGivesTheFocusToThePageUnderThePointer()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
        auto *view = child<BrowserView>(m_form.get(), "wb1");
        QWidget *page = view->focusProxy() ? view->focusProxy() : view;
        auto *other = new QLineEdit(m_form.get());  // something else holds the focus first
        other->setGeometry(600, 10, 100, 20);
        other->show();
        other->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), 5000);

        const QPointF at(100, 100);
        QWheelEvent wheel(at, page->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &wheel);
        QTRY_VERIFY_WITH_TIMEOUT(page->hasFocus(), 5000);
        delete other;
    }

    void downloadAsksWhereToSaveAndShowsItsProgressUntilDone()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        Downloads downloads(m_browsing->profile());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("saved-report.txt"));
        QString suggested;
        QString chosen;
        QPointer<DownloadProgress> progress;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                suggested = dialog->selectedFiles().value(0);
                connect(dialog, &QFileDialog::fileSelected, this, [&](const QString &file) { chosen = file; });
                dialog->selectFile(target);
                static_cast<QDialog *>(dialog)->accept();
            }
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *shown = qobject_cast<DownloadProgress *>(window))
                    progress = shown;
        });
        poll.start(50);
        auto *view = child<BrowserView>(m_form.get(), "wb1");
        view->page()->download(QUrl(QStringLiteral("data:text/plain,quarterly%20figures")), QStringLiteral("report.txt"));
        // The dialog fills in its new folder in the background and now and then keeps the
        // suggested name over the one given to it: what counts is that the file goes exactly
        // where the dialog answered, in the folder chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!chosen.isEmpty(), 20000);
        QCOMPARE(QFileInfo(chosen).absolutePath(), QFileInfo(target).absolutePath());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(chosen), 20000);
        QCOMPARE(suggested, QDir(Downloads::DownloadFolder()).filePath(QStringLiteral("report.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(progress, 5000);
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
