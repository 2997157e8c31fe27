/*
 * Keeps the values typed into form fields, by origin and field name, together with the origins
 * whose logins are never asked about, in one JSON file. Each public operation on this data calls
 * load first, which reads the file once; after that memory is what counts, and each change writes
 * the whole file anew. m_clock is a counter, not a time: it grows with each remembered field and
 * orders the uses. Limits on entries, fields and origins hold both when remembering and when
 * reading the file.
 */
#include "app/browser/FormEntryStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {
const QString FileName = QStringLiteral("entries.json");
constexpr int FormatVersion = 1;
// Larger than any file the limits allow; a bigger one is not ours to read.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// More uses rank first, and among equal uses the later one. Equal pairs give false, as std::sort
// needs of its comparison.
bool rankedBefore(qint64 usesA, qint64 lastA, qint64 usesB, qint64 lastB)
{
    return usesA != usesB ? usesA > usesB : lastA > lastB;
}
}  // namespace

FormEntryStore::FormEntryStore(QString folder) : m_folder(std::move(folder)) {}

QString FormEntryStore::FilePath() const { return QDir(m_folder).filePath(FileName); }

QStringList FormEntryStore::Suggestions(const QString &origin, const QString &name, const QString &typed)
{
    load();
    const auto originAt = m_origins.constFind(origin);
    if (originAt == m_origins.constEnd())
        return {};
    const auto fieldAt = originAt->constFind(name);
    if (fieldAt == originAt->constEnd())
        return {};
    QList<Entry> matching;
    for (const Entry &entry : *fieldAt)
        if (entry.value.startsWith(typed, Qt::CaseInsensitive))
            matching.append(entry);
    // Ranked before the cut to MaxSuggestions, so the best are kept: of A (3 uses, last at 5), B
    // (3 uses, last at 9) and C (1 use, last at 12) the order is B, A, C.
    std::sort(matching.begin(), matching.end(), [](const Entry &a, const Entry &b) {
        return rankedBefore(a.uses, a.lastUse, b.uses, b.lastUse);
    });
    QStringList values;
    for (const Entry &entry : std::as_const(matching)) {
        if (values.size() == MaxSuggestions)
            break;
        values.append(entry.value);
    }
    return values;
}

void FormEntryStore::Remember(const QString &origin, const QList<Field> &fields)
{
    load();
    bool changed = false;
    for (const Field &field : fields) {
        if (field.name.isEmpty() || field.name.size() > MaxNameLength || field.value.isEmpty()
            || field.value.size() > MaxValueLength)
            continue;
        // Reached only by a field that passed the checks, since the lookup creates the origin and
        // the field where they are missing.
        QList<Entry> &entries = m_origins[origin][field.name];
        ++m_clock;
        // The match is exact, unlike the one in Suggestions: "Anna" and "anna" are two entries,
        // and both are offered for "an".
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry &entry) { return entry.value == field.value; });
        if (found != entries.end()) {
            ++found->uses;
            found->lastUse = m_clock;
        } else {
            if (entries.size() >= MaxEntriesPerField) {
                // The arguments are swapped, so the minimum is the entry that ranks last. It goes
                // before the new value is added; otherwise the new one, with a single use, could
                // be the one dropped.
                auto least = std::min_element(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
                    return rankedBefore(b.uses, b.lastUse, a.uses, a.lastUse);
                });
                entries.erase(least);
            }
            entries.append({field.value, 1, m_clock});
        }
        changed = true;
    }
    if (!changed)
        return;
    if (auto at = m_origins.find(origin); at != m_origins.end())
        dropLeastUsedFields(*at);
    dropLeastUsedOrigins();
    save();
}

void FormEntryStore::Forget(const QString &origin, const QString &name, const QString &value)
{
    load();
    auto originAt = m_origins.find(origin);
    if (originAt == m_origins.end())
        return;
    auto fieldAt = originAt->find(name);
    if (fieldAt == originAt->end())
        return;
    const qsizetype removed = fieldAt->removeIf([&](const Entry &entry) { return entry.value == value; });
    if (!removed)
        return;
    // Emptied fields and origins are removed, so they do not count towards the limits or get
    // written to the file.
    if (fieldAt->isEmpty())
        originAt->erase(fieldAt);
    if (originAt->isEmpty())
        m_origins.erase(originAt);
    save();
}

bool FormEntryStore::NeverAsksForLogin(const QString &origin)
{
    load();
    return m_neverOrigins.contains(origin);
}

void FormEntryStore::SetNeverAskForLogin(const QString &origin)
{
    load();
    if (origin.isEmpty() || m_neverOrigins.contains(origin))
        return;
    // The oldest word goes first once the list is full.
    if (m_neverOrigins.size() >= MaxNeverOrigins)
        m_neverOrigins.removeFirst();
    m_neverOrigins.append(origin);
    save();
}

qint64 FormEntryStore::lastUseOf(const QList<Entry> &entries)
{
    qint64 last = 0;
    for (const Entry &entry : entries)
        last = std::max(last, entry.lastUse);
    return last;
}

// Goes by the latest use alone, not by the number of uses: a field used 50 times but last at 10
// goes before one used once at 11.
void FormEntryStore::dropLeastUsedFields(FieldEntries &fields)
{
    while (fields.size() > MaxFieldsPerOrigin) {
        auto oldest = fields.begin();
        for (auto at = fields.begin(); at != fields.end(); ++at)
            if (lastUseOf(*at) < lastUseOf(*oldest))
                oldest = at;
        fields.erase(oldest);
    }
}

void FormEntryStore::dropLeastUsedOrigins()
{
    while (m_origins.size() > MaxOrigins) {
        auto oldest = m_origins.begin();
        qint64 oldestUse = std::numeric_limits<qint64>::max();
        for (auto at = m_origins.begin(); at != m_origins.end(); ++at) {
            // An origin is as recent as the latest use in any of its fields.
            qint64 use = 0;
            for (const QList<Entry> &entries : std::as_const(*at))
                use = std::max(use, lastUseOf(entries));
            if (use < oldestUse) {
                oldestUse = use;
                oldest = at;
            }
        }
        m_origins.erase(oldest);
    }
}

void FormEntryStore::load()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or unusable file is not tried again and the store simply
    // starts empty.
    m_loaded = true;
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return;
    // A file that is not what we write is left for the next write to replace.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Text that does not parse gives an empty object, whose version reads as 0 and so fails here
    // too.
    if (root.value(QLatin1String("version")).toInt() != FormatVersion)
        return;
    m_clock = std::max<qint64>(0, root.value(QLatin1String("clock")).toInteger());
    const QJsonObject origins = root.value(QLatin1String("origins")).toObject();
    for (auto originAt = origins.begin(); originAt != origins.end() && m_origins.size() < MaxOrigins; ++originAt) {
        const QJsonObject fields = originAt->toObject();
        // This creates the origin at once; it is removed again below if none of its fields holds a
        // usable entry.
        FieldEntries &stored = m_origins[originAt.key()];
        for (auto fieldAt = fields.begin(); fieldAt != fields.end() && stored.size() < MaxFieldsPerOrigin; ++fieldAt) {
            if (fieldAt.key().isEmpty() || fieldAt.key().size() > MaxNameLength)
                continue;
            QList<Entry> entries;
            for (const QJsonValue &item : fieldAt->toArray()) {
                const QJsonArray row = item.toArray();
                const QString value = row.at(0).toString();
                // A row is value, uses, last use, as save writes it. A malformed row is skipped
                // alone and the rest of the field is still read.
                if (row.size() != 3 || value.isEmpty() || value.size() > MaxValueLength)
                    continue;
                entries.append({value, std::max<qint64>(1, row.at(1).toInteger()), row.at(2).toInteger()});
                if (entries.size() == MaxEntriesPerField)
                    break;
            }
            if (!entries.isEmpty())
                stored.insert(fieldAt.key(), entries);
        }
        if (stored.isEmpty())
            m_origins.remove(originAt.key());
    }
    for (const QJsonValue &origin : root.value(QLatin1String("never")).toArray())
        if (!origin.toString().isEmpty() && m_neverOrigins.size() < MaxNeverOrigins)
            m_neverOrigins.append(origin.toString());
}

void FormEntryStore::save()
{
    QJsonObject origins;
    for (auto originAt = m_origins.cbegin(); originAt != m_origins.cend(); ++originAt) {
        QJsonObject fields;
        for (auto fieldAt = originAt->cbegin(); fieldAt != originAt->cend(); ++fieldAt) {
            QJsonArray entries;
            for (const Entry &entry : *fieldAt)
                entries.append(QJsonArray{entry.value, entry.uses, entry.lastUse});
            fields.insert(fieldAt.key(), entries);
        }
        origins.insert(originAt.key(), fields);
    }
    QJsonObject root{{QLatin1String("version"), FormatVersion},
                     {QLatin1String("clock"), m_clock},
                     {QLatin1String("origins"), origins},
                     {QLatin1String("never"), QJsonArray::fromStringList(m_neverOrigins)}};

    // Assumed failed until the commit succeeds, so each early return below leaves the flag set.
    m_writeFailed = true;
    if (!QDir().mkpath(m_folder))
        return;
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // What a write cut short by a kill left behind goes with the next one.
    QDir folder(m_folder);
    // The pattern needs a dot after the full name, so entries.json itself stays. This has to come
    // before the QSaveFile is opened, whose own temporary file would match as well.
    for (const QString &stray : folder.entryList({FileName + QLatin1String(".*")}, QDir::Files | QDir::Hidden))
        folder.remove(stray);
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The temporary file is the user's alone before a byte goes into it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    // The commit puts the temporary file in place of the old one, and fails if an earlier write
    // did; until then the old file stays whole.
    m_writeFailed = !file.commit();
}
