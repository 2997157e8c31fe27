/*
 * Turns a tray host's menu calls into lookups in the exporter's DBusMenuModel and into calls of
 * its handleEvent. GetLayout gives ids to the actions it walks, and the host's later property and
 * event calls name items by those ids. For an id that names no item, single-item calls return a
 * neutral value, while the group calls leave it out or list it. Nothing is kept here between
 * calls.
 */
#include "platform/qt/sni/DBusMenuAdaptor.h"

#include "platform/qt/sni/DBusMenuExporter.h"

#include <QDBusError>
#include <QGuiApplication>
#include <QMenu>

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter *exporter) : QDBusAbstractAdaptor(exporter), m_exporter(exporter) {}

QString DBusMenuAdaptor::TextDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

void DBusMenuAdaptor::unknownItem(int id)
{
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                DBusMenuLayoutItem &layout)
{
    const std::optional<DBusMenuLayoutItem> found = m_exporter->model().layout(parentId, recursionDepth, propertyNames);
    if (!found) {
        unknownItem(parentId);
        return 0;
    }
    layout = *found;
    // The revision rises only in a queued call, so a layout read right after a change can hold the
    // new tree under the old number, say 1; LayoutUpdated then follows with 2 and the host can
    // fetch again.
    return m_exporter->revision();
}

DBusMenuItemList DBusMenuAdaptor::GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames)
{
    return m_exporter->model().properties(ids, propertyNames);
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString &name)
{
    const DBusMenuItemList items = m_exporter->model().properties({id}, {name});
    if (items.isEmpty()) {
        unknownItem(id);
        // A D-Bus variant has to hold some value, so an int fills the place of the missing one.
        return QDBusVariant(QVariant(0));
    }
    const QVariant value = items.first().properties.value(name);
    if (!value.isValid()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("menu item %1 has no property %2").arg(id).arg(name));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(value);
}

void DBusMenuAdaptor::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    // Any event name on a known item counts as handled, even one that handleEvent does nothing
    // with.
    if (!m_exporter->handleEvent(id, eventId))
        unknownItem(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList &events)
{
    // An unknown id does not stop the rest: for ids 1, 99, 2 with 99 unknown, 1 and 2 are still
    // handled and 99 is returned.
    QList<int> idErrors;
    for (const DBusMenuEvent &event : events) {
        if (!m_exporter->handleEvent(event.id, event.eventId))
            idErrors.append(event.id);
    }
    if (!events.isEmpty() && idErrors.size() == events.size() && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item of the group exists"));
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int id)
{
    if (!m_exporter->model().contains(id))
        unknownItem(id);
    // The layout is always described as it stands: nothing to fetch again.
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    idErrors.clear();
    for (const int id : ids) {
        if (!m_exporter->model().contains(id))
            idErrors.append(id);
    }
    return {};
}
