#pragma once

#include "platform/Keyring.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The logins the user asked to remember, all in the desktop's keyring: for each origin the
// list of its user names under the origin's key, and each password under "origin user".
// The keyring is asked only when a login form is met (the user names, once per origin and
// run), when the user picks a login (its password) and when a login is submitted.
class SavedLogins : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxUsersPerOrigin = 50;
    static constexpr int MaxUserLength = 200;

    explicit SavedLogins(Keyring &keyring, QObject *parent = nullptr);

    bool KeyringReachable() { return m_keyring.Reachable(); }

    // Every callback is called exactly once, later; none after this object is gone.
    void UserNames(const QString &origin, std::function<void(QStringList)> done);
    void Password(const QString &origin, const QString &user, std::function<void(std::optional<QString>)> done);
    // The password first: a user name is listed only once its password is kept.
    void Save(const QString &origin, const QString &user, const QString &password, std::function<void(bool)> done);
    void Remove(const QString &origin, const QString &user, std::function<void(bool)> done);

    static QString PasswordKey(const QString &origin, const QString &user);

private:
    // The origin's list of user names, changed by `edit` and written back.
    void editIndex(const QString &origin, std::function<void(QStringList &)> edit, std::function<void(bool)> done);
    void writeIndex(const QString &origin, QStringList users, std::function<void(bool)> done);

    Keyring &m_keyring;
    QHash<QString, QStringList> m_users;
};
