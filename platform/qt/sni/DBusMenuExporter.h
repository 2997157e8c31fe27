#pragma once

#include "platform/qt/sni/DBusMenuModel.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;

// Puts a QMenu on D-Bus as a com.canonical.dbusmenu object, so that a tray host can draw it
// itself. Changes of the menu's actions reach the host as LayoutUpdated (actions added or
// removed) and ItemsPropertiesUpdated (an action's text, enabled or visible state changed).
// A "clicked" event triggers its action from the event loop, after the host's call has been
// answered, so that whatever the action does (a dialog, the program's end) never runs inside
// the call. "opened" and "closed" on the root say whether a host has the menu open.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    // Registers the object at path on connection; it is unregistered when the exporter goes.
    DBusMenuExporter(const QDBusConnection &connection, const QString &path, QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    QString path() const { return m_path; }
    // The menu shown; not owned, nullptr for none (an empty root).
    QMenu *menu() const { return m_model.menu(); }
    void setMenu(QMenu *menu);
    // Whether a host has the menu open now.
    bool isOpen() const { return m_open; }
    // The layout's revision, raised on every layout change.
    uint revision() const { return m_revision; }
    DBusMenuModel &model() { return m_model; }

    // One event from a host on item id; false when id names no item.
    bool handleEvent(int id, const QString &eventId);

signals:
    void openChanged(bool open);
    void layoutUpdated(uint revision, int parent);
    void itemsPropertiesUpdated(const DBusMenuItemList &updated, const DBusMenuItemKeysList &removed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QMenu *menu);
    void scheduleLayoutUpdate();
    void setOpen(bool open);

    QDBusConnection m_connection;
    QString m_path;
    DBusMenuModel m_model;
    uint m_revision = 1;
    bool m_layoutUpdatePending = false;
    bool m_open = false;
};
