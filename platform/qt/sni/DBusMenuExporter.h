#pragma once

#include "platform/qt/sni/DBusMenuModel.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>

class QDBusServiceWatcher;
class QMenu;
class QTimer;

// Puts a QMenu on D-Bus as a com.canonical.dbusmenu object, so that a tray host can draw it
// itself. Changes of the menu's actions reach the host as LayoutUpdated (actions added or
// removed) and ItemsPropertiesUpdated (an action's text, enabled or visible state changed).
// A "clicked" event triggers its action from the event loop, after the host's call has been
// answered, so that whatever the action does (a dialog, the program's end) never runs inside
// the call. "opened" and "closed" on the root say whether a host has the menu open.
//
// A host that opens the menu may never say it closed it (it crashed, or lost the event): the
// menu is also taken as closed when the host that opened it leaves the bus, when the item's
// owner takes a press on the icon as closing it (TakeAsClosed), and OpenLimitMs after the
// last "opened". While it counts as open, a left press on the icon does not restore the window.
class DBusMenuExporter : public QObject, protected QDBusContext {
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

    // One event from a host on item id; false when id names no item. Called from the adaptor
    // while a host's call is delivered (Qt gives an adaptor's call context to its parent, this
    // object), the host that opened the menu is known and watched.
    bool handleEvent(int id, const QString &eventId);
    // Takes the menu as closed, whatever the host last said.
    void TakeAsClosed() { setOpen(false); }

    // Longer than anyone reads a two-item menu; short enough that a lost "closed" does not
    // leave the icon's left press dead for long.
    static constexpr int OpenLimitMs = 30000;
    // For tests: another limit.
    void setOpenLimit(int ms);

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
    void watchOpener(const QString &sender);

    QDBusConnection m_connection;
    QString m_path;
    DBusMenuModel m_model;
    uint m_revision = 1;
    bool m_layoutUpdatePending = false;
    bool m_open = false;
    // The host that opened the menu, watched until the menu closes.
    QDBusServiceWatcher *m_openerWatch = nullptr;
    QTimer *m_openLimit = nullptr;
};
