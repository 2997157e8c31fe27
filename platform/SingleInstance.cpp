#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>

QString SingleInstanceName(const QString &profileFolder)
{
    // The folder's path, as the program names it, not where symbolic links lead: both starts
    // of one profile see the same environment, and the folder may not exist yet.
    const QByteArray path = QDir::cleanPath(QDir(profileFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16);
    // A name's elements may not begin with a digit: the hash comes after a word.
    return QStringLiteral("com.zorvani.Quillmoor.Profile_") + QString::fromLatin1(hash);
}
