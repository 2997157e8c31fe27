// The session's end as the program's message windows hear of it.

#include "DDTray.h"
#include "QtSessionEvents.h"
#include "TrayFakes.h"

#include <QtTest>

#include <memory>

class SessionEventsTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowIsAsked_data()
    {
        QTest::addColumn<bool>("firstRefuses");
        QTest::addColumn<bool>("secondRefuses");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("both agree") << false << false << true;
        QTest::newRow("first refuses") << true << false << false;
        QTest::newRow("second refuses") << false << true << false;
    }
    void everyWindowIsAsked()
    {
        QFETCH(bool, firstRefuses);
        QFETCH(bool, secondRefuses);
        QFETCH(bool, agreed);
        TrayDesktop desktop;
        QtSessionEvents session(desktop.messageWindows);
        int asked = 0;
        auto make = [&](bool refuses) {
            auto tray = std::make_unique<TDDTrayIcon>(nullptr, desktop.platform, csLoading);
            tray->Loaded();
            tray->OnQueryEndSession = [&asked, refuses](QObject *, bool &allow) {
                ++asked;
                allow = !refuses;
            };
            return tray;
        };
        auto first = make(firstRefuses);
        auto second = make(secondRefuses);
        desktop.area.requests.clear();

        QCOMPARE(session.QueryEndSession(), agreed);
        QCOMPARE(asked, 2);
        QVERIFY(desktop.area.requests.isEmpty());  // asking removes no icon
    }

    void endReachesEveryWindow_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::addColumn<int>("deletes");
        QTest::newRow("session ends") << true << 2;
        QTest::newRow("end called off") << false << 0;
    }
    void endReachesEveryWindow()
    {
        QFETCH(bool, ending);
        QFETCH(int, deletes);
        TrayDesktop desktop;
        QtSessionEvents session(desktop.messageWindows);
        int ended = 0;
        std::unique_ptr<TDDTrayIcon> trays[2];
        for (auto &tray : trays) {
            tray = std::make_unique<TDDTrayIcon>(nullptr, desktop.platform, csLoading);
            tray->Loaded();
            tray->OnEndSession = TNotifyEvent(nullptr, [&ended](QObject *) { ++ended; });
        }
        desktop.area.requests.clear();

        session.EndSession(ending);
        QCOMPARE(ended, 2);
        QCOMPARE(desktop.area.messages(), QList<DWORD>(deletes, NIM_DELETE));
    }
};

QTEST_MAIN(SessionEventsTest)
#include "tst_tray_session_events.moc"
