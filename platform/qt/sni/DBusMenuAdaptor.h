/*
 * Gives Qt D-Bus the methods, properties and signals to export for a menu: public slots become
 * methods, and their list types go by the names RegisterDBusMenuTypes registers.
 */
#pragma once

#include "platform/qt/sni/DBusMenuTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>

class DBusMenuExporter;

// The com.canonical.dbusmenu interface of a DBusMenuExporter: every call is answered at once
// from the exporter's model; events are handed to the exporter.
class DBusMenuAdaptor : public QDBusAbstractAdaptor, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenuExporter *exporter);

    uint Version() const { return 3; }
    QString TextDirection() const;
    QString Status() const { return QStringLiteral("normal"); }
    // Empty because propertiesOf describes no icons, so a host has no icon names to look up.
    QStringList IconThemePath() const { return {}; }

public slots:
    // Qt D-Bus sends the return value first and non-const reference parameters after it, so the
    // reply is the revision followed by the layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, DBusMenuLayoutItem &layout);
    DBusMenuItemList GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

signals:
    // Emitted through a connection from the exporter's own layoutUpdated, made in the exporter's
    // constructor.
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const DBusMenuItemList &updatedProps, const DBusMenuItemKeysList &removedProps);
    void ItemActivationRequested(int id, uint timestamp);

private:
    void unknownItem(int id);

    // Also this object's QObject parent, which deletes the adaptor along with itself.
    DBusMenuExporter *m_exporter;
};
