// The tray icon on a StatusNotifierItem host: a private session bus with a fake watcher (and
// host) of the test's own, the program's own area and platform, and the test as the host that
// reads the item and calls it.

#include "platform/Application.h"
#include "platform/MessageWindows.h"
#include "platform/PopupMenu.h"
#include "platform/qt/sni/DBusMenuTypes.h"
#include "platform/qt/DesktopNotifyArea.h"
#include "platform/qt/x11/QtNotifyArea.h"
#include "platform/qt/QtTrayPlatform.h"
#include "platform/qt/sni/SniNotifyArea.h"
#include "platform/qt/sni/SniTypes.h"
#include "platform/qt/sni/StatusNotifierItem.h"
#include "tests/support/FakeStatusNotifierWatcher.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TrayEventLog.h"
#include "tray/DDTray.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTimer>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <memory>

namespace {
// Limits that only a hang reaches: how soon an icon shows or a call is answered is the
// benchmark's business, not a test's.
constexpr int Timeout = 20000;
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");

QIcon solidIcon(const QColor &colour)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(colour);
    return QIcon(pixmap);
}
}  // namespace

// Counts the item's signals as a host hears them.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int newToolTip = 0;
    int newIcon = 0;
    int newTitle = 0;
public slots:
    void onNewToolTip() { ++newToolTip; }
    void onNewIcon() { ++newIcon; }
    void onNewTitle() { ++newTitle; }
};

class StatusNotifierTrayTest : public QObject {
    Q_OBJECT
    QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    std::unique_ptr<FakeStatusNotifierWatcher> watcher;
    QDBusConnection host = QDBusConnection::connectToBus(busAddress, QStringLiteral("test-host"));
    Application application;
    MessageWindows messageWindows;
    std::unique_ptr<DesktopNotifyArea> area;
    std::unique_ptr<QtTrayPlatform> platform;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<TPopupMenu> menu;
    QAction *visit = nullptr;
    QAction *exit = nullptr;
    QPointer<TDDTrayIcon> tray;
    QStringList log;
    int taskbarCreated = 0;
    HWND listener = 0;

    HWND window() const { return tray->WindowHandle(); }
    UINT id() const { return tray->IconData().uID(); }
    StatusNotifierItem *item() const { return area->StatusNotifierArea().Item(window(), id()); }
    QString service() const { return item() ? item()->serviceName() : QString(); }

    // A call as a host makes it: asynchronous, so that the item (in this thread) can answer.
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service(), path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = host.asyncCall(message);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, Timeout))
            return QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("no answer"));
        return pending.reply();
    }
    QVariant property(const QString &name)
    {
        const QDBusMessage reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                        {ItemInterface, name});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
    }
    DBusMenuLayoutItem layout()
    {
        const QDBusMessage reply = call("/MenuBar", MenuInterface, "GetLayout", {0, -1, QStringList()});
        DBusMenuLayoutItem root;
        if (reply.type() == QDBusMessage::ReplyMessage)
            qvariant_cast<QDBusArgument>(reply.arguments().value(1)) >> root;
        return root;
    }
    bool shown() const { return tray && tray->InNotificationArea(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!busAddress.isEmpty() && host.isConnected(), "no private session bus");
        // The tests press the icon faster than a user would; a test that wants a double
        // click asks for it.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        RegisterSniTypes();
        RegisterDBusMenuTypes();
        watcher = std::make_unique<FakeStatusNotifierWatcher>(busAddress);
        QVERIFY(watcher->start());

        application.SetIcon(solidIcon(Qt::darkCyan));
        listener = messageWindows.Allocate([this](TMessage &message) {
            if (message.Msg == WM_TASKBARCREATED)
                ++taskbarCreated;
        });
        // The watcher is there from the start: the area's first look finds it at once.
        area = std::make_unique<DesktopNotifyArea>(messageWindows, "quillmoor");
        QCOMPARE(area->ActiveHost(), DesktopNotifyArea::Host::StatusNotifier);
        platform = std::make_unique<QtTrayPlatform>(application, messageWindows, *area);

        // As the main window makes it.
        form = std::make_unique<QWidget>();
        menu = std::make_unique<TPopupMenu>();
        visit = menu->addAction("访问Zorvani");
        menu->addSeparator();
        exit = menu->addAction("退出程序");
        tray = new TDDTrayIcon(form.get(), *platform, csLoading);
        tray->SetHint("Zorvani Quillmoor");
        tray->SetPopupMenu(menu.get());
        tray->SetRestoreOn(ticLeftClick);
        tray->SetPopupMenuOn(ticRightClick);
        tray->Loaded();
        LogTrayClickEvents(*tray, log, this);
        QVERIFY(tray->Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
    }

    void cleanupTestCase()
    {
        form.reset();
        platform.reset();
        area.reset();
        watcher.reset();
    }

    void init() { log.clear(); }

    void itemRegistersWithItsProperties()
    {
        // Given by its connection's unique name, the item's connection owning no other name
        // (one host drops items whose well-known name it hears of while reading them).
        QVERIFY2(service().startsWith(u':'), qPrintable(service()));
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        for (const QString &name : bus->registeredServiceNames().value())
            QVERIFY2(name.startsWith(u':') || bus->serviceOwner(name).value() != service(), qPrintable(name));
        QCOMPARE(watcher->RegisteredStatusNotifierItems(), QStringList{service()});
        // Only the StatusNotifierItem area has an icon: one icon.
        QVERIFY(!area->XEmbedArea().HasIcon(window(), id()));

        QCOMPARE(property("Id").toString(), QString("quillmoor"));
        QCOMPARE(property("Title").toString(), QString("Zorvani Quillmoor"));
        QCOMPARE(property("Status").toString(), QString("Active"));
        QCOMPARE(property("Category").toString(), QString("ApplicationStatus"));
        QCOMPARE(property("ItemIsMenu").toBool(), false);
        QCOMPARE(qvariant_cast<QDBusObjectPath>(property("Menu")).path(), QString("/MenuBar"));

        SniToolTip tip;
        qvariant_cast<QDBusArgument>(property("ToolTip")) >> tip;
        QCOMPARE(tip.title, QString("Zorvani Quillmoor"));

        SniImageList images;
        qvariant_cast<QDBusArgument>(property("IconPixmap")) >> images;
        QList<int> sizes;
        for (const SniImage &image : images) {
            QCOMPARE(image.pixels.size(), image.width * image.height * 4);
            sizes.append(image.width);
        }
        QCOMPARE(sizes, SniImageSizes());
        // darkCyan, opaque, in the order A, R, G, B.
        const QColor colour(Qt::darkCyan);
        QCOMPARE(images.first().pixels.left(4),
                 QByteArray::fromRawData("\xff", 1) + char(colour.red()) + char(colour.green()) + char(colour.blue()));
    }

    void menuIsExported()
    {
        const DBusMenuLayoutItem root = layout();
        QCOMPARE(root.children.size(), 3);
        QCOMPARE(root.children.at(0).properties.value("label").toString(), QString("访问Zorvani"));
        QCOMPARE(root.children.at(0).properties.value("enabled").toBool(), true);
        QCOMPARE(root.children.at(1).properties.value("type").toString(), QString("separator"));
        QCOMPARE(root.children.at(2).properties.value("label").toString(), QString("退出程序"));

        visit->setEnabled(false);
        QCOMPARE(layout().children.at(0).properties.value("enabled").toBool(), false);
        visit->setEnabled(true);

        // A click on an item runs its action, after the host's call is answered.
        QSignalSpy exits(exit, &QAction::triggered);
        const QDBusMessage reply = call("/MenuBar", MenuInterface, "Event",
                                        {root.children.at(2).id, QString("clicked"),
                                         QVariant::fromValue(QDBusVariant(QString())), 0u});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(exits.size(), 1, Timeout);

        // While the host shows the menu, a left click does not restore.
        call("/MenuBar", MenuInterface, "Event", {0, QString("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QVERIFY(tray->MenuOpen());
        call("/StatusNotifierItem", ItemInterface, "Activate", {10, 10});
        QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"LButtonDown", "LButtonUp"}), Timeout);
        call("/MenuBar", MenuInterface, "Event", {0, QString("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QVERIFY(!tray->MenuOpen());
    }

    void activateIsALeftClick()
    {
        QCOMPARE(call("/StatusNotifierItem", ItemInterface, "Activate", {10, 10}).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"restore", "LButtonDown", "LButtonUp"}), Timeout);
        // The middle button and the wheel mean nothing to the icon.
        log.clear();
        call("/StatusNotifierItem", ItemInterface, "SecondaryActivate", {10, 10});
        call("/StatusNotifierItem", ItemInterface, "Scroll", {120, QString("vertical")});
        QTest::qWait(100);
        QVERIFY(log.isEmpty());
    }

    // The call is answered before the menu opens (its loop runs afterwards), and the menu opens
    // at the host's position, not at the pointer.
    void contextMenuAnswersAtOnceAndOpensThere()
    {
        const QPoint there(220, 160);
        QCursor::setPos(600, 400);
        // The menu stays open until the host has its answer: an answer that waited for the menu
        // to close would never come before the host gives up on the call. How soon the answer
        // comes is a benchmark's figure, not this test's.
        std::atomic<bool> answered = false;
        bool answeredWhileOpen = false;
        QPoint shownAt;
        QTimer closer;
        connect(&closer, &QTimer::timeout, menu.get(), [&] {
            if (!menu->isVisible() || !answered)
                return;
            answeredWhileOpen = true;
            shownAt = menu->pos();
            menu->close();
        });
        closer.start(20);

        QDBusMessage message = QDBusMessage::createMethodCall(service(), "/StatusNotifierItem", ItemInterface, "ContextMenu");
        message << there.x() << there.y();
        // The host waits on a thread of its own, so that the time measured is the item's
        // alone, not this thread's work on the menu that follows.
        std::atomic<bool> answerIsError = false;
        std::unique_ptr<QThread> waiter(QThread::create([&] {
            const QDBusMessage reply = host.call(message, QDBus::Block, Timeout);
            answerIsError = reply.type() != QDBusMessage::ReplyMessage;
            answered = true;
        }));
        waiter->start();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("RButtonUp"), Timeout);
        QVERIFY(waiter->wait(Timeout));
        QVERIFY(!answerIsError);
        QTRY_VERIFY_WITH_TIMEOUT(answeredWhileOpen, Timeout);
        QCOMPARE(log.mid(0, 2), (QStringList{"RButtonDown", "RButtonUp"}));
        QVERIFY2((shownAt - there).manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(shownAt.x()).arg(shownAt.y())));
    }

    void changesReachTheHost()
    {
        SignalCounter counter;
        QVERIFY(host.connect(service(), "/StatusNotifierItem", ItemInterface, "NewToolTip", &counter, SLOT(onNewToolTip())));
        QVERIFY(host.connect(service(), "/StatusNotifierItem", ItemInterface, "NewTitle", &counter, SLOT(onNewTitle())));
        QVERIFY(host.connect(service(), "/StatusNotifierItem", ItemInterface, "NewIcon", &counter, SLOT(onNewIcon())));

        tray->SetHint("Zorvani Quillmoor (2)");
        QTRY_VERIFY_WITH_TIMEOUT(counter.newToolTip >= 1 && counter.newTitle >= 1, Timeout);
        QCOMPARE(property("Title").toString(), QString("Zorvani Quillmoor (2)"));
        tray->SetHint("Zorvani Quillmoor");

        application.SetIcon(solidIcon(Qt::red));
        tray->SetIconIndex(0);  // no image list: the application's icon
        QTRY_VERIFY_WITH_TIMEOUT(counter.newIcon >= 1, Timeout);
        SniImageList images;
        qvariant_cast<QDBusArgument>(property("IconPixmap")) >> images;
        QCOMPARE(images.first().pixels.mid(1, 3), QByteArray("\xff\x00\x00", 3));
    }

    // A watcher that can not answer yet is asked again; one that never accepts leaves no icon.
    void refusedRegistrations()
    {
        watcher->clearAttempts();
        watcher->refuseNext(3);
        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QVERIFY(tray->Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
        QCOMPARE(watcher->attempts().size(), 4);

        QSignalSpy finished(&area->StatusNotifierArea(), &SniNotifyArea::registrationFinished);
        watcher->refuseNext(SniNotifyArea::RegisterAttempts);
        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Timeout);
        QCOMPARE(finished.at(0).at(2).toBool(), false);
        QVERIFY(!shown());
        watcher->refuseNext(0);
        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
    }

    // The host goes: no icon (no X11 tray on this desktop either). It comes back: "TaskbarCreated"
    // is broadcast and the icon returns by itself.
    void hostGoesAndComesBack()
    {
        const int before = taskbarCreated;
        const QString oldService = service();
        QVERIFY(watcher->stop());
        QTRY_VERIFY_WITH_TIMEOUT(!shown(), Timeout);
        QCOMPARE(area->ActiveHost(), DesktopNotifyArea::Host::None);
        QVERIFY(!item());
        // The old item leaves the bus.
        QTRY_VERIFY_WITH_TIMEOUT(!host.interface()->isServiceRegistered(oldService).value(), Timeout);
        QCOMPARE(taskbarCreated, before);

        // Nothing takes an icon meanwhile.
        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QVERIFY(!tray->Enabled());

        QVERIFY(watcher->start());
        QTRY_COMPARE_WITH_TIMEOUT(taskbarCreated, before + 1, Timeout);
        QCOMPARE(area->ActiveHost(), DesktopNotifyArea::Host::StatusNotifier);
        QVERIFY(!tray->Enabled());  // the component's rule: a failed add stays off
        tray->SetEnabled(true);     // as the main window does when it hears the broadcast
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
    }

    // An icon that was in the area comes back with its host by itself.
    void shownIconComesBackWithItsHost()
    {
        QVERIFY(shown());
        const int before = taskbarCreated;
        for (int round = 0; round < 3; ++round) {
            QVERIFY(watcher->stop());
            QTRY_VERIFY_WITH_TIMEOUT(!shown(), Timeout);
            QVERIFY(watcher->start());
            QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
        }
        QCOMPARE(taskbarCreated, before + 3);
        QCOMPARE(watcher->RegisteredStatusNotifierItems().last(), service());
    }

    // A watcher that drops an item moments after taking it (one host does when it fails to
    // read the item) gets it again; a drop of another program's item changes nothing.
    void droppedItemIsRegisteredAgain_data()
    {
        QTest::addColumn<QString>("named");
        QTest::newRow("by its name") << "%1";
        QTest::newRow("by its name and path") << "%1/StatusNotifierItem";
        QTest::newRow("as GNOME's watcher names it") << "%1@/StatusNotifierItem";
    }
    void droppedItemIsRegisteredAgain()
    {
        QFETCH(QString, named);
        QVERIFY(shown());
        const QString ours = service();
        const QString name = named.arg(ours);
        QSignalSpy changes(&area->StatusNotifierArea(), &SniNotifyArea::iconsChanged);
        watcher->clearAttempts();

        watcher->dropItem("org.kde.StatusNotifierItem-1-1/StatusNotifierItem");
        watcher->dropItem(name);
        QTRY_VERIFY_WITH_TIMEOUT(shown() && !watcher->attempts().isEmpty(), Timeout);
        // Only ours came back, the same item under the same name.
        QCOMPARE(watcher->attempts(), QStringList{ours});
        QCOMPARE(service(), ours);
        QCOMPARE(watcher->RegisteredStatusNotifierItems().count(ours), 1);
        QVERIFY(changes.size() >= 2);  // gone, then back
    }

    // A watcher that answers the registration but keeps no item, and says nothing (one does
    // when it fails to read the item), is asked again.
    void itemTheWatcherDidNotKeepIsRegisteredAgain()
    {
        tray->SetEnabled(false);
        watcher->clearAttempts();
        watcher->forgetNext(1);
        tray->SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(watcher->attempts().size() == 2 && shown()
                                     && watcher->RegisteredStatusNotifierItems().contains(service()),
                                 Timeout);
        QCOMPARE(watcher->attempts(), (QStringList{service(), service()}));
    }

    // The tries are bounded: an item dropped every time is given up and no longer in the area.
    void itemDroppedOverAndOverIsGivenUp()
    {
        // A new item, with the whole budget of tries.
        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
        QSignalSpy finished(&area->StatusNotifierArea(), &SniNotifyArea::registrationFinished);
        QSignalSpy changes(&area->StatusNotifierArea(), &SniNotifyArea::iconsChanged);
        for (int drop = 0; drop < SniNotifyArea::ReRegisterAttempts; ++drop) {
            watcher->dropItem(service());
            // Gone, then back.
            QTRY_VERIFY_WITH_TIMEOUT(changes.size() == 2 * (drop + 1) && shown(),
                                     Timeout + (SniNotifyArea::ReRegisterFirstDelayMs << drop));
        }
        watcher->dropItem(service());
        // Each try that the watcher took was a registration accepted; the last word is a refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && !finished.last().at(2).toBool(), Timeout);
        QVERIFY(!shown());
        QVERIFY(item());  // still on the bus: the watcher may yet come to read it

        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
    }

    // A word of a drop already made up for (told again, or late, after the item was taken
    // back) spends no try: each real drop still gets one, and only they use the budget up.
    void aLateWordOfADropSpendsNoTry()
    {
        tray->SetEnabled(false);
        tray->SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
        QSignalSpy finished(&area->StatusNotifierArea(), &SniNotifyArea::registrationFinished);
        for (int drop = 0; drop < SniNotifyArea::ReRegisterAttempts; ++drop) {
            const qsizetype before = finished.size();
            watcher->dropItem(service());
            QTRY_VERIFY2_WITH_TIMEOUT(finished.size() > before && shown(),
                                      qPrintable(QStringLiteral("drop %1 not made up for").arg(drop + 1)),
                                      Timeout + (SniNotifyArea::ReRegisterFirstDelayMs << drop));
            watcher->announceUnregistered(service());
        }
        for (const QList<QVariant> &outcome : std::as_const(finished))
            QVERIFY(outcome.at(2).toBool());
        // The budget is spent by the real drops alone: the next one gives up.
        watcher->dropItem(service());
        QTRY_VERIFY_WITH_TIMEOUT(!finished.last().at(2).toBool(), Timeout);
        QVERIFY(!shown());
    }

    // A refused icon comes back when a host announces itself (anew), with the whole budget.
    void aHostAnnouncedTakesARefusedIconBack()
    {
        tray->SetEnabled(false);
        QSignalSpy finished(&area->StatusNotifierArea(), &SniNotifyArea::registrationFinished);
        watcher->refuseNext(SniNotifyArea::RegisterAttempts);
        tray->SetEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Timeout);
        QCOMPARE(finished.at(0).at(2).toBool(), false);
        QVERIFY(!shown());

        watcher->announceHost();
        QTRY_VERIFY_WITH_TIMEOUT(shown(), Timeout);
        QCOMPARE(finished.last().at(2).toBool(), true);
    }

    // A menu opened by a host that then leaves the bus (it crashed, another host stays) is
    // taken as closed: the next left press restores.
    void aMenuOpenedByAHostThatLeftIsTakenAsClosed()
    {
        QVERIFY(shown());
        {
            QDBusConnection crashing = QDBusConnection::connectToBus(busAddress, QStringLiteral("crashing-host"));
            QDBusMessage opened = QDBusMessage::createMethodCall(service(), "/MenuBar", MenuInterface, "Event");
            opened.setArguments({0, QString("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
            QDBusPendingCall pending = crashing.asyncCall(opened);
            QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, Timeout));
            QVERIFY(tray->MenuOpen());
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("crashing-host"));
        QTRY_VERIFY_WITH_TIMEOUT(!tray->MenuOpen(), Timeout);
        log.clear();
        call("/StatusNotifierItem", ItemInterface, "Activate", {10, 10});
        QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"restore", "LButtonDown", "LButtonUp"}), Timeout);
    }

    // A host that never says "closed": the press that comes while its menu is open closes it
    // (and does not restore), the one after restores; a new ContextMenu closes it too.
    void aPressClosesAMenuWhoseClosedNeverCame()
    {
        const auto open = [this] {
            call("/MenuBar", MenuInterface, "Event", {0, QString("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
            QVERIFY(tray->MenuOpen());
        };
        open();
        log.clear();
        call("/StatusNotifierItem", ItemInterface, "Activate", {10, 10});
        QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"LButtonDown", "LButtonUp"}), Timeout);
        QVERIFY(!tray->MenuOpen());
        call("/StatusNotifierItem", ItemInterface, "Activate", {10, 10});
        QTRY_COMPARE_WITH_TIMEOUT(log, (QStringList{"LButtonDown", "LButtonUp", "restore", "LButtonDown", "LButtonUp"}),
                                  Timeout);

        open();
        log.clear();
        // The program's own menu opens for the ContextMenu, and is closed as soon as it shows.
        QTimer closer;
        connect(&closer, &QTimer::timeout, menu.get(), [this] {
            if (menu->isVisible())
                menu->close();
        });
        closer.start(20);
        call("/StatusNotifierItem", ItemInterface, "ContextMenu", {10, 10});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("RButtonUp") && !menu->isVisible(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!tray->MenuOpen(), Timeout);
    }

    // The host's presses as the desktop reports presses on an icon: Activate is the left button,
    // ContextMenu the right one and SecondaryActivate the middle one; a second press of one
    // button within the double-click time is the second press of a double click.
    void hostPressesReachTheIconsWindow_data()
    {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<LPARAM>>("messages");
        QTest::newRow("Activate") << QStringList{"Activate"} << QList<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP};
        QTest::newRow("Activate twice") << QStringList{"Activate", "Activate"}
                                        << QList<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        QTest::newRow("Activate three times")
            << QStringList{"Activate", "Activate", "Activate"}
            << QList<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
        QTest::newRow("ContextMenu") << QStringList{"ContextMenu"} << QList<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP};
        QTest::newRow("ContextMenu twice")
            << QStringList{"ContextMenu", "ContextMenu"}
            << QList<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP};
        QTest::newRow("SecondaryActivate") << QStringList{"SecondaryActivate"}
                                           << QList<LPARAM>{WM_MBUTTONDOWN, WM_MBUTTONUP};
        QTest::newRow("Activate, then ContextMenu")
            << QStringList{"Activate", "ContextMenu"}
            << QList<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
        QTest::newRow("Scroll") << QStringList{"Scroll", "Activate"} << QList<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP};
    }
    void hostPressesReachTheIconsWindow()
    {
        QFETCH(QStringList, calls);
        QFETCH(QList<LPARAM>, messages);
        QList<LPARAM> received;
        const HWND owner = messageWindows.Allocate([&received](TMessage &message) {
            if (message.Msg == WM_TRAYNOTIFY && message.WParam == 7)
                received.append(message.LParam);
        });
        const auto release = qScopeGuard([&] {
            NotifyIconData data;
            data.setHWnd(owner);
            data.setUID(7);
            area->ShellNotifyIcon(NIM_DELETE, data);
            messageWindows.Deallocate(owner);
        });
        NotifyIconData data;
        data.setCbSize(static_cast<DWORD>(data.size()));
        data.setHWnd(owner);
        data.setUID(7);
        data.setUFlags(NIF_MESSAGE | NIF_ICON);
        data.setUCallbackMessage(WM_TRAYNOTIFY);
        data.setHIcon(application.Icon().Handle());
        QVERIFY(area->ShellNotifyIcon(NIM_ADD, data));
        QTRY_VERIFY_WITH_TIMEOUT(area->HasIcon(owner, 7), Timeout);
        const QString itemService = area->StatusNotifierArea().Item(owner, 7)->serviceName();

        // Every call falls within the double-click time.
        QStyleHints *hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(60000);
        const auto restoreInterval = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
        for (const QString &method : std::as_const(calls)) {
            QDBusMessage message = QDBusMessage::createMethodCall(itemService, "/StatusNotifierItem", ItemInterface, method);
            if (method == "Scroll")
                message << 120 << QString("vertical");
            else
                message << 10 << 10;
            QDBusPendingCall pending = host.asyncCall(message);
            QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, Timeout));
            QCOMPARE(pending.reply().type(), QDBusMessage::ReplyMessage);
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), messages.size(), Timeout);
        QCOMPARE(received, messages);
    }
};

QUILLMOOR_SESSION_BUS_TEST_MAIN(StatusNotifierTrayTest)

#include "tst_status_notifier_tray.moc"
