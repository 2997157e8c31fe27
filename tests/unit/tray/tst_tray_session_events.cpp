// The one owner of the desktop session's end, against a scripted session manager, with real
// tray icons as the message windows it tells.

#include "platform/SessionEnd.h"
#include "tests/support/TrayFakes.h"
#include "tray/DDTray.h"

#include <QtTest>

#include <algorithm>
#include <memory>

class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void sessionEnd_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("refuses");  // an icon's OnQueryEndSession asks to keep the session
        QTest::addColumn<bool>("ending");
        QTest::addColumn<int>("queries");
        QTest::addColumn<QList<int>>("endSessions");  // WM_ENDSESSION's wParam, in order
        QTest::addColumn<bool>("iconsStay");
        // A save request alone (a checkpoint, or a log-out that may still be called off)
        // leaves the close rule standing.
        QTest::newRow("checkpoint") << QStringList{"commit"} << false << false << 1 << QList<int>{} << true;
        QTest::newRow("log-out called off, asked again")
            << QStringList{"commit", "commit"} << false << false << 2 << QList<int>{0} << true;
        QTest::newRow("log-out ends: die") << QStringList{"commit", "quit"} << false << true << 1 << QList<int>{1}
                                           << false;
        QTest::newRow("checkpoint, then log-out")
            << QStringList{"commit", "commit", "quit"} << false << true << 2 << QList<int>{0, 1} << false;
        QTest::newRow("the program's own quit") << QStringList{"quit"} << false << true << 0 << QList<int>{} << true;
        QTest::newRow("a refusal never holds the log-out up")
            << QStringList{"commit", "quit"} << true << true << 1 << QList<int>{1} << false;
        QTest::newRow("nothing after the end") << QStringList{"commit", "quit", "commit", "quit"} << false << true << 1
                                               << QList<int>{1} << false;
    }
    void sessionEnd()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, refuses);
        QFETCH(bool, ending);
        QFETCH(int, queries);
        QFETCH(QList<int>, endSessions);
        QFETCH(bool, iconsStay);
        TrayDesktop desktop;
        FakeSessionEvents events;
        SessionEnd session(events, desktop.messageWindows);
        int endingSignals = 0;
        connect(&session, &SessionEnd::ending, this, [&] {
            // Before any window hears of the end: the close rule must know first.
            QCOMPARE(desktop.area.messages().count(NIM_DELETE), 0);
            ++endingSignals;
        });
        int asked = 0;
        QList<qsizetype> endedAt;  // where in the area's requests each WM_ENDSESSION came
        std::unique_ptr<TDDTrayIcon> trays[2];
        for (auto &tray : trays) {
            tray = std::make_unique<TDDTrayIcon>(nullptr, desktop.platform, csLoading);
            tray->Loaded();
            tray->OnQueryEndSession = [&asked, refuses](QObject *, bool &allow) {
                ++asked;
                allow = !refuses;
            };
        }
        trays[0]->OnEndSession = TNotifyEvent(nullptr, [&](QObject *) { endedAt.append(desktop.area.requests.size()); });
        desktop.area.requests.clear();

        events.play(script);

        QCOMPARE(session.Ending(), ending);
        QCOMPARE(endingSignals, ending ? 1 : 0);
        QCOMPARE(asked, queries * 2);  // every window is asked each time
        // Each WM_ENDSESSION's wParam, told from the first icon: 1 removes it, 0 keeps it. Only
        // its own requests count: a broadcast reaches the windows in no set order, so the other
        // icon's removal may come before the first icon hears of the end.
        const HWND first = trays[0]->WindowHandle();
        QList<int> ended;
        for (qsizetype i = 0; i < endedAt.size(); ++i) {
            const qsizetype next = i + 1 < endedAt.size() ? endedAt[i + 1] : desktop.area.requests.size();
            const QList<NotifyRequest> after = desktop.area.requests.mid(endedAt[i], next - endedAt[i]);
            ended.append(std::any_of(after.begin(), after.end(),
                                     [first](const NotifyRequest &r) {
                                         return r.message == NIM_DELETE && r.hWnd() == first;
                                     }) ? 1 : 0);
        }
        QCOMPARE(ended, endSessions);
        QCOMPARE(desktop.area.messages(), QList<DWORD>(endSessions.count(1) * 2, NIM_DELETE));
        QCOMPARE(trays[0]->InNotificationArea(), iconsStay);
        QCOMPARE(trays[1]->InNotificationArea(), iconsStay);
    }
};

QTEST_MAIN(SessionEndTest)
#include "tst_tray_session_events.moc"
