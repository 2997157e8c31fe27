// The tray icon on a real tray host (tint2 under Xvfb): docking, clicks, the host going away
// and coming back.

#include "platform/Application.h"
#include "platform/MessageWindows.h"
#include "platform/NotifyArea.h"
#include "platform/NotifyIconData.h"
#include "platform/PopupMenu.h"
#include "platform/qt/x11/QtNotifyArea.h"
#include "platform/qt/QtTrayPlatform.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/TrayEventLog.h"
#include "tray/DDTray.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <memory>

namespace {
constexpr int Timeout = 15000;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QIcon testIcon()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::darkCyan);
    QPainter painter(&pixmap);
    painter.fillRect(6, 6, 12, 12, Qt::yellow);
    return QIcon(pixmap);
}

const char *MinimalTint2rc = "panel_items = S\n"
                             "panel_size = 100% 32\n"
                             "panel_position = bottom center horizontal\n"
                             "systray_icon_size = 24\n";
}  // namespace

class TrayIconDesktopTest : public QObject {
    Q_OBJECT
    Application application;
    MessageWindows messageWindows;
    std::unique_ptr<QtNotifyArea> area;
    std::unique_ptr<QtTrayPlatform> platform;
    std::unique_ptr<QWidget> form;
    QPointer<TDDTrayIcon> tray;
    QStringList log;
    QTemporaryDir scratch;
    QString tint2rc;
    std::unique_ptr<QProcess> ourTrayHost;

    HWND window() const { return tray->WindowHandle(); }
    UINT id() const { return tray->IconData().uID(); }

    // The tray host on our display: the process behind tint2's panel window.
    qint64 trayHostPid() const
    {
        const QStringList windows = run("xdotool", {"search", "--classname", "^tint2$"}).split('\n', Qt::SkipEmptyParts);
        for (const QString &w : windows) {
            const qint64 pid = run("xdotool", {"getwindowpid", w}).trimmed().toLongLong();
            if (pid > 0)
                return pid;
        }
        return 0;
    }

    void startTrayHost()
    {
        ourTrayHost = std::make_unique<QProcess>();
        ourTrayHost->setProcessChannelMode(QProcess::MergedChannels);
        ourTrayHost->setStandardOutputFile(QProcess::nullDevice());
        ourTrayHost->start("tint2", {"-c", tint2rc});
        QVERIFY2(ourTrayHost->waitForStarted(), "tint2 does not start");
    }

    void stopTrayHost()
    {
        if (ourTrayHost && ourTrayHost->state() != QProcess::NotRunning) {
            ourTrayHost->terminate();
            QVERIFY(ourTrayHost->waitForFinished(10000));
            ourTrayHost.reset();
            return;
        }
        // The harness's host: found by its window on our display, ended by its id.
        const qint64 pid = trayHostPid();
        QVERIFY2(pid > 0, "no tray host on this display");
        QCOMPARE(run("cat", {QString("/proc/%1/comm").arg(pid)}).trimmed(), QString("tint2"));
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    }

    // Where the X server has the docked icon: its window, once the tray host has embedded it
    // (reparented away from the root window); empty before.
    QRect dockedPlace() const
    {
        const WId icon = area->IconWindow(window(), id());
        if (!icon)
            return {};
        const QString hex = "0x" + QString::number(icon, 16);
        const QString tree = run("xwininfo", {"-id", hex, "-tree"});
        const QString root = tree.section("Root window id: ", 1).section(' ', 0, 0);
        const QString parent = tree.section("Parent window id: ", 1).section(' ', 0, 0);
        if (parent.isEmpty() || parent == root)
            return {};
        const QString info = run("xwininfo", {"-id", hex});
        auto number = [&info](const char *label) {
            return info.section(label, 1).section('\n', 0, 0).trimmed().toInt();
        };
        return QRect(number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                     number("Height:"));
    }

    void click(const QStringList &xdotoolClick)
    {
        QRect place;
        QTRY_VERIFY_WITH_TIMEOUT(!(place = dockedPlace()).isEmpty(), Timeout);
        const QPoint centre = place.center();
        run("xdotool", QStringList{"mousemove", QString::number(centre.x()), QString::number(centre.y())} + xdotoolClick);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        tint2rc = qEnvironmentVariable("QUILLMOOR_TINT2RC");
        if (tint2rc.isEmpty()) {
            tint2rc = scratch.filePath("tint2rc");
            QFile file(tint2rc);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(MinimalTint2rc);
        }
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            startTrayHost();
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), Timeout);

        application.SetIcon(testIcon());
        area = std::make_unique<QtNotifyArea>(messageWindows);
        platform = std::make_unique<QtTrayPlatform>(application, messageWindows, *area);

        // As the main window makes it.
        form = std::make_unique<QWidget>();
        tray = new TDDTrayIcon(form.get(), *platform, csLoading);
        tray->SetHint("Zorvani Quillmoor");
        tray->Loaded();
        LogTrayClickEvents(*tray, log, this);
    }

    void cleanupTestCase()
    {
        form.reset();
        area.reset();
        if (ourTrayHost) {
            ourTrayHost->terminate();
            ourTrayHost->waitForFinished(10000);
        }
    }

    void init() { log.clear(); }

    void docksWithItsTip()
    {
        QVERIFY(tray->Enabled());
        QVERIFY(area->HasIcon(window(), id()));
        QCOMPARE(area->IconTip(window(), id()), QString("Zorvani Quillmoor"));
        QTRY_VERIFY_WITH_TIMEOUT(!area->IconGeometry(window(), id()).isEmpty(), Timeout);

        // Seen from outside: a window named by the tip, embedded in the tray host's panel.
        const WId icon = area->IconWindow(window(), id());
        QVERIFY(icon != 0);
        const QString hex = "0x" + QString::number(icon, 16);
        QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-id", hex, "_NET_WM_NAME"}).contains("\"Zorvani Quillmoor\""), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(run("xdotool", {"search", "--name", "^Zorvani Quillmoor$"})
                                     .split('\n', Qt::SkipEmptyParts)
                                     .contains(QString::number(icon)),
                                 Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!dockedPlace().isEmpty(), Timeout);

        // A new tip reaches the docked window too.
        tray->SetHint("Zorvani Quillmoor (2)");
        QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-id", hex, "_NET_WM_NAME"}).contains("\"Zorvani Quillmoor (2)\""), Timeout);
        tray->SetHint("Zorvani Quillmoor");
    }

    // Rows alternate buttons, so that no row's press makes a double click with the last one's.
    void clicksReachTheComponent_data()
    {
        QTest::addColumn<QStringList>("xdotool");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("left press") << QStringList{"click", "1"} << QStringList{"LButtonDown", "LButtonUp"};
        QTest::newRow("right press") << QStringList{"click", "3"} << QStringList{"RButtonDown", "RButtonUp"};
        // With the component's defaults a left double click restores.
        QTest::newRow("double click")
            << QStringList{"click", "--repeat", "2", "--delay", "80", "1"}
            << QStringList{"restore", "LButtonDblClick", "LButtonUp"};
        // Qt's docked icon has no right double click of its own: the second press must still
        // reach the component, as the double click it is.
        QTest::newRow("right double click")
            << QStringList{"click", "--repeat", "2", "--delay", "80", "3"}
            << QStringList{"RButtonDown", "RButtonUp", "RButtonDblClick", "RButtonUp"};
    }
    void clicksReachTheComponent()
    {
        QFETCH(QStringList, xdotool);
        QFETCH(QStringList, events);
        click(xdotool);
        QTRY_VERIFY2_WITH_TIMEOUT(log.size() >= events.size() && log.mid(log.size() - events.size()) == events,
                                  qPrintable(log.join(' ')), Timeout);
        if (!events.contains("restore"))
            QVERIFY(!log.contains("restore"));
    }

    void rightPressOpensTheMenu()
    {
        TPopupMenu menu;
        menu.addAction("退出程序");
        tray->SetPopupMenu(&menu);
        tray->SetPopupMenuOn(ticRightClick);
        // The menu runs its own loop until it closes; close it from inside once it shows.
        bool shown = false;
        AnswerDialogs<QMenu> closer([&](QMenu *opened) {
            shown = opened == &menu && menu.isVisible();
            opened->close();
        });
        click({"click", "3"});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("RButtonDown"), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(shown, Timeout);
        tray->SetPopupMenu(nullptr);
        tray->SetPopupMenuOn(ticRightClickUp);
    }

    // The area's own rules, on a record of our own.
    void requestsOnTheRealArea()
    {
        TIcon picture(testIcon());
        NotifyIconData record(NotifyIconData::Layout::Long);
        record.setCbSize(488);
        record.setHWnd(messageWindows.Allocate([](TMessage &) {}));
        record.setUID(77);
        record.setUFlags(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        record.setUCallbackMessage(WM_TRAYNOTIFY);
        record.setHIcon(picture.Handle());
        record.setTip("first tip");
        const HWND owner = record.hWnd();

        QVERIFY(!area->ShellNotifyIcon(NIM_MODIFY, record));  // no such icon yet
        QVERIFY(area->ShellNotifyIcon(NIM_ADD, record));
        QVERIFY(!area->ShellNotifyIcon(NIM_ADD, record));  // already there
        QCOMPARE(area->IconTip(owner, 77), QString("first tip"));

        // Without NIF_TIP the tip field is not read.
        record.setTip("ignored");
        record.setUFlags(NIF_MESSAGE | NIF_ICON);
        QVERIFY(area->ShellNotifyIcon(NIM_MODIFY, record));
        QCOMPARE(area->IconTip(owner, 77), QString("first tip"));
        record.setTip("second tip");
        record.setUFlags(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        QVERIFY(area->ShellNotifyIcon(NIM_MODIFY, record));
        QCOMPARE(area->IconTip(owner, 77), QString("second tip"));
        const QString hex = "0x" + QString::number(area->IconWindow(owner, 77), 16);
        QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-id", hex, "_NET_WM_NAME"}).contains("\"second tip\""), Timeout);

        QVERIFY(area->ShellNotifyIcon(NIM_DELETE, record));
        QVERIFY(!area->HasIcon(owner, 77));
        QVERIFY(!area->ShellNotifyIcon(NIM_DELETE, record));
        messageWindows.Deallocate(owner);
    }

    // Hidden to the tray, the form is still Qt's focused window until the window system's late
    // notice that it lost the focus; a right press in that moment opens the menu, and the notice
    // must not take the menu away with it (it is the form that lost the focus, not the program).
    void rightPressRightAfterTheFormHidKeepsTheMenuOpen()
    {
        TPopupMenu menu;
        menu.addAction("退出程序");
        tray->SetPopupMenu(&menu);
        tray->SetPopupMenuOn(ticRightClick);
        const auto restore = qScopeGuard([this] {
            tray->SetPopupMenu(nullptr);
            tray->SetPopupMenuOn(ticRightClickUp);
        });

        // A left press first, so that the right press below does not make a double click with
        // an earlier test's.
        click({"click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("LButtonUp"), Timeout);
        log.clear();

        form->show();
        form->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == form->windowHandle(), Timeout);
        QWindow *formWindow = form->windowHandle();

        // The notice, made to arrive while the menu opens (on the desktop it comes on a timer
        // that now and then runs out just then).
        connect(&menu, &QMenu::aboutToShow, this, [] {
            QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
                nullptr, Qt::ActiveWindowFocusReason);
        });
        // Open after the notice has been taken in: then the menu holds the focus.
        bool openAfterTheNotice = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &menu, [&] {
            if (menu.isVisible() && QGuiApplication::focusWindow() != formWindow) {
                openAfterTheNotice = true;
                menu.close();
            }
        });
        closer.start(50);

        form->hide();
        click({"click", "3"});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("RButtonDown"), Timeout);
        QVERIFY2(openAfterTheNotice, "the menu closed by itself as it opened");
    }

    // The last: it ends the tray host and starts one of its own.
    void trayHostGoesAndComesBack()
    {
        QSignalSpy hostChanges(area.get(), &QtNotifyArea::trayHostChanged);
        stopTrayHost();
        QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!area->HasIcon(window(), id()), Timeout);
        QCOMPARE(hostChanges.size(), 1);
        QVERIFY(tray->Enabled());  // the component does not know yet

        // No tray host: the add fails and the icon is off.
        auto *late = new TDDTrayIcon(form.get(), *platform, csLoading);
        late->SetHint("too early");
        late->Loaded();
        QVERIFY(!late->Enabled());
        QVERIFY(!area->HasIcon(late->WindowHandle(), late->IconData().uID()));

        startTrayHost();
        QTRY_VERIFY_WITH_TIMEOUT(area->HasIcon(window(), id()), Timeout);
        QCOMPARE(area->IconTip(window(), id()), QString("Zorvani Quillmoor"));
        QTRY_VERIFY_WITH_TIMEOUT(!area->IconGeometry(window(), id()).isEmpty(), Timeout);
        const QString hex = "0x" + QString::number(area->IconWindow(window(), id()), 16);
        QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-id", hex, "_NET_WM_NAME"}).contains("\"Zorvani Quillmoor\""), Timeout);
        QVERIFY(!late->Enabled());
        QVERIFY(!area->HasIcon(late->WindowHandle(), late->IconData().uID()));

        // And it still answers clicks.
        log.clear();
        click({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"LButtonDown", "LButtonUp"}), Timeout);
    }
};

QTEST_MAIN(TrayIconDesktopTest)
#include "tst_tray_icon_desktop.moc"
