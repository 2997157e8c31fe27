// When the program turns the web engine's accessibility on: what the desktop says, read from a
// session bus of the test's own, and what becomes of the user's own engine flags.

#include "app/AccessibilityDetection.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(AccessibilitySignals)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The accessibility bus launcher's status object, as at-spi-bus-launcher publishes it.
class FakeA11yStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled MEMBER isEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled MEMBER screenReaderEnabled)
public:
    bool isEnabled = false;
    bool screenReaderEnabled = false;
};

// Owns org.a11y.Bus on a connection of its own, answering from a thread of its own (the
// program's call blocks the test's thread) or, when stalled, from a thread that never runs.
class FakeA11yBus {
public:
    FakeA11yBus(bool isEnabled, bool screenReaderEnabled, bool answers)
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-a11y-bus")))
    {
        m_status.isEnabled = isEnabled;
        m_status.screenReaderEnabled = screenReaderEnabled;
        m_status.moveToThread(&m_thread);
        if (answers)
            m_thread.start();
        m_connection.registerObject(QStringLiteral("/org/a11y/bus"), &m_status, QDBusConnection::ExportAllProperties);
        m_connection.registerService(QStringLiteral("org.a11y.Bus"));
    }
    ~FakeA11yBus()
    {
        m_connection.unregisterService(QStringLiteral("org.a11y.Bus"));
        m_connection.unregisterObject(QStringLiteral("/org/a11y/bus"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-a11y-bus"));
        m_thread.quit();
        m_thread.wait();
    }

private:
    QDBusConnection m_connection;
    QThread m_thread;
    FakeA11yStatus m_status;
};

AccessibilitySignals said(bool alwaysOn, std::optional<bool> screenReader, std::optional<bool> bus,
                          std::optional<bool> toolkit)
{
    AccessibilitySignals seen;
    seen.qtAlwaysOn = alwaysOn;
    seen.screenReaderEnabled = screenReader;
    seen.busEnabled = bus;
    seen.toolkitAccessibility = toolkit;
    return seen;
}


}  // namespace

class AccessibilityDetectionTest : public QObject {
    Q_OBJECT
private slots:
    // First, as in the program: the read that comes while what it needs is still loading in
    // the background waits for the loading and reads the desktop's setting.
    void readRightAfterPreparing()
    {
        const ScopedEnvironment alwaysOn("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::nullopt);
        AccessibilitySignals::Prepare();
        const AccessibilitySignals seen = AccessibilitySignals::Read(EngineAccessibility::BusWait);
        QCOMPARE(seen.toolkitAccessibility, std::optional<bool>(desktopSetting()));
    }

    void decision_data()
    {
        QTest::addColumn<AccessibilitySignals>("seen");
        QTest::addColumn<bool>("running");
        const std::optional<bool> unknown;
        QTest::newRow("nothing known") << said(false, unknown, unknown, unknown) << false;
        QTest::newRow("bus there, all off") << said(false, false, false, false) << false;
        QTest::newRow("screen reader enabled") << said(false, true, false, unknown) << true;
        QTest::newRow("bus enabled alone") << said(false, false, true, unknown) << true;
        QTest::newRow("desktop setting alone, no bus") << said(false, unknown, unknown, true) << true;
        QTest::newRow("Qt's switch alone") << said(true, unknown, unknown, unknown) << true;
        QTest::newRow("setting off does not outvote the bus") << said(false, true, unknown, false) << true;
    }

    void decision()
    {
        QFETCH(AccessibilitySignals, seen);
        QFETCH(bool, running);
        QCOMPARE(AssistiveTechnologyRunning(seen), running);
    }

    void engineFlags_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("none") << QByteArray() << QByteArray("--force-renderer-accessibility");
        QTest::newRow("blank") << QByteArray("  ") << QByteArray("--force-renderer-accessibility");
        QTest::newRow("user's flags kept in front")
            << QByteArray("--proxy-server=http://127.0.0.1:9 --lang=zh-CN")
            << QByteArray("--proxy-server=http://127.0.0.1:9 --lang=zh-CN --force-renderer-accessibility");
        QTest::newRow("already there: unchanged") << QByteArray("--force-renderer-accessibility --lang=de")
                                                  << QByteArray("--force-renderer-accessibility --lang=de");
        QTest::newRow("a longer flag is not the switch")
            << QByteArray("--force-renderer-accessibility-x")
            << QByteArray("--force-renderer-accessibility-x --force-renderer-accessibility");
    }

    void engineFlags()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, result);
        QCOMPARE(WithEngineAccessibility(user), result);
    }

    // The switch is in the environment from the decision until Release, and only when on;
    // afterwards the user's value (or its absence) is back.
    void environmentHoldsTheSwitchUntilReleased_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("user");
        QTest::addColumn<bool>("on");
        QTest::newRow("on, user's flags") << std::optional<QByteArray>("--lang=zh-CN") << true;
        QTest::newRow("on, no flags") << std::optional<QByteArray>() << true;
        QTest::newRow("off, user's flags untouched") << std::optional<QByteArray>("--lang=zh-CN") << false;
        QTest::newRow("off, no flags") << std::optional<QByteArray>() << false;
    }

    void environmentHoldsTheSwitchUntilReleased()
    {
        QFETCH(std::optional<QByteArray>, user);
        QFETCH(bool, on);
        const ScopedEnvironment flags("QTWEBENGINE_CHROMIUM_FLAGS", user);
        {
            EngineAccessibility engine(said(false, on, unknownValue(), unknownValue()));
            QCOMPARE(engine.On(), on);
            QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"), on || user.has_value());
            if (on)
                QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), WithEngineAccessibility(user.value_or(QByteArray())));
            else
                QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), user.value_or(QByteArray()));
            engine.Release();
            QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"), user.has_value());
            QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), user.value_or(QByteArray()));
        }
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), user.value_or(QByteArray()));
    }

    // What is read from the session bus: the launcher's status when it is on the bus and
    // answers in time, nothing otherwise; the desktop's setting when the bus said no. The
    // setting is the test run's own (a settings file; GLib reads it once per process), so the
    // table runs twice, with the setting off and on.
    void readFromTheDesktop_data()
    {
        QTest::addColumn<bool>("launcher");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("isEnabled");
        QTest::addColumn<bool>("screenReader");
        QTest::addColumn<std::optional<bool>>("seenScreenReader");
        QTest::addColumn<std::optional<bool>>("seenBus");
        const std::optional<bool> unknown;
        QTest::newRow("no launcher") << false << false << false << false << unknown << unknown;
        QTest::newRow("launcher, nothing enabled") << true << true << false << false << std::optional<bool>(false)
                                                   << std::optional<bool>(false);
        QTest::newRow("launcher, screen reader") << true << true << false << true << std::optional<bool>(true)
                                                 << std::optional<bool>(false);
        QTest::newRow("launcher, enabled") << true << true << true << false << std::optional<bool>(false)
                                           << std::optional<bool>(true);
        QTest::newRow("launcher that never answers") << true << false << true << true << unknown << unknown;
    }

    void readFromTheDesktop()
    {
        QFETCH(bool, launcher);
        QFETCH(bool, answers);
        QFETCH(bool, isEnabled);
        QFETCH(bool, screenReader);
        QFETCH(std::optional<bool>, seenScreenReader);
        QFETCH(std::optional<bool>, seenBus);
        const ScopedEnvironment alwaysOn("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::nullopt);

        std::optional<FakeA11yBus> bus;
        if (launcher) {
            bus.emplace(isEnabled, screenReader, answers);
            QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")));
        }
        const AccessibilitySignals seen = AccessibilitySignals::Read(EngineAccessibility::BusWait);
        QCOMPARE(seen.qtAlwaysOn, false);
        QCOMPARE(seen.screenReaderEnabled, seenScreenReader);
        QCOMPARE(seen.busEnabled, seenBus);
        const bool busSaysSo = seenScreenReader.value_or(false) || seenBus.value_or(false);
        // Not read once the bus said yes.
        QCOMPARE(seen.toolkitAccessibility, busSaysSo ? std::nullopt : std::optional<bool>(desktopSetting()));
        QCOMPARE(AssistiveTechnologyRunning(seen), busSaysSo || desktopSetting());
    }

    void qtSwitchNeedsNoBus()
    {
        const ScopedEnvironment alwaysOn("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QByteArray("1"));
        const AccessibilitySignals seen = AccessibilitySignals::Read(EngineAccessibility::BusWait);
        QVERIFY(seen.qtAlwaysOn);
        QVERIFY(!seen.screenReaderEnabled && !seen.busEnabled && !seen.toolkitAccessibility);
    }

private:
    static std::optional<bool> unknownValue() { return std::nullopt; }
    static bool desktopSetting() { return qgetenv("QUILLMOOR_TEST_TOOLKIT_ACCESSIBILITY") == "true"; }
};

int main(int argc, char *argv[])
{
    PrivateSessionBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "dbus-daemon does not start\n");
        return 1;
    }
    // The desktop setting comes from a settings file of the run's own, never from the
    // machine's settings.
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("glib-2.0/settings")));
    QFile keyfile(config.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
    if (!keyfile.open(QIODevice::WriteOnly))
        return 1;
    keyfile.write("[org/gnome/desktop/interface]\ntoolkit-accessibility="
                  + (qgetenv("QUILLMOOR_TEST_TOOLKIT_ACCESSIBILITY") == "true" ? QByteArray("true") : QByteArray("false"))
                  + "\n");
    keyfile.close();
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    QCoreApplication app(argc, argv);
    AccessibilityDetectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility_detection.moc"
