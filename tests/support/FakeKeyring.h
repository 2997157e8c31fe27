#pragma once

#include "platform/Keyring.h"

#include <QHash>
#include <QStringList>
#include <QTimer>

// A keyring in memory for exact cases: answers later, as a real one does; can be out of reach
// or refuse every call (a keyring left locked); records which keys were read.
class FakeKeyring : public Keyring {
public:
    bool reachable = true;
    bool refuses = false;
    QHash<QString, QString> secrets;
    QStringList reads;

    bool Reachable() override { return reachable; }

    void Read(const QString &key, ReadDone done) override
    {
        reads.append(key);
        const bool failed = !reachable || refuses;
        const bool found = !failed && secrets.contains(key);
        const QString secret = secrets.value(key);
        later([failed, found, secret, done = std::move(done)] {
            done(found ? std::optional<QString>(secret) : std::nullopt, failed);
        });
    }

    void Write(const QString &key, const QString &secret, Done done) override
    {
        const bool ok = reachable && !refuses;
        if (ok)
            secrets.insert(key, secret);
        later([ok, done = std::move(done)] { done(ok); });
    }

    void Remove(const QString &key, Done done) override
    {
        const bool ok = reachable && !refuses;
        if (ok)
            secrets.remove(key);
        later([ok, done = std::move(done)] { done(ok); });
    }

private:
    template <typename Call>
    static void later(Call call)
    {
        QTimer::singleShot(0, std::move(call));
    }
};
