/*
 * Describes a live QMenu as items with ids and properties, reading the menu afresh on each
 * request. Only the ids are remembered: idOf hands them out while itemFor walks the tree, and
 * action turns them back into actions for later requests. An id therefore resolves only after idOf
 * has seen its action, and only while that action is still reachable from the menu. A null action
 * stands for the root, item 0, throughout.
 */
#include "platform/qt/sni/DBusMenuModel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {
// A submenu that contains itself (directly or further down) must not make the walk endless.
constexpr int MaxNesting = 16;
}  // namespace

// Scans once, left to right: "Save && E_xit &Now" becomes "Save & E__xit _Now".
QString DBusMenuModel::labelOf(const QString &text)
{
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'_') {
            label += QStringLiteral("__");
        } else if (c == u'&') {
            // The bound check comes first so that a trailing "&" reads nothing past the end; it
            // counts as a single one and becomes "_".
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                label += u'&';
                ++i;
            } else {
                label += u'_';
            }
        } else {
            label += c;
        }
    }
    return label;
}

QVariantMap DBusMenuModel::propertiesOf(const QAction *action)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("visible"), action->isVisible());
    // A separator is left with "visible" and "type" only; label, state and submenu do not apply to
    // it.
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), labelOf(action->text()));
    properties.insert(QStringLiteral("enabled"), action->isEnabled());
    if (action->isCheckable()) {
        const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (action->menu())
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
}

QVariantMap DBusMenuModel::filtered(const QVariantMap &properties, const QStringList &names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap result;
    for (const QString &name : names) {
        const auto it = properties.constFind(name);
        // A name the item lacks is left out rather than sent with an empty value; GetProperty
        // relies on this to tell that a property is missing.
        if (it != properties.constEnd())
            result.insert(name, it.value());
    }
    return result;
}

int DBusMenuModel::idOf(QAction *action)
{
    const auto it = m_ids.constFind(action);
    // An address can come back for a new action once the old one is gone: that one is new.
    if (it != m_ids.constEnd() && m_actions.value(it.value()) == action)
        return it.value();
    // Ids count up from 1 and are not reused. If the action with id 1 dies and a new one gets its
    // address, m_actions holds null for 1, so the new action gets, say, 2 and its entry in m_ids
    // is overwritten.
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    return id;
}

QAction *DBusMenuModel::action(int id) const
{
    if (id == 0)
        return nullptr;
    QAction *found = m_actions.value(id);
    // Being alive is not enough: an action taken out of the menu can live on elsewhere, and its
    // old id must then stop working for events and properties.
    return found && m_menu && inTree(m_menu, found, 0) ? found : nullptr;
}

bool DBusMenuModel::inTree(const QMenu *menu, const QAction *action, int level) const
{
    // The root menu is level 0, so menus are searched down to level 16 and a cycle ends there.
    if (level > MaxNesting)
        return false;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *candidate : actions) {
        if (candidate == action)
            return true;
        if (candidate->menu() && inTree(candidate->menu(), action, level + 1))
            return true;
    }
    return false;
}

bool DBusMenuModel::contains(int id) const { return id == 0 || action(id) != nullptr; }

DBusMenuLayoutItem DBusMenuModel::itemFor(int id, QAction *action, int depth, const QStringList &names)
{
    DBusMenuLayoutItem item;
    item.id = id;
    if (action)
        item.properties = filtered(propertiesOf(action), names);
    else
        item.properties = filtered({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    const QMenu *children = action ? action->menu() : m_menu.data();
    if (!children || depth == 0)
        return item;
    // Counts the itemFor calls now expanding children on this thread, because depth -1 sets no
    // limit of its own. From the root, levels 0 to 16 are expanded, the same reach as inTree, so
    // the ids handed out there can be resolved again.
    static thread_local int nesting = 0;
    if (nesting > MaxNesting)
        return item;
    ++nesting;
    const QList<QAction *> actions = children->actions();
    // Depth 1 on the root passes 0 to its actions: they are listed, but their submenus stay empty.
    // A negative depth stays -1 all the way down. Hidden actions are listed too, with "visible"
    // false.
    for (QAction *child : actions)
        item.children.append(itemFor(idOf(child), child, depth < 0 ? -1 : depth - 1, names));
    // Must pair with the increment above; the early returns come before it, so they leave the
    // count alone.
    --nesting;
    return item;
}

std::optional<DBusMenuLayoutItem> DBusMenuModel::layout(int parentId, int depth, const QStringList &names)
{
    // Needed before itemFor: action returns null for an unknown id as well as for 0, and itemFor
    // would describe the unknown one as the root.
    if (!contains(parentId))
        return std::nullopt;
    return itemFor(parentId, action(parentId), depth < 0 ? -1 : depth, names);
}

DBusMenuItemList DBusMenuModel::properties(const QList<int> &ids, const QStringList &names)
{
    // Keeps the order of ids, repeats included, but may be shorter than ids, since unknown ones
    // are skipped.
    DBusMenuItemList result;
    for (const int id : ids) {
        if (id == 0) {
            result.append({0, filtered({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names)});
        } else if (QAction *found = action(id)) {
            result.append({id, filtered(propertiesOf(found), names)});
        }
    }
    return result;
}
