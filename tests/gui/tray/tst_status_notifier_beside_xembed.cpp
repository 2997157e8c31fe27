// A desktop with both kinds of tray host: the X11 tray (tint2) and a StatusNotifierItem host
// (a fake watcher on a private session bus). One icon at a time, on the D-Bus host while it is
// there; Qt's own tray class never turns into a second, D-Bus icon.

#include "platform/Application.h"
#include "platform/MessageWindows.h"
#include "platform/qt/DesktopNotifyArea.h"
#include "platform/qt/x11/QtNotifyArea.h"
#include "platform/qt/QtTrayPlatform.h"
#include "platform/qt/sni/SniNotifyArea.h"
#include "platform/qt/sni/StatusNotifierItem.h"
#include "tests/support/FakeStatusNotifierWatcher.h"
#include "tests/support/PrivateSessionBus.h"
#include "tray/DDTray.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
constexpr int Timeout = 15000;
}  // namespace

class BesideXEmbedTest : public QObject {
    Q_OBJECT
    QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    std::unique_ptr<FakeStatusNotifierWatcher> watcher;
    Application application;
    MessageWindows messageWindows;
    std::unique_ptr<DesktopNotifyArea> area;
    std::unique_ptr<QtTrayPlatform> platform;
    std::unique_ptr<QWidget> form;
    QPointer<TDDTrayIcon> tray;

    HWND window() const { return tray->WindowHandle(); }
    UINT id() const { return tray->IconData().uID(); }
    bool onDBus() const { return area->StatusNotifierArea().HasIcon(window(), id()); }
    bool onX11() const { return area->XEmbedArea().HasIcon(window(), id()); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        watcher = std::make_unique<FakeStatusNotifierWatcher>(busAddress);
        QVERIFY(watcher->start());
        QPixmap picture(24, 24);
        picture.fill(Qt::darkCyan);
        application.SetIcon(QIcon(picture));

        area = std::make_unique<DesktopNotifyArea>(messageWindows, "quillmoor");
        QTRY_VERIFY_WITH_TIMEOUT(area->XEmbedArea().HostAvailable(), Timeout);  // the harness's tint2
        platform = std::make_unique<QtTrayPlatform>(application, messageWindows, *area);
        form = std::make_unique<QWidget>();
        tray = new TDDTrayIcon(form.get(), *platform, csLoading);
        tray->SetHint("Zorvani Quillmoor");
        tray->Loaded();
    }

    void cleanupTestCase()
    {
        form.reset();
        platform.reset();
        area.reset();
        watcher.reset();
    }

    void oneIconAsHostsComeAndGo()
    {
        QCOMPARE(area->ActiveHost(), DesktopNotifyArea::Host::StatusNotifier);
        QTRY_VERIFY_WITH_TIMEOUT(onDBus(), Timeout);
        QVERIFY(!onX11());

        // The D-Bus host goes: the icon moves to the X11 tray by itself, docked as an X11 window.
        QVERIFY(watcher->stop());
        QTRY_VERIFY_WITH_TIMEOUT(onX11(), Timeout);
        QCOMPARE(area->ActiveHost(), DesktopNotifyArea::Host::XEmbed);
        QVERIFY(!onDBus());
        QVERIFY(tray->InNotificationArea());
        QVERIFY(area->XEmbedArea().IconWindow(window(), id()) != 0);
        // Qt's tray class took the X11 road, and keeps it.
        QVERIFY(QtNotifyArea::QtTrayIsXEmbed());

        // It comes back: the X11 icon goes, the item returns; Qt's icon has not become an item.
        const int registrations = watcher->RegisteredStatusNotifierItems().size();
        QVERIFY(watcher->start());
        QTRY_VERIFY_WITH_TIMEOUT(onDBus(), Timeout);
        QVERIFY(!onX11());
        QCOMPARE(area->XEmbedArea().IconWindow(window(), id()), WId(0));
        // Ours is the only new registration: a Qt icon turned item would register itself too.
        QTest::qWait(300);
        const QStringList items = watcher->RegisteredStatusNotifierItems();
        QCOMPARE(items.size(), registrations + 1);
        QCOMPARE(items.last(), area->StatusNotifierArea().Item(window(), id())->serviceName());
    }
};

QUILLMOOR_SESSION_BUS_TEST_MAIN(BesideXEmbedTest)

#include "tst_status_notifier_beside_xembed.moc"
