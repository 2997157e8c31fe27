#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

// Watches the session bus for a StatusNotifierItem host: the org.kde.StatusNotifierWatcher
// service, and whether a host is registered with it (its IsStatusNotifierHostRegistered
// property, then its StatusNotifierHostRegistered / ...Unregistered signals). Everything after
// the first look arrives as D-Bus signals; nothing is polled.
//
// A watcher that owns its name a moment before it exports its object cannot answer yet: the
// property is asked again a few times over about two seconds before the answer counts.
class StatusNotifierWatch : public QObject {
    Q_OBJECT
public:
    // Looks once, at once (a short blocking call), so that the first icon goes to the right host.
    explicit StatusNotifierWatch(const QDBusConnection &bus, QObject *parent = nullptr);

    // A watcher runs and a host is registered with it: items registered now are shown.
    bool HostAvailable() const { return !m_owner.isEmpty() && m_hostRegistered; }
    // The watcher's unique bus name; empty while none runs.
    QString WatcherOwner() const { return m_owner; }

    static const QString WatcherService;
    static const QString WatcherPath;
    static const QString WatcherInterface;
    // How often, and how far apart, an unanswered question to a new watcher is asked.
    static constexpr int Attempts = 8;
    static constexpr int RetryIntervalMs = 250;

signals:
    // HostAvailable() changed. A watcher replaced by another reports false, then true.
    void hostAvailableChanged(bool available);
    // The watcher announced that it no longer shows an item: its service, as the watcher
    // names it (a bus name, perhaps followed by the item's object path).
    void itemUnregistered(const QString &service);
    // The watcher announced a host, also while one was registered already: a host that starts
    // anew within the same watcher may have forgotten the items it had.
    void hostAnnounced();

private slots:
    void hostRegistered();
    void hostUnregistered();
    void statusNotifierItemUnregistered(const QString &service);

private:
    void ownerChanged(const QString &oldOwner, const QString &newOwner);
    void askHostRegistered(int attempt);
    void setHostRegistered(bool registered);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_serviceWatcher = nullptr;
    QString m_owner;
    bool m_hostRegistered = false;
    // Answers to questions asked of an earlier watcher are not this one's.
    quint64 m_generation = 0;
};
