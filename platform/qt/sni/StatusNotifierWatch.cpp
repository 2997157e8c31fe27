/*
 * Keeps two facts, the watcher's unique bus name and whether a host is registered with it, from
 * which HostAvailable() is derived. The constructor subscribes to the bus and then reads both with
 * blocking calls; later changes come through ownerChanged() and the signal slots. Questions after
 * that first look are asynchronous, and m_generation marks which of their answers still count.
 */
#include "platform/qt/sni/StatusNotifierWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

const QString StatusNotifierWatch::WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString StatusNotifierWatch::WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString StatusNotifierWatch::WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

namespace {
// Bounds the constructor's wait for the property; an unanswered question is then carried on
// asynchronously.
constexpr int FirstLookTimeoutMs = 1000;

QDBusMessage hostRegisteredQuestion()
{
    QDBusMessage question = QDBusMessage::createMethodCall(StatusNotifierWatch::WatcherService,
                                                           StatusNotifierWatch::WatcherPath,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    // Get takes the interface, then the property name, and answers with a variant, hence the
    // QDBusVariant unwrapping wherever a reply is read.
    question << StatusNotifierWatch::WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}
}  // namespace

StatusNotifierWatch::StatusNotifierWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    // Without a bus the members keep their defaults, so HostAvailable() stays false.
    if (!m_bus.isConnected())
        return;
    // Subscribed before the first look, so that no change is lost between the two. A watcher that
    // starts in between is merely asked twice.
    m_serviceWatcher = new QDBusServiceWatcher(WatcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) { ownerChanged(oldOwner, newOwner); });
    // Named by the service, Qt follows whoever owns it.
    m_bus.connect(WatcherService, WatcherPath, WatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(hostRegistered()));
    m_bus.connect(WatcherService, WatcherPath, WatcherInterface, QStringLiteral("StatusNotifierHostUnregistered"),
                  this, SLOT(hostUnregistered()));
    m_bus.connect(WatcherService, WatcherPath, WatcherInterface, QStringLiteral("StatusNotifierItemUnregistered"),
                  this, SLOT(statusNotifierItemUnregistered(QString)));

    if (QDBusConnectionInterface *bus = m_bus.interface()) {
        const QDBusReply<QString> owner = bus->serviceOwner(WatcherService);
        // An unowned name comes back as an error reply, not as an empty string.
        if (owner.isValid() && !owner.value().isEmpty()) {
            m_owner = owner.value();
            // This counts as attempt 0, so on failure the asynchronous questions begin at 1 and
            // seven remain. No signal is emitted here, as nobody can be connected yet; the creator
            // reads HostAvailable().
            const QDBusMessage answer = m_bus.call(hostRegisteredQuestion(), QDBus::Block, FirstLookTimeoutMs);
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
                m_hostRegistered = qvariant_cast<QDBusVariant>(answer.arguments().constFirst()).variant().toBool();
            else
                askHostRegistered(1);
        }
    }
}

void StatusNotifierWatch::ownerChanged(const QString &oldOwner, const QString &newOwner)
{
    // Makes answers and retry timers still pending from before this change void.
    ++m_generation;
    // Skipped when a watcher appears where none was. A handover from :1.5 to :1.9 runs both
    // blocks: false is reported at once, and true follows when the new watcher confirms a host.
    if (!oldOwner.isEmpty() || newOwner.isEmpty()) {
        // Read before the members are cleared, since it is computed from them.
        const bool wasAvailable = HostAvailable();
        m_owner.clear();
        m_hostRegistered = false;
        if (wasAvailable)
            emit hostAvailableChanged(false);
    }
    if (!newOwner.isEmpty()) {
        m_owner = newOwner;
        askHostRegistered(0);
    }
}

void StatusNotifierWatch::askHostRegistered(int attempt)
{
    if (m_owner.isEmpty())
        return;
    const quint64 generation = m_generation;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(hostRegisteredQuestion()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, generation, attempt] {
        // Deleted later because this runs inside the object's own signal.
        pending->deleteLater();
        if (generation != m_generation)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        if (reply.isValid()) {
            // A valid "false" ends the asking too; a host that comes later is announced by signal.
            setHostRegistered(reply.value().variant().toBool());
        } else if (attempt + 1 < Attempts) {
            // From attempt 0 this makes at most 8 questions with 7 pauses of 250 ms, 1.75 s plus
            // the time the calls take. The generation is checked again because the owner can
            // change during the pause.
            QTimer::singleShot(RetryIntervalMs, this, [this, generation, attempt] {
                if (generation == m_generation)
                    askHostRegistered(attempt + 1);
            });
        }
    });
}

void StatusNotifierWatch::setHostRegistered(bool registered)
{
    const bool wasAvailable = HostAvailable();
    m_hostRegistered = registered;
    if (HostAvailable() != wasAvailable)
        emit hostAvailableChanged(HostAvailable());
}

void StatusNotifierWatch::hostRegistered()
{
    if (m_owner.isEmpty())
        return;
    // A host's announcement raises exactly one signal: hostAvailableChanged(true) if none was
    // available, otherwise hostAnnounced().
    const bool wasAvailable = HostAvailable();
    setHostRegistered(true);
    if (wasAvailable)
        emit hostAnnounced();
}

void StatusNotifierWatch::hostUnregistered()
{
    // Another host may still be registered: only the watcher knows.
    ++m_generation;
    // The old value stands until the answer comes, so listeners hear of a loss only if no host is
    // left.
    askHostRegistered(0);
}

void StatusNotifierWatch::statusNotifierItemUnregistered(const QString &service)
{
    if (!m_owner.isEmpty())
        emit itemUnregistered(service);
}
