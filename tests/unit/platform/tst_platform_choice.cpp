/*
 * Checks how a Qt platform and an OpenGL setting for X11 are picked from the session's
 * environment, and how long that pick stays in the process environment. The two data tables hand
 * plain values to ChooseQtPlatform, so their rows do not depend on the session the test runs in;
 * an empty result there means that no choice was made. The last test puts a choice into the real
 * variables through QtPlatformChoice and watches them come and go.
 */
#include "platform/PlatformChoice.h"
#include "tests/support/ScopedEnvironment.h"

#include <QtTest>

// Qt Test runs each private slot as a test and feeds it from the slot of the same name ending in
// _data. The two must be renamed together, or the test loses its rows.
class PlatformChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data()
    {
        // The first four columns go into ChooseQtPlatform in this order; the fifth is the platform
        // expected back.
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("Wayland session with Xwayland") << QByteArray() << QByteArray(":0")
                                                       << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray("xcb");
        QTest::newRow("Wayland socket alone tells the session") << QByteArray() << QByteArray(":1")
                                                                << QByteArray("wayland-1") << QByteArray() << QByteArray("xcb");
        // The capital W matters: the session type is matched without regard to case.
        QTest::newRow("session type alone tells the session") << QByteArray() << QByteArray(":1")
                                                              << QByteArray() << QByteArray("Wayland") << QByteArray("xcb");
        QTest::newRow("user's choice stands") << QByteArray("wayland") << QByteArray(":0")
                                              << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
        QTest::newRow("user's list stands") << QByteArray("wayland;xcb") << QByteArray(":0")
                                            << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
        // The setting is a single space, so blank text has to count as unset. With the session
        // type empty too, only the Wayland socket leads to xcb here.
        QTest::newRow("an empty setting is no choice") << QByteArray(" ") << QByteArray(":0")
                                                       << QByteArray("wayland-0") << QByteArray() << QByteArray("xcb");
        // Without a display xcb would have nothing to connect to, so even a clear Wayland session
        // gets no choice.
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
        // The last field, the OpenGL setting, stays empty because only the platform is compared
        // here.
        QCOMPARE(ChooseQtPlatform({qpaPlatform, display, waylandDisplay, sessionType, {}}).platform, chosen);
    }

    // The program draws in software: the X11 platform is asked not to load OpenGL, in every
    // session, unless the user said otherwise.
    void glIntegration_data()
    {
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("xcbGlIntegration");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("none");
        QTest::newRow("user's platform, ours for OpenGL") << QByteArray("xcb") << QByteArray() << QByteArray("none");
        QTest::newRow("user's choice stands") << QByteArray() << QByteArray("xcb_glx") << QByteArray();
        QTest::newRow("an empty setting is no choice") << QByteArray() << QByteArray(" ") << QByteArray("none");
    }

    void glIntegration()
    {
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, xcbGlIntegration);
        QFETCH(QByteArray, chosen);
        // The same expectation is checked in an X11 and in a Wayland session, which shows that the
        // OpenGL choice does not depend on the kind of session.
        QCOMPARE(ChooseQtPlatform({qpaPlatform, ":0", {}, "x11", xcbGlIntegration}).xcbGlIntegration, chosen);
        QCOMPARE(ChooseQtPlatform({qpaPlatform, ":0", "wayland-0", "wayland", xcbGlIntegration}).xcbGlIntegration,
                 chosen);
    }

    // The choice is for the application object only: once released (or gone), a program the
    // user opens from ours does not inherit it.
    void choiceLastsUntilReleased()
    {
        // Both variables have to start unset, or the checks below that they are gone would prove
        // nothing. Declared first, these two objects are destroyed last, after every choice made
        // in this test.
        const ScopedEnvironment platform("QT_QPA_PLATFORM", std::nullopt);
        const ScopedEnvironment glIntegration("QT_XCB_GL_INTEGRATION", std::nullopt);
        const QtPlatformSettings chosen{"xcb", "none"};
        {
            QtPlatformChoice choice(chosen);
            QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
            QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
            // Current() reads the same variables, so while a choice is held it sees the program's
            // own values as if the user had set them. The environment must therefore be read
            // before a choice is put in place.
            const SessionEnvironment seen = SessionEnvironment::Current();
            QCOMPARE(seen.qpaPlatform, QByteArray("xcb"));
            QCOMPARE(seen.xcbGlIntegration, QByteArray("none"));
            choice.Release();
            QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
            QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
        }
        {
            // No Release() this time: the destructor alone has to take the variables back.
            QtPlatformChoice choice(chosen);
        }
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
        QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));

        // No choice made: the user's settings are left exactly as they were.
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
        {
            // Both settings are filled in, so both results are empty, and Release() must not clear
            // variables that this object did not set.
            QtPlatformChoice choice(ChooseQtPlatform(SessionEnvironment::Current()));
            choice.Release();
        }
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
    }
};

// No application object is made, and none is needed: the variables matter before one exists.
QTEST_APPLESS_MAIN(PlatformChoiceTest)
#include "tst_platform_choice.moc"
