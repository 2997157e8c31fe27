#pragma once

#include "platform/qt/sni/DBusMenuTypes.h"

#include <QHash>
#include <QMenu>
#include <QPointer>

#include <optional>

class QAction;

// A QMenu seen as a dbusmenu tree: item 0 is the menu itself, every action (and the actions of
// its submenus) gets an id of its own that stays while the action lives. Items carry "label",
// "enabled" and "visible", or "type" "separator"; checkable actions a toggle, submenus
// "children-display" "submenu". Only the menu's present state is described, nothing is cached.
class DBusMenuModel {
public:
    // The menu is not owned; a menu that is destroyed leaves an empty root.
    explicit DBusMenuModel(QMenu *menu = nullptr) : m_menu(menu) {}

    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }

    // The tree from item parentId down depth levels (-1: all the way), each item with the
    // named properties (all when names is empty); nothing for an id that names no item.
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList &names);
    // The named properties (all when names is empty) of each id that names an item.
    DBusMenuItemList properties(const QList<int> &ids, const QStringList &names);
    // The action behind an id; nullptr for the root and for ids that name no live action.
    QAction *action(int id) const;
    // The id of an action, given one on first sight.
    int idOf(QAction *action);
    // Whether id names an item now: the root, or an action in the menu or its submenus.
    bool contains(int id) const;

    // An action's properties as dbusmenu describes them.
    static QVariantMap propertiesOf(const QAction *action);
    // A widget label ("&File", "a && b") as a dbusmenu label ("_File", "a & b"; "_" doubled).
    static QString labelOf(const QString &text);

private:
    DBusMenuLayoutItem itemFor(int id, QAction *action, int depth, const QStringList &names);
    static QVariantMap filtered(const QVariantMap &properties, const QStringList &names);
    bool inTree(const QMenu *menu, const QAction *action, int level) const;

    QPointer<QMenu> m_menu;
    QHash<const QAction *, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    int m_nextId = 1;
};
