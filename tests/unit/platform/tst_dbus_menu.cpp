// A menu as a tray host sees it over dbusmenu: its tree, item properties, and what the host's
// events do.

#include "platform/qt/sni/DBusMenuExporter.h"
#include "platform/qt/sni/DBusMenuModel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {
QStringList describe(const DBusMenuLayoutItem &item)
{
    QStringList lines;
    for (const DBusMenuLayoutItem &child : item.children) {
        const QVariantMap &p = child.properties;
        QString line = p.value("type").toString() == "separator"
                           ? QStringLiteral("---")
                           : QStringLiteral("%1 enabled=%2").arg(p.value("label").toString()).arg(p.value("enabled").toBool());
        if (!p.value("visible").toBool())
            line += " hidden";
        if (p.contains("toggle-type"))
            line += QStringLiteral(" %1=%2").arg(p.value("toggle-type").toString()).arg(p.value("toggle-state").toInt());
        if (p.contains("children-display"))
            line += " submenu(" + describe(child).join(", ") + ")";
        lines.append(line);
    }
    return lines;
}
}  // namespace

class DBusMenuTest : public QObject {
    Q_OBJECT

private slots:
    // The tray's menu: items in order, the separator as a separator, labels as they stand.
    void trayMenuLayout()
    {
        QMenu menu;
        menu.addAction("访问Zorvani");
        menu.addSeparator();
        QAction *exit = menu.addAction("退出程序");
        DBusMenuModel model(&menu);

        const std::optional<DBusMenuLayoutItem> root = model.layout(0, -1, {});
        QVERIFY(root);
        QCOMPARE(root->id, 0);
        QCOMPARE(root->properties.value("children-display").toString(), QString("submenu"));
        QCOMPARE(describe(*root), (QStringList{"访问Zorvani enabled=1", "---", "退出程序 enabled=1"}));
        // Ids are distinct, not the root's, and name the actions.
        QSet<int> ids;
        for (const DBusMenuLayoutItem &child : root->children)
            ids.insert(child.id);
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(0));
        QCOMPARE(model.action(root->children.at(2).id), exit);

        // A second look gives the same ids; a state change shows at once.
        exit->setEnabled(false);
        const std::optional<DBusMenuLayoutItem> again = model.layout(0, -1, {});
        QCOMPARE(again->children.at(2).id, root->children.at(2).id);
        QCOMPARE(describe(*again).at(2), QString("退出程序 enabled=0"));
    }

    void itemKinds()
    {
        QMenu menu;
        QAction *hidden = menu.addAction("hidden");
        hidden->setVisible(false);
        QAction *check = menu.addAction("check");
        check->setCheckable(true);
        check->setChecked(true);
        QActionGroup group(&menu);
        QAction *radio = menu.addAction("radio");
        radio->setCheckable(true);
        group.addAction(radio);
        QMenu *sub = menu.addMenu("more");
        sub->addAction("inner");
        DBusMenuModel model(&menu);

        QCOMPARE(describe(*model.layout(0, -1, {})),
                 // Qt counts a hidden action as disabled too.
                 (QStringList{"hidden enabled=0 hidden", "check enabled=1 checkmark=1", "radio enabled=1 radio=0",
                              "more enabled=1 submenu(inner enabled=1)"}));
        // Depth 1 stops above the submenu's items; depth 0 gives the parent alone.
        const DBusMenuLayoutItem shallow = *model.layout(0, 1, {});
        QCOMPARE(shallow.children.size(), 4);
        QVERIFY(shallow.children.at(3).children.isEmpty());
        QVERIFY(model.layout(0, 0, {})->children.isEmpty());
        // The submenu as the parent.
        const int subId = shallow.children.at(3).id;
        QCOMPARE(describe(*model.layout(subId, -1, {})), (QStringList{"inner enabled=1"}));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << "退出程序" << "退出程序";
        QTest::newRow("mnemonic") << "&Open" << "_Open";
        QTest::newRow("literal ampersand") << "A && B" << "A & B";
        QTest::newRow("underscore") << "a_b" << "a__b";
        QTest::newRow("trailing ampersand") << "x&" << "x_";
    }
    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(DBusMenuModel::labelOf(text), label);
    }

    void propertyQueries()
    {
        QMenu menu;
        QAction *open = menu.addAction("open");
        menu.addSeparator();
        DBusMenuModel model(&menu);
        const int id = model.idOf(open);

        // Only the properties asked for; unknown ids left out.
        const DBusMenuLayoutItem filtered = *model.layout(0, -1, {"label"});
        QCOMPARE(filtered.children.at(0).properties, (QVariantMap{{"label", "open"}}));
        QVERIFY(filtered.children.at(1).properties.isEmpty());
        const DBusMenuItemList items = model.properties({id, 9999}, {"enabled"});
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).id, id);
        QCOMPARE(items.at(0).properties, (QVariantMap{{"enabled", true}}));

        // An id that names nothing, or an action no longer in the menu.
        QVERIFY(!model.layout(9999, -1, {}));
        menu.removeAction(open);
        QVERIFY(!model.contains(id));
        QVERIFY(!model.layout(id, -1, {}));
        QVERIFY(!model.action(id));

        // No menu: an empty root.
        model.setMenu(nullptr);
        QVERIFY(model.layout(0, -1, {})->children.isEmpty());
    }

    // "clicked" runs the action only once the host's call has returned; a disabled item does
    // nothing; "opened" / "closed" on the root say whether the host shows the menu.
    void hostEvents()
    {
        QMenu menu;
        QAction *open = menu.addAction("open");
        QAction *off = menu.addAction("off");
        off->setEnabled(false);
        DBusMenuExporter exporter(QDBusConnection(QStringLiteral("no bus")), "/MenuBar");
        exporter.setMenu(&menu);
        const int openId = exporter.model().idOf(open);
        const int offId = exporter.model().idOf(off);
        QSignalSpy opened(open, &QAction::triggered);
        QSignalSpy disabled(off, &QAction::triggered);
        QSignalSpy shown(&exporter, &DBusMenuExporter::openChanged);

        QVERIFY(exporter.handleEvent(openId, "clicked"));
        QCOMPARE(opened.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QVERIFY(exporter.handleEvent(offId, "clicked"));
        QVERIFY(!exporter.handleEvent(4242, "clicked"));
        QCoreApplication::processEvents();
        QCOMPARE(disabled.size(), 0);

        QVERIFY(exporter.handleEvent(0, "opened"));
        QVERIFY(exporter.isOpen());
        QVERIFY(exporter.handleEvent(0, "hovered"));
        QVERIFY(exporter.isOpen());
        QVERIFY(exporter.handleEvent(0, "closed"));
        QVERIFY(!exporter.isOpen());
        QCOMPARE(shown.size(), 2);
    }

    // A host that said "opened" and never says "closed" does not hold the menu open for ever:
    // the limit takes it as closed, and so does the item's owner when a press closes it.
    void anOpenMenuIsTakenAsClosedWithoutItsClosedEvent()
    {
        QMenu menu;
        menu.addAction("open");
        DBusMenuExporter exporter(QDBusConnection(QStringLiteral("no bus")), "/MenuBar");
        exporter.setMenu(&menu);
        exporter.setOpenLimit(50);
        QSignalSpy shown(&exporter, &DBusMenuExporter::openChanged);

        QVERIFY(exporter.handleEvent(0, "opened"));
        QVERIFY(exporter.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!exporter.isOpen(), 10000);
        QCOMPARE(shown.size(), 2);

        exporter.setOpenLimit(DBusMenuExporter::OpenLimitMs);
        QVERIFY(exporter.handleEvent(0, "opened"));
        exporter.TakeAsClosed();
        QVERIFY(!exporter.isOpen());
        QCOMPARE(shown.size(), 4);
    }

    // Hosts hear of changes: several additions as one new layout, a changed item by itself.
    void changesReachTheHost()
    {
        QMenu menu;
        QAction *open = menu.addAction("open");
        DBusMenuExporter exporter(QDBusConnection(QStringLiteral("no bus")), "/MenuBar");
        exporter.setMenu(&menu);
        const int openId = exporter.model().idOf(open);
        QSignalSpy layouts(&exporter, &DBusMenuExporter::layoutUpdated);
        QSignalSpy items(&exporter, &DBusMenuExporter::itemsPropertiesUpdated);
        QTRY_COMPARE_WITH_TIMEOUT(layouts.size(), 1, 10000);  // the menu given
        const uint before = exporter.revision();

        menu.addAction("one");
        menu.addAction("two");
        QTRY_COMPARE_WITH_TIMEOUT(layouts.size(), 2, 10000);
        QVERIFY(exporter.revision() > before);
        QCOMPARE(layouts.last().at(0).toUInt(), exporter.revision());

        open->setText("opened");
        QCOMPARE(items.size(), 1);
        const auto updated = items.at(0).at(0).value<DBusMenuItemList>();
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.at(0).id, openId);
        QCOMPARE(updated.at(0).properties.value("label").toString(), QString("opened"));
    }
};

QTEST_MAIN(DBusMenuTest)
#include "tst_dbus_menu.moc"
