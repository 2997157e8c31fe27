// The tray icon and the application: minimise and restore, animation, session end, the tray
// host coming back, and two icons in one program.

#include "platform/ImageList.h"
#include "platform/Timer.h"
#include "tests/support/TrayFakes.h"
#include "tray/DDTray.h"

#include <QtTest>

#include <memory>

namespace {
// Reaches the animation's tick and timer, which the component keeps to itself.
class AnimatedTray : public TDDTrayIcon {
public:
    using TDDTrayIcon::TDDTrayIcon;
    using TDDTrayIcon::TimerTick;
    using TDDTrayIcon::Timer;
};

// Reaches the wait before a stranded application comes back, to make it short.
class StrandableTray : public TDDTrayIcon {
public:
    using TDDTrayIcon::StrandedTimer;
    using TDDTrayIcon::TDDTrayIcon;
};

// Builds the icon as a form being loaded would: made in the csLoading state, given its hint, then
// finished with Loaded(). The icon works against desktop.platform, so the desktop has to outlive
// it; the tests declare the desktop first, which destroys the icon before it.
std::unique_ptr<TDDTrayIcon> loadedTray(TrayDesktop &desktop, const QString &hint = {})
{
    auto tray = std::make_unique<TDDTrayIcon>(nullptr, desktop.platform, csLoading);
    tray->SetHint(hint);
    tray->Loaded();
    return tray;
}

// The handler holds a reference to count, so the counter must still exist whenever the event can
// fire.
TNotifyEvent counter(int &count)
{
    return TNotifyEvent(nullptr, [&count](QObject *) { ++count; });
}
}  // namespace

// Tests how the tray icon and the application act on each other. Each test builds its own
// TrayDesktop of fakes, puts one or more icons on it, and then drives the application directly or
// sends window messages as the system would. The checks read what the fakes recorded: window
// calls, notification area requests and the handlers bound to the application. The fakes keep
// adding to these lists, so a test clears them, or notes their size, just before the step it
// judges.
class TrayIconApplicationTest : public QObject {
    Q_OBJECT
private slots:
    // The window is withdrawn ("hide") only when the icon is enabled, HideOnMinimize is on and the
    // icon is really in the area. With one of the three missing, the row expects an ordinary
    // "minimize".
    void minimise_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hideOnMinimize");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QStringList>("windowCalls");
        QTest::addColumn<bool>("hostGone");  // the tray host went away: the area forgot the icon
        // Hidden in one step: withdrawn, never iconified first.
        QTest::newRow("defaults: only the icon remains") << true << true << true << QStringList{"hide"} << false;
        QTest::newRow("HideOnMinimize off") << true << false << false << QStringList{"minimize"} << false;
        QTest::newRow("icon disabled") << false << true << false << QStringList{"minimize"} << false;
        // No icon to come back by: the taskbar entry stays.
        QTest::newRow("tray host gone") << true << true << false << QStringList{"minimize"} << true;
    }
    void minimise()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, hideOnMinimize);
        QFETCH(bool, hidden);
        QFETCH(QStringList, windowCalls);
        QFETCH(bool, hostGone);
        TrayDesktop desktop;
        auto tray = loadedTray(desktop);
        tray->SetEnabled(enabled);
        tray->SetHideOnMinimize(hideOnMinimize);
        // The list is emptied without iconsChanged(), so the component gets no notice here. The
        // minimise itself has to find out that the icon is gone.
        if (hostGone)
            desktop.area.shown.clear();
        int minimised = 0;
        tray->OnMinimizeApp = counter(minimised);
        // Taken after the setup, because loading and SetEnabled() may send requests of their own.
        const qsizetype requests = desktop.area.requests.size();

        desktop.application.Minimize();  // the close command or the title bar's button
        QVERIFY(desktop.application.IsMinimized());
        QCOMPARE(desktop.application.IsHidden(), hidden);
        QCOMPARE(desktop.window.calls, windowCalls);
        // The event is expected in every row, so it depends neither on the icon being enabled nor
        // on whether the window was hidden.
        QCOMPARE(minimised, 1);
        QCOMPARE(desktop.area.requests.size(), requests);  // the icon stays as it is
    }

    // In these rows "show" is expected when the application was minimised first, and "front" when
    // the icon is enabled. A disabled icon on a shown application therefore gives no window calls
    // at all, yet OnRestoreApp is still raised once.
    void restore_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hideOnMinimize");
        QTest::addColumn<bool>("minimiseFirst");
        QTest::addColumn<QString>("restoredBy");
        QTest::addColumn<QStringList>("windowCalls");
        QTest::newRow("click after minimise") << true << true << true << "click" << QStringList{"show", "front"};
        QTest::newRow("click while shown") << true << true << false << "click" << QStringList{"front"};
        QTest::newRow("taskbar, HideOnMinimize off") << true << false << true << "taskbar" << QStringList{"show", "front"};
        QTest::newRow("taskbar, icon disabled") << false << true << true << "taskbar" << QStringList{"show"};
        QTest::newRow("restore while disabled and shown") << false << true << false << "call" << QStringList{};
    }
    void restore()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, hideOnMinimize);
        QFETCH(bool, minimiseFirst);
        QFETCH(QString, restoredBy);
        QFETCH(QStringList, windowCalls);
        TrayDesktop desktop;
        auto tray = loadedTray(desktop);
        tray->SetEnabled(enabled);
        tray->SetHideOnMinimize(hideOnMinimize);
        int restored = 0;
        tray->OnRestoreApp = counter(restored);
        if (minimiseFirst)
            desktop.application.Minimize();
        // Drops the "hide" or "minimize" of the setup, so that the list holds the restore's own
        // calls.
        desktop.window.calls.clear();

        // The click is a left double click because no RestoreOn is set here and that is the
        // component's default. The other two ways in are the window manager's report to the
        // application and a direct call.
        if (restoredBy == "click")
            desktop.messageWindows.Send(tray->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONDBLCLK);
        else if (restoredBy == "taskbar")
            desktop.application.MainWindowRestoredByUser();
        else
            tray->RestoreApp();

        QVERIFY(!desktop.application.IsMinimized());
        QVERIFY(!desktop.application.IsHidden());
        QCOMPARE(desktop.window.calls, windowCalls);
        QCOMPARE(restored, 1);  // not twice, though the application's own restore also notifies
    }

    // While a restore runs, the component ignores the application's own restore notification. That
    // mark has to be taken back when the handler throws too, or later restores would never reach
    // OnRestoreApp.
    void failingRestoreHandlerLeavesRestoresWorking()
    {
        TrayDesktop desktop;
        auto tray = loadedTray(desktop);
        int restored = 0;
        tray->OnRestoreApp = TNotifyEvent(nullptr, [&restored](QObject *) {
            if (++restored == 1)
                throw std::runtime_error("handler failed");
        });
        desktop.application.Minimize();
        // The exception passes through to the caller, and the application is already restored by
        // then: the event comes after the window work.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tray->RestoreApp());
        QVERIFY(!desktop.application.IsMinimized());

        desktop.application.Minimize();
        desktop.application.Restore();  // reaches the component only if no restore is still marked running
        QCOMPARE(restored, 2);
    }

    // A tick adds one to the index and goes back to 0 past the last picture: with three pictures 2
    // gives 0, and 7 gives 0 as well. A negative index just counts up, so -2 gives -1, which has
    // no picture and shows the application's icon. Without a list, or in the design state, the
    // index stays and nothing is sent.
    void animation_data()
    {
        QTest::addColumn<int>("images");  // -1: no list
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<int>>("indexes");
        // Shown after each tick: a list picture, "app" for the application's icon, "" for nothing sent.
        QTest::addColumn<QStringList>("colours");

        const int running = 0;
        QTest::newRow("three from 0") << 3 << 0 << running << true << QList<int>{1, 2, 0, 1}
                                      << QStringList{"green", "blue", "red", "green"};
        QTest::newRow("three from 7") << 3 << 7 << running << true << QList<int>{0} << QStringList{"red"};
        QTest::newRow("three from -2") << 3 << -2 << running << true << QList<int>{-1, 0, 1}
                                       << QStringList{"app", "red", "green"};
        QTest::newRow("empty list") << 0 << 0 << running << true << QList<int>{0, 0} << QStringList{"app", "app"};
        QTest::newRow("no list") << -1 << 5 << running << true << QList<int>{5, 5} << QStringList{"", ""};
        QTest::newRow("icon disabled still steps") << 3 << 0 << running << false << QList<int>{1, 2}
                                                   << QStringList{"green", "blue"};
        QTest::newRow("design state") << 3 << 0 << int(csDesigning) << true << QList<int>{0, 0}
                                      << QStringList{"", ""};
    }
    void animation()
    {
        QFETCH(int, images);
        QFETCH(int, start);
        QFETCH(int, state);
        QFETCH(bool, enabled);
        QFETCH(QList<int>, indexes);
        QFETCH(QStringList, colours);
        TrayDesktop desktop;
        TImageList list(16, 16);
        const QStringList pictures{"red", "green", "blue"};
        // With -1 images the loop does not run and SetIcons() is skipped below, which is the "no
        // list" case. With 0 the list is set but empty, and the icon falls back to the
        // application's.
        for (int i = 0; i < images; ++i)
            list.Add(TrayDesktop::solidImage(QColor(pictures[i])));
        // csLoading is added to the row's state so that the list and index are set before
        // Loaded(). A csDesigning flag from the row stays in force after it.
        AnimatedTray tray(nullptr, desktop.platform, TComponentState(state) | csLoading);
        if (images >= 0)
            tray.SetIcons(&list);
        // The index is kept even when it is out of range. Were -2 raised to 0 here, the first tick
        // would give 1 and not the expected -1.
        tray.SetIconIndex(start);
        tray.Loaded();
        tray.SetEnabled(enabled);

        for (int tick = 0; tick < indexes.size(); ++tick) {
            desktop.area.requests.clear();
            // The tick is called directly, so the steps need neither a running timer nor
            // SetAnimate(true).
            tray.TimerTick(tray.Timer());
            QCOMPARE(tray.IconIndex(), indexes[tick]);
            if (colours[tick].isEmpty()) {
                QVERIFY(desktop.area.requests.isEmpty());
            } else {
                // A tick changes the picture of the existing icon with a single NIM_MODIFY. The
                // row with the disabled icon expects this request too.
                QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_MODIFY});
                const QColor expected = colours[tick] == "app" ? QColor(Qt::gray) : QColor(colours[tick]);
                QCOMPARE(TrayDesktop::colourOf(desktop.area.requests[0].hIcon()), expected);
            }
        }
    }

    // The timer runs only while Animate is on and the interval is above 0. Unlike the test before
    // it, this one waits for real ticks.
    void animationTimer()
    {
        TrayDesktop desktop;
        TImageList list(16, 16);
        list.Add(TrayDesktop::solidImage(Qt::red));
        list.Add(TrayDesktop::solidImage(Qt::green));
        AnimatedTray tray(nullptr, desktop.platform, csLoading);
        tray.SetIcons(&list);
        tray.Loaded();
        QVERIFY(!tray.Timer()->Ticking());

        tray.SetInterval(0);
        tray.SetAnimate(true);
        QVERIFY(tray.Animate());
        QCOMPARE(tray.Interval(), 0);
        QVERIFY(!tray.Timer()->Ticking());  // enabled, but an interval of 0 gives no ticks

        tray.SetInterval(10);
        QVERIFY(tray.Timer()->Ticking());
        QCOMPARE(tray.Timer()->Interval(), 10);
        // With two pictures the index goes 0, 1, 0, so the second wait proves that the timer keeps
        // ticking and that the index wraps. The limit of 5000 ms is far above the 10 ms interval,
        // to allow for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(tray.IconIndex(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(tray.IconIndex(), 0, 5000);

        tray.SetAnimate(false);
        QVERIFY(!tray.Timer()->Ticking());
        QVERIFY(!tray.Animate());
    }

    void queryEndSession_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<LRESULT>("answer");
        QTest::newRow("no handler") << "none" << LRESULT(1);
        QTest::newRow("handler agrees") << "agree" << LRESULT(1);
        QTest::newRow("handler refuses") << "refuse" << LRESULT(0);
    }
    void queryEndSession()
    {
        QFETCH(QString, handler);
        QFETCH(LRESULT, answer);
        TrayDesktop desktop;
        auto tray = loadedTray(desktop);
        bool offered = false;
        if (handler != "none") {
            // The handler receives allow already set to true, and offered records that value. A
            // handler that leaves it alone thus agrees, with the answer 1, and only setting it to
            // false gives 0.
            tray->OnQueryEndSession = [&, refuse = handler == "refuse"](QObject *sender, bool &allow) {
                // A failed QCOMPARE returns from the lambda only. offered then stays false, so the
                // check after the message fails as well.
                QCOMPARE(sender, tray.get());
                offered = allow;
                if (refuse)
                    allow = false;
            };
        }
        desktop.area.requests.clear();

        QCOMPARE(desktop.messageWindows.Send(tray->WindowHandle(), WM_QUERYENDSESSION), answer);
        QCOMPARE(offered, handler != "none");
        // Being asked is not yet the end: another program may still refuse, so the icon must not
        // be touched before WM_ENDSESSION.
        QVERIFY(desktop.area.requests.isEmpty());
    }

    // The "request 2" entry is the area's record of NIM_DELETE. It must follow the event, so the
    // icon is still there while OnEndSession runs.
    void endSession_data()
    {
        QTest::addColumn<WPARAM>("ending");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("session ends: event, then the icon goes") << WPARAM(1) << QStringList{"OnEndSession", "request 2"};
        QTest::newRow("end called off: the icon stays") << WPARAM(0) << QStringList{"OnEndSession"};
    }
    void endSession()
    {
        QFETCH(WPARAM, ending);
        QFETCH(QStringList, log);
        TrayDesktop desktop;
        auto tray = loadedTray(desktop);
        QStringList seen;
        // The area and the handler write to the same list, which is what makes their order
        // visible.
        desktop.area.log = &seen;
        tray->OnEndSession = TNotifyEvent(nullptr, [&seen](QObject *) { seen.append("OnEndSession"); });

        QCOMPARE(desktop.messageWindows.Send(tray->WindowHandle(), WM_ENDSESSION, ending, 0), LRESULT(0));
        QCOMPARE(seen, log);
        // seen is declared after the icon and so destroyed before it. Without this line the icon's
        // removal in its destructor would be logged to a list that no longer exists.
        desktop.area.log = nullptr;
    }

    // Only an icon that was in the area before is added again. After a failed add Enabled() reads
    // false, so the host's return does not try once more.
    void trayHostReturns_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("added");
        QTest::newRow("shown icon comes back") << "enabled" << true;
        QTest::newRow("disabled icon stays away") << "disabled" << false;
        QTest::newRow("icon whose add failed stays away") << "failed" << false;
    }
    void trayHostReturns()
    {
        QFETCH(QString, before);
        QFETCH(bool, added);
        TrayDesktop desktop;
        // Set before loadedTray(), because the first add happens while the icon is loaded. It is
        // switched off again before the broadcast, so that a wrongly repeated add would succeed
        // and be noticed.
        desktop.area.failAdds = before == "failed";
        TImageList list(16, 16);
        list.Add(TrayDesktop::solidImage(Qt::red));
        list.Add(TrayDesktop::solidImage(Qt::blue));
        auto tray = loadedTray(desktop, "tip text");
        tray->SetIcons(&list);
        tray->SetIconIndex(1);
        if (before == "disabled")
            tray->SetEnabled(false);
        desktop.area.failAdds = false;
        // Takes the application's notifications; being disabled, it does not come back itself.
        TDDTrayIcon other(nullptr, desktop.platform);
        other.SetEnabled(false);
        desktop.area.requests.clear();
        // The host that went away took its icons with it.
        desktop.area.shown.clear();

        desktop.messageWindows.Broadcast(WM_TASKBARCREATED);
        QCOMPARE(tray->Enabled(), added);
        if (added) {
            QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_ADD});
            // The host knows nothing of the old icon, so the add has to carry the whole record:
            // uFlags 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together (1 + 2 + 4). Blue is picture
            // 1, the index set above.
            const NotifyRequest &add = desktop.area.requests[0];
            QCOMPARE(add.record, tray->IconData().bytes());
            QCOMPARE(add.tip(), QByteArray("tip text"));
            QCOMPARE(add.uFlags(), 7u);
            QCOMPARE(TrayDesktop::colourOf(add.hIcon()), QColor(Qt::blue));
            // Coming back also binds the application's notifications anew, taking them from the
            // other icon, which was built later. An icon that stays away leaves them where they
            // were.
            QVERIFY(desktop.application.OnMinimize.boundBy(tray.get()));
            QVERIFY(desktop.application.OnRestore.boundBy(tray.get()));
        } else {
            QVERIFY(desktop.area.requests.isEmpty());
            QVERIFY(desktop.application.OnMinimize.boundBy(&other));
        }
    }

    // Hidden with no icon to come back by (the host gone, the icon dropped or disabled), the
    // application comes back as a minimised window, without the focus, once the grace is over.
    void strandedApplicationComesBackMinimised_data()
    {
        QTest::addColumn<QString>("iconGoes");
        QTest::newRow("the tray host went away") << "host gone";
        QTest::newRow("the icon was disabled") << "disabled";
    }
    void strandedApplicationComesBackMinimised()
    {
        QFETCH(QString, iconGoes);
        TrayDesktop desktop;
        StrandableTray tray(nullptr, desktop.platform, csLoading);
        tray.Loaded();
        // Set before the icon goes, since losing it while the application is hidden starts the
        // wait.
        tray.StrandedTimer()->setInterval(10);
        desktop.application.Minimize();
        QVERIFY(desktop.application.IsHidden());
        // Hidden alone does not count as stranded: the icon is still there to come back by.
        QVERIFY(!tray.Stranded());

        if (iconGoes == "host gone") {
            desktop.area.shown.clear();
            // Emptying the list is silent; this call is the notice on which the component looks
            // again. SetEnabled(false) in the other case needs no such notice.
            desktop.area.iconsChanged();
        } else {
            tray.SetEnabled(false);
        }
        // Checked before the wait below, which runs the event loop and so lets the timer fire.
        QVERIFY(tray.Stranded());
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.application.IsHidden(), 5000);
        QVERIFY(desktop.application.IsMinimized());
        QCOMPARE(desktop.window.calls, (QStringList{"hide", "minimize"}));  // no "front"
        QVERIFY(!tray.Stranded());

        // With an icon again, a restore and the next minimise hide to it as before.
        if (iconGoes == "host gone")
            desktop.messageWindows.Broadcast(WM_TASKBARCREATED);
        else
            tray.SetEnabled(true);
        QVERIFY(tray.InNotificationArea());
        desktop.application.MainWindowRestoredByUser();
        desktop.application.Minimize();
        QVERIFY(desktop.application.IsHidden());
        QVERIFY(!tray.Stranded());
    }

    // The icon back within the grace (an ordinary tray host restart): nothing shows; and a
    // program on the screen is never stranded, icon or not.
    void iconBackWithinTheGraceKeepsTheApplicationHidden()
    {
        // The grace keeps its full length here. The test never runs the event loop, so the timer
        // cannot fire, and what is checked is the stranded state itself.
        TrayDesktop desktop;
        StrandableTray tray(nullptr, desktop.platform, csLoading);
        tray.Loaded();
        QCOMPARE(tray.StrandedTimer()->interval(), TDDTrayIcon::TrayAbsenceGraceMs);
        desktop.area.shown.clear();
        desktop.area.iconsChanged();
        QVERIFY(!tray.Stranded());

        // The icon has to be back before this minimise, or the application would be iconified and
        // not hidden, and could not become stranded.
        desktop.messageWindows.Broadcast(WM_TASKBARCREATED);
        desktop.application.Minimize();
        desktop.area.shown.clear();
        desktop.area.iconsChanged();
        QVERIFY(tray.Stranded());
        desktop.messageWindows.Broadcast(WM_TASKBARCREATED);
        QVERIFY(!tray.Stranded());
        QVERIFY(desktop.application.IsHidden());
        // A single "hide" shows that the application was not brought back as a minimised window in
        // between.
        QCOMPARE(desktop.window.calls, QStringList{"hide"});
    }

    // The area throws while the icon is added again, and the exception must not leave the message
    // handler: it would end the test at Broadcast(). The mark that forces the add must be cleared
    // as well, or the SetEnabled(true) below would send a request though nothing changes.
    void failureWhileComingBackIsDropped()
    {
        TrayDesktop desktop;
        auto tray = loadedTray(desktop);
        desktop.area.throwOnAdd = true;
        desktop.messageWindows.Broadcast(WM_TASKBARCREATED);
        desktop.area.throwOnAdd = false;
        desktop.area.requests.clear();
        tray->SetEnabled(true);  // unchanged: does nothing unless still being forced
        QVERIFY(desktop.area.requests.isEmpty());
    }

    // Each icon has its own window and identifier, so mouse messages stay apart. The application
    // has just one OnMinimize and one OnRestore, which the icons take from each other.
    void twoIcons()
    {
        TrayDesktop desktop;
        auto first = loadedTray(desktop);
        auto second = loadedTray(desktop);
        QVERIFY(first->WindowHandle() != second->WindowHandle());
        QVERIFY(first->IconData().uID() != second->IconData().uID());

        int firstClicks = 0, secondClicks = 0;
        first->OnLButtonDown = counter(firstClicks);
        second->OnLButtonDown = counter(secondClicks);
        // The id sent is 0, which is neither icon's, so it is the window that decides who gets the
        // click.
        desktop.messageWindows.Send(first->WindowHandle(), WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
        QCOMPARE(firstClicks, 1);
        QCOMPARE(secondClicks, 0);

        // The application's notifications go to the last that bound them.
        int firstMinimised = 0, secondMinimised = 0;
        first->OnMinimizeApp = counter(firstMinimised);
        second->OnMinimizeApp = counter(secondMinimised);
        // second was loaded last and holds the notifications, so only its counter moves.
        desktop.application.Minimize();
        desktop.application.Restore();
        QCOMPARE(firstMinimised, 0);
        QCOMPARE(secondMinimised, 1);
        first->SetEnabled(false);
        QVERIFY(desktop.application.OnMinimize.boundBy(second.get()));  // disabling keeps them
        // Enabling binds them again, this time to first. The next minimise therefore raises
        // first's counter to 1 and leaves second's at 1.
        first->SetEnabled(true);
        desktop.application.Minimize();
        QCOMPARE(firstMinimised, 1);
        QCOMPARE(secondMinimised, 1);

        // Destroying the one that does not hold them leaves them alone; the holder takes its own back.
        second.reset();
        QVERIFY(desktop.application.OnMinimize.boundBy(first.get()));
        QVERIFY(desktop.application.OnRestore.boundBy(first.get()));
        first.reset();
        // The holder unbinds its handlers when it is destroyed, so the application is not left
        // calling into a deleted icon.
        QVERIFY(!desktop.application.OnMinimize);
        QVERIFY(!desktop.application.OnRestore);
        // The application is still minimised from the last Minimize(), so this is a real restore
        // and would call a handler that had been left behind.
        desktop.application.Restore();  // nothing left to reach
    }

    // An identifier taken from the number of living icons would fail here. With a as 1 and b as 2,
    // destroying a leaves one icon, and the next would be given 2 again, which is b's.
    void identifiersStayUniqueWhileAlive()
    {
        TrayDesktop desktop;
        auto a = std::make_unique<TDDTrayIcon>(nullptr, desktop.platform);
        auto b = std::make_unique<TDDTrayIcon>(nullptr, desktop.platform);
        const UINT bId = b->IconData().uID();
        a.reset();
        for (int i = 0; i < 3; ++i) {
            // c is destroyed at the end of each turn, so b is the only other icon alive whenever a
            // new identifier is chosen.
            TDDTrayIcon c(nullptr, desktop.platform);
            QVERIFY(c.IconData().uID() != bId);
            QVERIFY(c.IconData().uID() != 0);
        }
    }
};

// The test class has Q_OBJECT and is declared in a source file, so its moc output has to be
// included after it; QTEST_MAIN supplies main() and the application object whose event loop the
// timer tests need.
QTEST_MAIN(TrayIconApplicationTest)
#include "tst_tray_icon_application.moc"
