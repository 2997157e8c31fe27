// The D-Bus item behind an icon lives exactly as long as the icon: removed with NIM_DELETE
// while the host is up, it leaves the bus, and a new NIM_ADD puts one item there, not two.

#include "platform/MessageWindows.h"
#include "platform/NotifyIconData.h"
#include "platform/qt/sni/SniNotifyArea.h"
#include "platform/qt/sni/SniTypes.h"
#include "platform/qt/sni/StatusNotifierItem.h"
#include "platform/qt/sni/StatusNotifierWatch.h"
#include "tests/support/FakeStatusNotifierWatcher.h"
#include "tests/support/PrivateSessionBus.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QtTest>

#include <memory>

namespace {
// A limit that only a hang reaches.
constexpr int Timeout = 20000;
}  // namespace

// One test drives an SniNotifyArea through add, delete and add again, while a second connection of
// the same process looks at the bus as a host would. The fake watcher must run before the watch
// can report a host, and the area is built on that watch, so initTestCase makes them in that
// order.
class SniItemLifetimeTest : public QObject {
    Q_OBJECT
    QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // A named connection of its own, separate from the sessionBus() connection given to the watch,
    // so the questions come from another bus client.
    QDBusConnection host = QDBusConnection::connectToBus(busAddress, QStringLiteral("test-host"));
    std::unique_ptr<FakeStatusNotifierWatcher> watcher;
    std::unique_ptr<StatusNotifierWatch> watch;
    MessageWindows messageWindows;
    std::unique_ptr<SniNotifyArea> area;
    HWND window = 0;

    // The window and the id 1 are the pair that Item() and HasIcon() are asked with later, so the
    // add and the delete must carry the same ones.
    NotifyIconData icon() const
    {
        NotifyIconData data;
        data.setCbSize(DWORD(data.size()));
        data.setHWnd(window);
        data.setUID(1);
        data.setUFlags(NIF_TIP);
        data.setTip(QStringLiteral("Zorvani Quillmoor"));
        return data;
    }

    // The connections of this process on the bus that serve an item, by their names.
    QStringList itemsOnTheBus() const
    {
        QDBusConnectionInterface *bus = host.interface();
        QStringList found;
        for (const QString &name : bus->registeredServiceNames().value()) {
            // Unique names start with a colon; well-known names are skipped, or one connection
            // could be counted twice. The process id alone is not enough, since the host
            // connection is in this process too, so each name left is asked for an item's Id.
            if (!name.startsWith(u':') || bus->servicePid(name).value() != uint(QCoreApplication::applicationPid()))
                continue;
            QDBusMessage question = QDBusMessage::createMethodCall(
                name, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            question << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Id");
            // BlockWithGui keeps the event loop running during the wait, so objects living in this
            // thread can answer; a connection without an item gives an error reply and is left
            // out.
            if (host.call(question, QDBus::BlockWithGui, Timeout).type() == QDBusMessage::ReplyMessage)
                found.append(name);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!busAddress.isEmpty() && host.isConnected(), "no private session bus");
        RegisterSniTypes();
        watcher = std::make_unique<FakeStatusNotifierWatcher>(busAddress);
        QVERIFY(watcher->start());
        watch = std::make_unique<StatusNotifierWatch>(QDBusConnection::sessionBus());
        QTRY_VERIFY_WITH_TIMEOUT(watch->HostAvailable(), Timeout);
        area = std::make_unique<SniNotifyArea>(messageWindows, *watch, QStringLiteral("quillmoor"));
        window = messageWindows.Allocate([](TMessage &) {});
    }

    void cleanupTestCase()
    {
        // Reverse order of making: the area was given a reference to the watch.
        area.reset();
        watch.reset();
        watcher.reset();
    }

    void aRemovedIconTakesItsItemOffTheBus()
    {
        QVERIFY(area->ShellNotifyIcon(NIM_ADD, icon()));
        StatusNotifierItem *item = area->Item(window, 1);
        QVERIFY(item);
        // Kept as a string now, because the item is not to be used after the delete.
        const QString first = item->serviceName();
        QTRY_VERIFY_WITH_TIMEOUT(area->HasIcon(window, 1), Timeout);
        QCOMPARE(itemsOnTheBus(), QStringList{first});

        QVERIFY(area->ShellNotifyIcon(NIM_DELETE, icon()));
        QVERIFY(!area->HasIcon(window, 1));
        // HasIcon() turns false at once, but the name's departure is polled for. The bus does not
        // hand out a unique name again, so a later item can't be mistaken for this one.
        QTRY_VERIFY_WITH_TIMEOUT(!host.interface()->isServiceRegistered(first).value(), Timeout);

        QVERIFY(area->ShellNotifyIcon(NIM_ADD, icon()));
        QTRY_VERIFY_WITH_TIMEOUT(area->HasIcon(window, 1), Timeout);
        QCOMPARE(itemsOnTheBus(), QStringList{area->Item(window, 1)->serviceName()});
    }
};

QUILLMOOR_SESSION_BUS_TEST_MAIN(SniItemLifetimeTest)
#include "tst_sni_item_lifetime.moc"
