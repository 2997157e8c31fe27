// The launcher's start-up notice leaves the environment before the start-up's threads run and
// still reaches Qt's X11 platform, which ends the launcher's busy cursor with it.

#include "platform/qt/x11/X11StartupNotice.h"

#include <QGuiApplication>
#include <QtTest>
#include <qpa/qplatformnativeinterface.h>

class StartupNoticeTest : public QObject {
    Q_OBJECT
private slots:
    void theNoticeLeavesTheEnvironmentAndReachesThePlatform()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        qputenv("DESKTOP_STARTUP_ID", "quillmoor-test_TIME42");
        const X11StartupNotice notice = X11StartupNotice::Take();
        QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
        QCOMPARE(notice.id(), QByteArray("quillmoor-test_TIME42"));

        notice.HandToPlatform();
        const auto *given = static_cast<const char *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("startupid"));
        QCOMPARE(QByteArray(given), QByteArray("quillmoor-test_TIME42"));
    }

    void withoutANoticeNothingChanges()
    {
        qunsetenv("DESKTOP_STARTUP_ID");
        const X11StartupNotice notice = X11StartupNotice::Take();
        QVERIFY(notice.id().isEmpty());
        QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"));
    }
};

QTEST_MAIN(StartupNoticeTest)
#include "tst_startup_notice.moc"
