/*
 * Keeps the logins of each origin in the keyring as two kinds of entry: the origin alone holds a
 * JSON list of user names, and origin, blank and user name hold one password. Save and Remove
 * change the password first and then the list through editIndex and writeIndex. Results arrive
 * through callbacks, and m_users caches the lists that were read or written successfully.
 */
#include "app/browser/SavedLogins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
// Text that is not a JSON array gives an empty list. Entries that are not strings come out as
// empty names and are skipped, as are overlong names and repeats.
QStringList parseIndex(const QString &text)
{
    QStringList users;
    for (const QJsonValue &user : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QString name = user.toString();
        if (!name.isEmpty() && name.size() <= SavedLogins::MaxUserLength && !users.contains(name))
            users.append(name);
        if (users.size() == SavedLogins::MaxUsersPerOrigin)
            break;
    }
    return users;
}
}  // namespace

SavedLogins::SavedLogins(Keyring &keyring, QObject *parent) : QObject(parent), m_keyring(keyring) {}

QString SavedLogins::PasswordKey(const QString &origin, const QString &user)
{
    // An origin has no blank in it: the first blank ends it.
    return origin + QLatin1Char(' ') + user;
}

void SavedLogins::UserNames(const QString &origin, std::function<void(QStringList)> done)
{
    if (auto known = m_users.constFind(origin); known != m_users.constEnd()) {
        const QStringList users = *known;
        // Queued so that done does not run inside this call even when the list is cached. The list
        // is copied first, since the cache may change before the call is delivered.
        QMetaObject::invokeMethod(this, [users, done = std::move(done)] { done(users); }, Qt::QueuedConnection);
        return;
    }
    QPointer<SavedLogins> self(this);
    m_keyring.Read(origin, [self, origin, done = std::move(done)](std::optional<QString> index, bool failed) {
        if (!self)
            return;
        // Only a keyring that answered is remembered as saying "none": a locked one is asked again.
        const QStringList users = index ? parseIndex(*index) : QStringList();
        if (!failed)
            self->m_users.insert(origin, users);
        done(users);
    });
}

void SavedLogins::Password(const QString &origin, const QString &user, std::function<void(std::optional<QString>)> done)
{
    // The keyring may answer after this object is gone; done is then not called at all.
    QPointer<SavedLogins> self(this);
    m_keyring.Read(PasswordKey(origin, user), [self, done = std::move(done)](std::optional<QString> password, bool) {
        if (self)
            done(std::move(password));
    });
}

void SavedLogins::Save(const QString &origin, const QString &user, const QString &password,
                       std::function<void(bool)> done)
{
    QPointer<SavedLogins> self(this);
    // The same limits as in parseIndex, so a name accepted here is not dropped when the list is
    // read back.
    if (user.isEmpty() || user.size() > MaxUserLength) {
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    m_keyring.Write(PasswordKey(origin, user), password, [self, origin, user, done = std::move(done)](bool written) {
        if (!self)
            return;
        if (!written) {
            done(false);
            return;
        }
        // The list is touched only once the password is stored, so a failed write adds no name
        // without a password.
        self->editIndex(origin, [user](QStringList &users) {
            // Removing before prepending avoids a repeat and puts the latest saved name first:
            // saving c into a, b, c gives c, a, b. Names past the limit fall off the end.
            users.removeAll(user);
            users.prepend(user);
            while (users.size() > MaxUsersPerOrigin)
                users.removeLast();
        }, done);
    });
}

void SavedLogins::Remove(const QString &origin, const QString &user, std::function<void(bool)> done)
{
    QPointer<SavedLogins> self(this);
    m_keyring.Remove(PasswordKey(origin, user), [self, origin, user, done = std::move(done)](bool removed) {
        if (!self)
            return;
        // If the password could not be removed, the name stays listed.
        if (!removed) {
            done(false);
            return;
        }
        self->editIndex(origin, [user](QStringList &users) { users.removeAll(user); }, done);
    });
}

void SavedLogins::editIndex(const QString &origin, std::function<void(QStringList &)> edit,
                            std::function<void(bool)> done)
{
    QPointer<SavedLogins> self(this);
    UserNames(origin, [self, origin, edit = std::move(edit), done = std::move(done)](QStringList users) {
        if (!self)
            return;
        // Edits a copy; the cached list changes only in writeIndex.
        edit(users);
        self->writeIndex(origin, users, done);
    });
}

void SavedLogins::writeIndex(const QString &origin, QStringList users, std::function<void(bool)> done)
{
    QPointer<SavedLogins> self(this);
    const QString index = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(users)).toJson(QJsonDocument::Compact));
    m_keyring.Write(origin, index, [self, origin, users, done = std::move(done)](bool written) {
        if (!self)
            return;
        // The cache follows the keyring: after a failed write it keeps the list it had.
        if (written)
            self->m_users.insert(origin, users);
        done(written);
    });
}
