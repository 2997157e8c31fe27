#pragma once

#include "platform/qt/sni/SniTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPoint>
#include <QString>

class DBusMenuExporter;
class QIcon;
class QMenu;

// One org.kde.StatusNotifierItem on the session bus: an icon a tray host shows for us.
//
// Each item has a connection of its own, the item at /StatusNotifierItem and its menu at
// /MenuBar, and is registered by that connection's unique name, as hosts expect of an item
// registered by service name. It owns no well-known name on purpose: GNOME's AppIndicator
// extension watches such a name, and when the name's news reaches it while it is still
// reading the item it forgets the item's properties and drops it (again on every new
// registration under that name); it also finds items by their names when it starts, and an
// item it finds under one name and is given under another shows twice. Category ApplicationStatus,
// Status Active, ItemIsMenu false; Title and the tooltip's title are the tip.
//
// The host's calls are answered at once: Activate, ContextMenu and SecondaryActivate only
// emit a signal, which the owner acts on from the event loop.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // Connects and exports; isConnected() says whether that worked.
    explicit StatusNotifierItem(const QString &id, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    bool isConnected() const;
    // The service name the watcher is given: the connection's unique name.
    QString serviceName() const;
    QDBusConnection connection() const { return m_connection; }
    // Whether a watcher's name for an item means this one: the service name alone or followed
    // by the item's object path.
    bool isNamedBy(const QString &watcherName) const;

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    // Title and tooltip title; NewTitle and NewToolTip when it changes.
    void setTitle(const QString &title);
    const SniImageList &images() const { return m_images; }
    // The picture; NewIcon (and NewToolTip, whose pictures are the same) when it changes.
    void setIcon(const QIcon &icon);
    // The menu hosts draw; not owned, nullptr for none.
    void setMenu(QMenu *menu);
    QMenu *menu() const;
    QDBusObjectPath menuPath() const;
    // Whether a host has the menu open now.
    bool menuShown() const;
    // Takes the host's menu as closed (a press on the icon closes an open menu).
    void takeMenuAsClosed();

    SniToolTip toolTip() const;

signals:
    // The host's calls, with the position it gave (screen coordinates).
    void activateRequested(QPoint position);
    void secondaryActivateRequested(QPoint position);
    void contextMenuRequested(QPoint position);
    // Raised on D-Bus by the adaptor.
    void titleChanged();
    void iconChanged();
    void toolTipChanged();
    void menuShownChanged(bool shown);

private:
    QString m_id;
    QString m_connectionName;
    QDBusConnection m_connection;
    QString m_title;
    SniImageList m_images;
    qint64 m_iconKey = 0;
    DBusMenuExporter *m_menu = nullptr;
};
