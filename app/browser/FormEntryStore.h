#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the user typed into the text fields of submitted forms, by origin (scheme, host and
// port) and field name, offered back as they type in the same field again. Kept in one small
// file with the browsing profile, read on first use; each change is written at once, through
// a temporary file renamed over the old one, so a crash or a kill leaves the old content or the
// new, never a broken file. The folder is the user's alone (0700), the file too (0600).
// Passwords never come here (the keyring keeps them); this store only also remembers which
// origins the user asked never to be asked about again for their login.
class FormEntryStore {
public:
    static constexpr int MaxSuggestions = 8;
    static constexpr int MaxEntriesPerField = 200;
    static constexpr int MaxValueLength = 200;
    static constexpr int MaxNameLength = 200;
    // A page chooses its field names and submits as often as it likes: these keep what one
    // origin can put in the file, and the file itself, small.
    static constexpr int MaxFieldsPerOrigin = 100;
    static constexpr int MaxOrigins = 500;
    static constexpr int MaxNeverOrigins = 1000;

    struct Field {
        QString name;
        QString value;
    };

    // folder: where the file lives; made (0700) on the first write.
    explicit FormEntryStore(QString folder);

    // The remembered values of the field that begin with typed (any case), most used first
    // (the more recently used first among equals), at most MaxSuggestions.
    QStringList Suggestions(const QString &origin, const QString &name, const QString &typed);
    // One submission's fields: each value is counted once more, or remembered; values over
    // MaxValueLength, empty ones and fields without a name are left out.
    void Remember(const QString &origin, const QList<Field> &fields);
    // Removes a value for good.
    void Forget(const QString &origin, const QString &name, const QString &value);

    bool NeverAsksForLogin(const QString &origin);
    void SetNeverAskForLogin(const QString &origin);

    // The file's path, and whether the last write went through.
    QString FilePath() const;
    bool LastWriteFailed() const { return m_writeFailed; }

private:
    struct Entry {
        QString value;
        qint64 uses = 0;
        qint64 lastUse = 0;
    };
    using FieldEntries = QHash<QString, QList<Entry>>;

    void load();
    void save();
    void dropLeastUsedFields(FieldEntries &fields);
    void dropLeastUsedOrigins();
    static qint64 lastUseOf(const QList<Entry> &entries);

    QString m_folder;
    bool m_loaded = false;
    bool m_writeFailed = false;
    // A counter rather than the clock: an order of use that a clock set back cannot upset.
    qint64 m_clock = 0;
    QHash<QString, FieldEntries> m_origins;
    QStringList m_neverOrigins;
};
