// The application object and the window manager's reports about the main form: a late
// iconic report after a restore, and a real minimise once the form is back on the screen.

#include "tests/support/TrayFakes.h"

#include <QtTest>

class ApplicationReportsTest : public QObject {
    Q_OBJECT
private slots:
    void iconicReportAfterARestore_data()
    {
        QTest::addColumn<QStringList>("reports");  // what the backend reports after the restore
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QStringList>("windowCalls");
        // Before the form was seen on the screen the report is the past: the restore is
        // finished instead of taken for the user's minimise.
        QTest::newRow("iconic before shown") << QStringList{"iconic"} << false << QStringList{"show", "front"};
        QTest::newRow("iconic twice before shown")
            << QStringList{"iconic", "iconic"} << false << QStringList{"show", "front", "show", "front"};
        QTest::newRow("iconic after shown") << QStringList{"shown", "iconic"} << true << QStringList{"minimize"};
        QTest::newRow("iconic after reported normal") << QStringList{"normal", "iconic"} << true
                                                      << QStringList{"minimize"};
        QTest::newRow("iconic, shown, iconic")
            << QStringList{"iconic", "shown", "iconic"} << true << QStringList{"show", "front", "minimize"};
    }
    void iconicReportAfterARestore()
    {
        QFETCH(QStringList, reports);
        QFETCH(bool, minimized);
        QFETCH(QStringList, windowCalls);
        TrayDesktop desktop;
        Application &application = desktop.application;
        int minimizeEvents = 0;
        application.OnMinimize = TNotifyEvent(nullptr, [&](QObject *) {
            ++minimizeEvents;
            application.ShowWindow(SW_HIDE);  // as the tray icon does
        });
        application.Minimize();
        application.Restore();
        QCOMPARE(desktop.window.calls, (QStringList{"hide", "show"}));
        desktop.window.calls.clear();
        application.OnMinimize = TNotifyEvent(nullptr, [&](QObject *) { ++minimizeEvents; });

        for (const QString &report : reports) {
            if (report == "iconic")
                application.MainWindowMinimizedByUser();
            else if (report == "shown")
                application.MainWindowShown();
            else
                application.MainWindowRestoredByUser();
        }
        QCOMPARE(application.IsMinimized(), minimized);
        QCOMPARE(minimizeEvents, minimized ? 2 : 1);
        QCOMPARE(desktop.window.calls, windowCalls);
    }
};

QTEST_MAIN(ApplicationReportsTest)
#include "tst_application_reports.moc"
