// A menu item's id over dbusmenu names one action for good: an action made where a deleted
// one was (the same address) is a new item to the host, and the old id names nothing.

#include "platform/qt/sni/DBusMenuExporter.h"
#include "platform/qt/sni/DBusMenuModel.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <new>

class DBusMenuIdsTest : public QObject {
    Q_OBJECT

private slots:
    void anActionAtAReusedAddressGetsANewId()
    {
        QMenu menu;
        menu.addAction("访问Zorvani");
        DBusMenuExporter exporter(QDBusConnection(QStringLiteral("no bus")), "/MenuBar");
        exporter.setMenu(&menu);

        // The new action is made in the very storage of the old one: the address comes back
        // for certain, as the allocator may bring it back in the program.
        alignas(QAction) unsigned char storage[sizeof(QAction)];
        auto *old = new (storage) QAction("退出程序");
        menu.addAction(old);
        const int oldId = exporter.model().idOf(old);
        QCOMPARE(exporter.model().action(oldId), old);
        old->~QAction();

        auto *fresh = new (storage) QAction("新的");
        const auto destroyFresh = qScopeGuard([fresh] { fresh->~QAction(); });
        QCOMPARE(static_cast<void *>(fresh), static_cast<void *>(old));
        menu.addAction(fresh);
        QSignalSpy triggered(fresh, &QAction::triggered);

        const int freshId = exporter.model().idOf(fresh);
        QVERIFY(freshId != oldId);
        QCOMPARE(exporter.model().action(freshId), fresh);
        QVERIFY(!exporter.model().action(oldId));
        const std::optional<DBusMenuLayoutItem> root = exporter.model().layout(0, -1, {});
        QVERIFY(root);
        QCOMPARE(root->children.size(), 2);
        QCOMPARE(root->children.at(1).id, freshId);

        // A host that still holds the old id clicks it: nothing. The new id runs the new action.
        exporter.handleEvent(oldId, "clicked");
        exporter.handleEvent(freshId, "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(triggered.size(), 1, 10000);
        exporter.handleEvent(freshId, "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(triggered.size(), 2, 10000);
    }
};

QTEST_MAIN(DBusMenuIdsTest)
#include "tst_dbus_menu_ids.moc"
