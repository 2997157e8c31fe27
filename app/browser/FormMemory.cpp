#include "app/browser/FormMemory.h"

#include <QWebEngineProfile>

FormMemory::FormMemory(const QString &entriesFolder, std::unique_ptr<Keyring> keyring, QObject *parent)
    : QObject(parent), m_entries(entriesFolder), m_keyring(std::move(keyring)), m_logins(new SavedLogins(*m_keyring, this))
{
}

// The logins' object goes first (a child): it refers to the keyring.
FormMemory::~FormMemory()
{
    delete m_logins;
}

FormMemory *FormMemory::Of(const QWebEngineProfile *profile)
{
    return profile ? profile->findChild<FormMemory *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
