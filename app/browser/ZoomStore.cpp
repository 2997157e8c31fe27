/*
 * Holds the levels in a hash that is filled from a JSON object of host to percent and written back
 * to it. LevelOf and SetLevel both load first, so what the file held is in the hash before a save
 * replaces the whole file. Hosts are lower-cased on every way in, which makes lookups ignore case.
 */
#include "app/browser/ZoomStore.h"

#include "app/browser/ZoomSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QWebEngineProfile>

namespace {

// Anything larger is no file of ours.
constexpr qint64 MaxFileSize = 1024 * 1024;

}  // namespace

ZoomStore::ZoomStore(QString filePath, QObject *parent) : QObject(parent), m_filePath(std::move(filePath)) {}

ZoomStore *ZoomStore::Of(QWebEngineProfile *profile)
{
    // The store is made as the profile's child, so later calls find it here and it is destroyed
    // with the profile.
    if (auto *store = profile->findChild<ZoomStore *>(QString(), Qt::FindDirectChildrenOnly))
        return store;
    const QString folder = profile->isOffTheRecord() ? QString() : profile->persistentStoragePath();
    return new ZoomStore(folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(FileName)), profile);
}

int ZoomStore::LevelOf(const QString &host)
{
    load();
    return m_levels.value(host.toLower(), ZoomSteps::Normal);
}

void ZoomStore::SetLevel(const QString &host, int percent)
{
    load();
    const QString key = host.toLower();
    // An unchanged level neither writes nor signals; that includes 100 for a host without an
    // entry, as LevelOf answers 100 for it.
    if (key.isEmpty() || !ZoomSteps::IsStep(percent) || LevelOf(key) == percent)
        return;
    if (percent == ZoomSteps::Normal)
        m_levels.remove(key);
    else
        m_levels.insert(key, percent);
    save();
    // Sent whether or not the file could be written: the level in memory has changed either way.
    emit LevelChanged(key, percent);
}

void ZoomStore::load()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or oversized file is not tried again at each call.
    m_loaded = true;
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return;
    // Malformed JSON gives a null document, whose object is empty.
    const QJsonObject levels = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = levels.begin(); entry != levels.end(); ++entry) {
        // Anything but a whole number becomes 0, which is no step and is dropped below.
        const int percent = entry.value().toInt();
        // Only the levels the keys can reach: a hand-edited or damaged entry is left out.
        if (!entry.key().isEmpty() && ZoomSteps::IsStep(percent) && percent != ZoomSteps::Normal)
            m_levels.insert(entry.key().toLower(), percent);
    }
}

void ZoomStore::save() const
{
    if (m_filePath.isEmpty())
        return;
    QJsonObject levels;
    for (auto entry = m_levels.begin(); entry != m_levels.end(); ++entry)
        levels.insert(entry.key(), entry.value());
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(levels).toJson(QJsonDocument::Compact));
    // The hosts a user zoomed tell where the user goes: for the user's eyes only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The old file is replaced only here; after a failed write commit leaves it as it was.
    file.commit();
}
