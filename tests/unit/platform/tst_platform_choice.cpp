#include "platform/PlatformChoice.h"

#include <QtTest>

class PlatformChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("Wayland session with Xwayland") << QByteArray() << QByteArray(":0")
                                                       << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray("xcb");
        QTest::newRow("Wayland socket alone tells the session") << QByteArray() << QByteArray(":1")
                                                                << QByteArray("wayland-1") << QByteArray() << QByteArray("xcb");
        QTest::newRow("session type alone tells the session") << QByteArray() << QByteArray(":1")
                                                              << QByteArray() << QByteArray("Wayland") << QByteArray("xcb");
        QTest::newRow("user's choice stands") << QByteArray("wayland") << QByteArray(":0")
                                              << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
        QTest::newRow("user's list stands") << QByteArray("wayland;xcb") << QByteArray(":0")
                                            << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
        QTest::newRow("an empty setting is no choice") << QByteArray(" ") << QByteArray(":0")
                                                       << QByteArray("wayland-0") << QByteArray() << QByteArray("xcb");
        QTest::newRow("no X server: Qt's own choice") << QByteArray() << QByteArray()
                                                      << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
        QTest::newRow("X11 session left to Qt") << QByteArray() << QByteArray(":0")
                                                << QByteArray() << QByteArray("x11") << QByteArray();
        QTest::newRow("nothing known left to Qt") << QByteArray() << QByteArray(":0")
                                                  << QByteArray() << QByteArray() << QByteArray();
    }

    void choice()
    {
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, chosen);
        QCOMPARE(ChooseQtPlatform({qpaPlatform, display, waylandDisplay, sessionType}), chosen);
    }

    // The choice is for the application object only: once released (or gone), a program the
    // user opens from ours does not inherit it.
    void choiceLastsUntilReleased()
    {
        const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        qunsetenv("QT_QPA_PLATFORM");
        {
            QtPlatformChoice choice("xcb");
            QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
            QCOMPARE(SessionEnvironment::Current().qpaPlatform, QByteArray("xcb"));
            choice.Release();
            QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        }
        {
            QtPlatformChoice choice("xcb");
        }
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

        // No choice made: the user's setting is left exactly as it was.
        qputenv("QT_QPA_PLATFORM", "wayland");
        {
            QtPlatformChoice choice(ChooseQtPlatform({qgetenv("QT_QPA_PLATFORM"), ":0", "wayland-0", "wayland"}));
            choice.Release();
        }
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));

        if (wasSet)
            qputenv("QT_QPA_PLATFORM", saved);
        else
            qunsetenv("QT_QPA_PLATFORM");
    }
};

QTEST_APPLESS_MAIN(PlatformChoiceTest)
#include "tst_platform_choice.moc"
