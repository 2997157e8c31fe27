#pragma once

#include "app/browser/FormEntryStore.h"
#include "app/browser/SavedLogins.h"
#include "platform/Keyring.h"

#include <QObject>

#include <memory>

class QWebEngineProfile;

// What the program remembers of forms for the one browsing profile every view shares: the
// entries typed into text fields and the logins kept in the keyring. It lives with the profile
// (its child), so each view finds it there; the file is read, and the keyring asked, only when
// a page needs them.
class FormMemory : public QObject {
    Q_OBJECT
public:
    FormMemory(const QString &entriesFolder, std::unique_ptr<Keyring> keyring, QObject *parent);
    ~FormMemory() override;

    // The memory of the profile, or none (a profile without one keeps nothing of forms).
    static FormMemory *Of(const QWebEngineProfile *profile);

    FormEntryStore &Entries() { return m_entries; }
    SavedLogins &Logins() { return *m_logins; }

private:
    FormEntryStore m_entries;
    std::unique_ptr<Keyring> m_keyring;
    SavedLogins *m_logins;
};
