#pragma once

#include "platform/Keyring.h"

// The desktop's keyring through the freedesktop Secret Service (GNOME Keyring, KWallet,
// KeePassXC), by QtKeychain with its insecure fallback off: with no service on the session
// bus, or a keyring the user leaves locked, every call fails and nothing is written anywhere.
class SecretServiceKeyring : public Keyring {
public:
    // Secrets are kept under this service name, one item per key.
    static constexpr const char *ServiceName = "Quillmoor";

    bool Reachable() override;
    void Read(const QString &key, ReadDone done) override;
    void Write(const QString &key, const QString &secret, Done done) override;
    void Remove(const QString &key, Done done) override;
};
