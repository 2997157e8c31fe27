#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QWebEngineProfile;

// The zoom level of each host the user zoomed, kept with the browsing profile so that it
// outlasts the program and goes when the profile is removed. A host at the normal size has
// no entry. The file is read when a level is first asked for and written whole, atomically,
// at each change; a file that cannot be read counts as empty.
class ZoomStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char *FileName = "zoom-levels.json";

    // filePath empty: the levels last as long as the store.
    explicit ZoomStore(QString filePath, QObject *parent = nullptr);

    // The one store of a profile, made with it and in its storage folder (in memory only for
    // a profile that keeps nothing on disk).
    static ZoomStore *Of(QWebEngineProfile *profile);

    // The host's level in percent (ZoomSteps::Normal when none is kept).
    int LevelOf(const QString &host);
    // Keeps the host's level; ZoomSteps::Normal removes it.
    void SetLevel(const QString &host, int percent);

signals:
    void LevelChanged(const QString &host, int percent);

private:
    void load();
    void save() const;

    QString m_filePath;
    bool m_loaded = false;
    QHash<QString, int> m_levels;
};
