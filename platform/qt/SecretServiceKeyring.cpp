/*
 * Reads, writes and removes secrets through asynchronous QtKeychain jobs. Each operation first
 * asks the session bus whether the Secret Service is running or can be started, and reports
 * failure if not. Otherwise it starts a job from newJob, whose finished signal is translated into
 * the caller's callback. No state is kept between calls.
 */
#include "platform/qt/SecretServiceKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

namespace {
const QString SecretServiceName = QStringLiteral("org.freedesktop.secrets");

// Every job is told, not left to the default, that it must never keep a secret in a plain
// settings file; none is ever given a settings object to write to.
template <typename Job>
Job *newJob(const QString &key)
{
    auto *job = new Job(QString::fromLatin1(SecretServiceKeyring::ServiceName));
    job->setInsecureFallback(false);
    // The job deletes itself after finished has been emitted, so the methods below start it and
    // keep no pointer.
    job->setAutoDelete(true);
    job->setKey(key);
    return job;
}
}  // namespace

bool SecretServiceKeyring::Reachable()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(SecretServiceName))
        return true;
    // A desktop may start its keyring on the first call to the name.
    const QDBusReply<QStringList> activatable = bus->call(QStringLiteral("ListActivatableNames"));
    // A failed call counts as unreachable, like a list without the name.
    return activatable.isValid() && activatable.value().contains(SecretServiceName);
}

void SecretServiceKeyring::Read(const QString &key, ReadDone done)
{
    if (!Reachable()) {
        // Here done runs before Read returns; otherwise it runs when the job finishes.
        done(std::nullopt, true);
        return;
    }
    auto *job = newJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // A missing entry gives nullopt with false, so the caller can tell "nothing stored" from a
        // keyring that failed, which gives nullopt with true.
        if (read->error() == QKeychain::NoError)
            done(read->textData(), false);
        else
            done(std::nullopt, read->error() != QKeychain::EntryNotFound);
    });
    job->start();
}

void SecretServiceKeyring::Write(const QString &key, const QString &secret, Done done)
{
    if (!Reachable()) {
        done(false);
        return;
    }
    auto *job = newJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        done(finished->error() == QKeychain::NoError);
    });
    job->start();
}

void SecretServiceKeyring::Remove(const QString &key, Done done)
{
    if (!Reachable()) {
        done(false);
        return;
    }
    auto *job = newJob<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        // Removing a key that was not there counts as success: either way no entry is left.
        done(finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound);
    });
    job->start();
}
