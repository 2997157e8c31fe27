/*
 * Holds the state of one tray icon and puts it on a private session bus connection, together with
 * its menu. The setters store a value first and then emit change signals, which the adaptor passes
 * on to the bus, so a host that reads back at once gets the new value. Menu questions go to the
 * DBusMenuExporter. Without a bus the object still works as a plain holder of state, but its
 * object path is not registered.
 */
#include "platform/qt/sni/StatusNotifierItem.h"

#include "platform/qt/sni/DBusMenuExporter.h"
#include "platform/qt/sni/StatusNotifierItemAdaptor.h"

#include <QIcon>
#include <QMenu>
#include <QRegularExpression>

namespace {
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString MenuPath = QStringLiteral("/MenuBar");

// Connection names must differ within the process: connectToBus with a name already in use returns
// the existing connection, and two items would then share one unique name.
int nextItemNumber()
{
    static int next = 0;
    return ++next;
}
}  // namespace

StatusNotifierItem::StatusNotifierItem(const QString &id, QObject *parent)
    : QObject(parent),
      m_id(id),
      m_connectionName(QStringLiteral("quillmoor-sni-%1").arg(nextItemNumber())),
      m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    RegisterSniTypes();
    // As a child of the item the adaptor is found by registerObject, which exports adaptors by
    // default, and is deleted with the item.
    new StatusNotifierItemAdaptor(this);
    m_menu = new DBusMenuExporter(m_connection, MenuPath, this);
    connect(m_menu, &DBusMenuExporter::openChanged, this, &StatusNotifierItem::menuShownChanged);
    if (!m_connection.isConnected())
        return;
    m_connection.registerObject(ItemPath, this);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Deleted by hand because QObject would delete this child only after the destructor body, when
    // the connection has already been given up.
    delete m_menu;
    m_connection.unregisterObject(ItemPath);
    // Lets go of this item's own reference; a QDBusConnection object still holding the connection
    // would keep it open after disconnectFromBus.
    m_connection = QDBusConnection(QString());
    // The connection goes with its last user, and with it every name the item held.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool StatusNotifierItem::isConnected() const { return m_connection.isConnected(); }

QString StatusNotifierItem::serviceName() const { return m_connection.baseService(); }

bool StatusNotifierItem::isNamedBy(const QString &watcherName) const
{
    // Watchers name an item "service", "service/path" or (GNOME's) "service@/path"; neither
    // character can be part of a bus name.
    const qsizetype end = watcherName.indexOf(QRegularExpression(QStringLiteral("[/@]")));
    // For ":1.42/StatusNotifierItem" this gives ":1.42"; with no separator end is -1 and left()
    // returns the whole name.
    const QString service = watcherName.left(end);
    // An unconnected item has an empty service name, which an empty watcher name would otherwise
    // match.
    return !service.isEmpty() && service == serviceName();
}

void StatusNotifierItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
    emit toolTipChanged();
}

void StatusNotifierItem::setIcon(const QIcon &icon)
{
    // The key tells icon objects apart, not their pixels: the same picture loaded twice is
    // rendered and announced again. A null icon has key 0, the initial value, so setting one on a
    // new item does nothing, while setting it later empties the images.
    if (icon.cacheKey() == m_iconKey)
        return;
    m_iconKey = icon.cacheKey();
    m_images = SniImagesOf(icon);
    emit iconChanged();
    emit toolTipChanged();
}

void StatusNotifierItem::setMenu(QMenu *menu) { m_menu->setMenu(menu); }

QMenu *StatusNotifierItem::menu() const { return m_menu->menu(); }

QDBusObjectPath StatusNotifierItem::menuPath() const
{
    // The conventional path for "no menu": hosts then offer their own or none.
    return QDBusObjectPath(m_menu->menu() ? MenuPath : QStringLiteral("/NO_DBUSMENU"));
}

bool StatusNotifierItem::menuShown() const { return m_menu->isOpen(); }

void StatusNotifierItem::takeMenuAsClosed() { m_menu->TakeAsClosed(); }

SniToolTip StatusNotifierItem::toolTip() const
{
    // The icon name and description stay empty; the tooltip shows the icon's own pictures.
    SniToolTip tip;
    tip.images = m_images;
    tip.title = m_title;
    return tip;
}
