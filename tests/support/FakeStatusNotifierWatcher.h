#pragma once

// A StatusNotifierItem watcher with a host registered, for tests: it records registrations and
// can answer the next ones with an error. It lives on a connection and a thread of its own, so
// that the program's blocking calls to it (a first look at start-up) are answered meanwhile.
// Read and change it from the test's thread only through the locked accessors.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

// The watcher's D-Bus face; lives on the watcher's thread.
class FakeWatcherService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    void refuseNext(int n)
    {
        QMutexLocker lock(&m_mutex);
        m_refusals = n;
    }
    void forgetNext(int n)
    {
        QMutexLocker lock(&m_mutex);
        m_forgets = n;
    }
    QStringList attempts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_attempts;
    }
    void clearAttempts()
    {
        QMutexLocker lock(&m_mutex);
        m_attempts.clear();
    }
    QStringList RegisteredStatusNotifierItems() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    // As a watcher that failed to read an item does: forgets it and says so, naming it its own
    // way (the service, perhaps followed by "/path" or "@/path").
    void dropItem(const QString &service)
    {
        const QString named = service.section(QRegularExpression(QStringLiteral("[/@]")), 0, 0);
        QMutexLocker lock(&m_mutex);
        m_items.removeIf([&](const QString &item) {
            return item.section(QRegularExpression(QStringLiteral("[/@]")), 0, 0) == named;
        });
        lock.unlock();
        emit StatusNotifierItemUnregistered(service);
    }
    // As a watcher that tells of a drop again, or late: the item stays.
    void announceUnregistered(const QString &service) { emit StatusNotifierItemUnregistered(service); }
    // As a host that starts anew within the same watcher.
    void announceHost() { emit StatusNotifierHostRegistered(); }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        QMutexLocker lock(&m_mutex);
        m_attempts.append(service);
        if (m_refusals > 0) {
            --m_refusals;
            sendErrorReply(QDBusError::UnknownObject, QStringLiteral("not ready"));
            return;
        }
        if (m_forgets > 0) {
            --m_forgets;
            return;
        }
        if (!m_items.contains(service))
            m_items.append(service);
        lock.unlock();
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    mutable QMutex m_mutex;
    int m_refusals = 0;
    int m_forgets = 0;
    QStringList m_attempts;
    QStringList m_items;
};

class FakeStatusNotifierWatcher {
public:
    explicit FakeStatusNotifierWatcher(const QString &busAddress)
        : m_connection(QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-watcher")))
    {
        // Registered first: Qt gives the object helpers of its own, which move with it.
        m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_service,
                                    QDBusConnection::ExportAllContents);
        m_thread.start();
        m_service->moveToThread(&m_thread);
    }
    ~FakeStatusNotifierWatcher()
    {
        // Ended on its own thread, where Qt D-Bus expects it.
        QMetaObject::invokeMethod(m_service, [service = m_service] { delete service; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        m_connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher"));
    }
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher &) = delete;
    FakeStatusNotifierWatcher &operator=(const FakeStatusNotifierWatcher &) = delete;

    // Takes or gives up the watcher's name, as a tray host starting or ending.
    bool start() { return m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")); }
    bool stop() { return m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")); }

    // Answers the next n registrations with an error.
    void refuseNext(int n) { m_service->refuseNext(n); }
    // Answers the next n registrations as accepted, but keeps no item and says nothing.
    void forgetNext(int n) { m_service->forgetNext(n); }
    QStringList attempts() const { return m_service->attempts(); }
    void clearAttempts() { m_service->clearAttempts(); }
    // Drops a registered item, as named by the watcher (a service, perhaps with a path).
    void dropItem(const QString &service)
    {
        QMetaObject::invokeMethod(m_service, [this, service] { m_service->dropItem(service); },
                                  Qt::BlockingQueuedConnection);
    }
    // Tells of a drop the watcher did not make (a late or repeated word); the item stays.
    void announceUnregistered(const QString &service)
    {
        QMetaObject::invokeMethod(m_service, [this, service] { m_service->announceUnregistered(service); },
                                  Qt::BlockingQueuedConnection);
    }
    // Announces a host, as one that starts anew within the same watcher.
    void announceHost()
    {
        QMetaObject::invokeMethod(m_service, [this] { m_service->announceHost(); }, Qt::BlockingQueuedConnection);
    }
    QStringList RegisteredStatusNotifierItems() const { return m_service->RegisteredStatusNotifierItems(); }

private:
    QDBusConnection m_connection;
    QThread m_thread;
    FakeWatcherService *m_service = new FakeWatcherService;
};
