#pragma once

#include <QString>

#include <functional>
#include <optional>

// The desktop's store of secrets, kept out of every file of ours. Each call answers later,
// on the GUI thread, exactly once; a caller that may be gone by then guards its callback.
class Keyring {
public:
    virtual ~Keyring() = default;

    // failed: the store did not answer (away, locked, refused), as opposed to having nothing
    // under the key.
    using ReadDone = std::function<void(std::optional<QString> secret, bool failed)>;
    using Done = std::function<void(bool ok)>;

    // Whether a store is there to ask at all. Cheap, and it never asks the store itself,
    // so nothing is unlocked or prompted for by asking.
    virtual bool Reachable() = 0;
    // The secret kept under key; nothing when there is none, or the store did not answer.
    virtual void Read(const QString &key, ReadDone done) = 0;
    virtual void Write(const QString &key, const QString &secret, Done done) = 0;
    virtual void Remove(const QString &key, Done done) = 0;
};
