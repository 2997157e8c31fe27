#include "platform/qt/sni/DBusMenuExporter.h"

#include "platform/qt/sni/DBusMenuAdaptor.h"

#include <QAction>
#include <QActionEvent>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QTimer>

DBusMenuExporter::DBusMenuExporter(const QDBusConnection &connection, const QString &path, QObject *parent)
    : QObject(parent), m_connection(connection), m_path(path)
{
    RegisterDBusMenuTypes();
    auto *adaptor = new DBusMenuAdaptor(this);
    connect(this, &DBusMenuExporter::layoutUpdated, adaptor, &DBusMenuAdaptor::LayoutUpdated);
    connect(this, &DBusMenuExporter::itemsPropertiesUpdated, adaptor, &DBusMenuAdaptor::ItemsPropertiesUpdated);
    m_connection.registerObject(m_path, this);

    m_openerWatch = new QDBusServiceWatcher(this);
    m_openerWatch->setConnection(m_connection);
    m_openerWatch->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_openerWatch, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setOpen(false); });
    m_openLimit = new QTimer(this);
    m_openLimit->setSingleShot(true);
    m_openLimit->setInterval(OpenLimitMs);
    connect(m_openLimit, &QTimer::timeout, this, [this] { setOpen(false); });
}

void DBusMenuExporter::setOpenLimit(int ms) { m_openLimit->setInterval(ms); }

DBusMenuExporter::~DBusMenuExporter() { m_connection.unregisterObject(m_path); }

void DBusMenuExporter::setMenu(QMenu *menu)
{
    if (menu == m_model.menu())
        return;
    if (QMenu *old = m_model.menu())
        old->removeEventFilter(this);
    m_model.setMenu(menu);
    setOpen(false);
    if (menu)
        watch(menu);
    scheduleLayoutUpdate();
}

void DBusMenuExporter::watch(QMenu *menu)
{
    menu->installEventFilter(this);
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->menu() && action->menu() != menu)
            action->menu()->installEventFilter(this);
    }
}

bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
        if (auto *menu = qobject_cast<QMenu *>(watched))
            watch(menu);
        scheduleLayoutUpdate();
        break;
    case QEvent::ActionChanged: {
        QAction *action = static_cast<QActionEvent *>(event)->action();
        const int id = m_model.idOf(action);
        if (m_model.action(id))
            emit itemsPropertiesUpdated({{id, DBusMenuModel::propertiesOf(action)}}, {});
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::scheduleLayoutUpdate()
{
    // Several actions are usually added in a row: hosts hear of them once.
    if (m_layoutUpdatePending)
        return;
    m_layoutUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutUpdatePending = false;
            emit layoutUpdated(++m_revision, 0);
        },
        Qt::QueuedConnection);
}

bool DBusMenuExporter::handleEvent(int id, const QString &eventId)
{
    if (!m_model.contains(id))
        return false;
    if (id == 0 && eventId == QLatin1String("opened")) {
        setOpen(true);
        // Each "opened" starts the limit anew: a host that opens the menu again is alive.
        m_openLimit->start();
        if (calledFromDBus())
            watchOpener(message().service());
    } else if (id == 0 && eventId == QLatin1String("closed"))
        setOpen(false);
    else if (eventId == QLatin1String("clicked")) {
        // A host closes its menu when an item is picked, and not every host says so before it
        // tells of the click: what the item does (bring the window back) must not find the
        // menu still open.
        setOpen(false);
        const QPointer<QAction> action = m_model.action(id);
        QMetaObject::invokeMethod(
            this,
            [action] {
                if (action && action->isEnabled())
                    action->trigger();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void DBusMenuExporter::watchOpener(const QString &sender)
{
    if (sender.isEmpty() || !m_connection.isConnected())
        return;
    m_openerWatch->setWatchedServices({sender});
    // The host may have left before the watch was in place: the bus answers this question
    // after it has taken the watch, so one of the two tells of the leaving.
    auto *pending = new QDBusPendingCallWatcher(m_connection.interface()->asyncCall(
                                                    QStringLiteral("NameHasOwner"), sender),
                                                this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, sender] {
        pending->deleteLater();
        const QDBusPendingReply<bool> reply = *pending;
        if (!reply.isError() && !reply.value() && m_openerWatch->watchedServices().contains(sender))
            setOpen(false);
    });
}

void DBusMenuExporter::setOpen(bool open)
{
    if (!open) {
        m_openLimit->stop();
        m_openerWatch->setWatchedServices({});
    }
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged(open);
}
