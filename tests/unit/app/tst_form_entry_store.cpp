// The form entries' store: what is offered for what is typed, the limits that keep it small,
// and the file that keeps it over a restart, a crash and a kill.

#include "app/browser/FormEntryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The two hosts share a domain but differ as origins, so entries kept under one must not turn up
// under the other.
const QString Portal = QStringLiteral("http://www.zorvani.com");
const QString Forum = QStringLiteral("http://bbs.zorvani.com");

// Submits each value once per count given: {{"a", 3}} is "a" submitted three times.
void submit(FormEntryStore &store, const QString &origin, const QString &name, const QList<std::pair<QString, int>> &values)
{
    // One value is finished before the next begins, so the list fixes the order of use as well as
    // the counts: a later value is also the more recently used one.
    for (const auto &[value, times] : values)
        for (int i = 0; i < times; ++i)
            store.Remember(origin, {{name, value}});
}

// Only the permission bits are returned. A path that stat cannot read gives -1, which equals no
// real mode, so a comparison with it fails instead of passing by chance.
int modeOf(const QString &path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A file that cannot be opened or parsed gives an empty object. Every lookup in it then yields a
// default such as 0, so callers notice damage by checking a value that is never the default.
QJsonObject readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
}  // namespace

// Each test makes its own temporary folder, so no entries pass from one test to another. A second
// store opened on the same folder plays the part of a restarted program, since it can know only
// what the first one wrote.
class FormEntryStoreTest : public QObject {
    Q_OBJECT
private slots:
    void offersWhatBeginsWithTheTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // Submitted: 钢板 x3, Steel x2, steam x1 (last), stainless x2 (after Steel).
        QTest::newRow("nothing typed: all, most used first, the later first among equals")
            << QString() << QStringList{"钢板", "stainless", "Steel", "steam"};
        // The count outranks the time of use: steam was submitted last but only once, so it
        // follows stainless and Steel with two each. Between those two the later one leads.
        QTest::newRow("any case") << "ST" << QStringList{"stainless", "Steel", "steam"};
        QTest::newRow("a longer beginning") << "stea" << QStringList{"steam"};
        QTest::newRow("Chinese") << "钢" << QStringList{"钢板"};
        // "tee" stands inside "Steel" but does not start it, so nothing is offered.
        QTest::newRow("a middle part is no beginning") << "tee" << QStringList{};
        QTest::newRow("longer than every value") << "steamship" << QStringList{};
    }
    void offersWhatBeginsWithTheTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        QTemporaryDir dir;
        FormEntryStore store(dir.path());
        // The order matters here: stainless has to come after Steel for the tie between them to be
        // settled as the rows expect.
        submit(store, Portal, "part", {{"钢板", 3}, {"Steel", 2}, {"stainless", 2}, {"steam", 1}});
        QCOMPARE(store.Suggestions(Portal, "part", typed), offered);
    }

    void keepsEachOriginAndFieldApart()
    {
        QTemporaryDir dir;
        FormEntryStore store(dir.path());
        store.Remember(Portal, {{"supplier", "华东机械"}, {"part", "steel"}});
        QCOMPARE(store.Suggestions(Portal, "supplier", ""), QStringList{"华东机械"});
        QCOMPARE(store.Suggestions(Forum, "supplier", ""), QStringList{});
        // The scheme is part of the origin, so the same host over https shares nothing with http.
        QCOMPARE(store.Suggestions("https://www.zorvani.com", "supplier", ""), QStringList{});
        QCOMPARE(store.Suggestions(Portal, "part", ""), QStringList{"steel"});
    }

    void showsAtMostEight()
    {
        QTemporaryDir dir;
        FormEntryStore store(dir.path());
        // The values run from P-00 to P-11, each used once, so only recency ranks them and P-11
        // must lead. Typing "p-" in small letters matches all twelve, more than may be shown.
        for (int i = 0; i < 12; ++i)
            store.Remember(Portal, {{"part", QStringLiteral("P-%1").arg(i, 2, 10, QLatin1Char('0'))}});
        const QStringList offered = store.Suggestions(Portal, "part", "p-");
        QCOMPARE(offered.size(), FormEntryStore::MaxSuggestions);
        QCOMPARE(offered.first(), "P-11");
    }

    void leavesOutWhatItMustNotKeep_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        // The 200 and 201 rows pin the limit from both sides: the last length that is kept and the
        // first that is not.
        QTest::newRow("200 characters") << "note" << QString(200, QLatin1Char('x')) << true;
        QTest::newRow("201 characters") << "note" << QString(201, QLatin1Char('x')) << false;
        QTest::newRow("10,000 characters") << "note" << QString(10000, QLatin1Char('x')) << false;
        QTest::newRow("empty value") << "note" << QString() << false;
        QTest::newRow("no name") << QString() << "value" << false;
        QTest::newRow("a name of 201 characters") << QString(201, QLatin1Char('n')) << "value" << false;
    }
    void leavesOutWhatItMustNotKeep()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        {
            FormEntryStore store(dir.path());
            // The second field is always fit to keep, so a file is written even when the field
            // under test is left out, and opening it below succeeds.
            store.Remember(Portal, {{name, value}, {"other", "kept"}});
        }
        FormEntryStore again(dir.path());
        QCOMPARE(again.Suggestions(Portal, name, "").contains(value), kept);
        // An empty value is skipped because a byte array contains the empty one by definition,
        // which would fail the check below.
        if (!kept && !value.isEmpty()) {
            QFile file(again.FilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Looking for the first 150 characters also finds a value that was shortened to fit
            // and stored, which a search for the whole text would miss.
            QVERIFY(!file.readAll().contains(value.left(150).toUtf8()));
        }
    }

    void keepsTwoHundredAFieldTheLeastUsedGoingFirst()
    {
        QTemporaryDir dir;
        FormEntryStore store(dir.path());
        // "old" used twice, then 199 others once: 200. One more pushes out the least used,
        // the earliest of those used once; "old" stays.
        submit(store, Portal, "part", {{"old", 2}});
        // These are v0 to v198. With "old" the field is exactly full, so the next value forces one
        // entry out, and v0 is the earliest of those used once.
        for (int i = 0; i < 199; ++i)
            store.Remember(Portal, {{"part", QStringLiteral("v%1").arg(i)}});
        store.Remember(Portal, {{"part", "newest"}});
        FormEntryStore again(dir.path());
        QCOMPARE(again.Suggestions(Portal, "part", "old"), QStringList{"old"});
        QCOMPARE(again.Suggestions(Portal, "part", "newest"), QStringList{"newest"});
        // The numbers are not padded, so "v0" is the beginning of v0 alone and an empty list
        // proves that this entry went.
        QCOMPARE(again.Suggestions(Portal, "part", "v0"), QStringList{});
        // Still there are v1, v10 to v19 and v100 to v198, 110 matches in all, of which eight are
        // shown.
        QCOMPARE(again.Suggestions(Portal, "part", "v1").size(), 8);
        // Suggestions are cut at eight, so the full count can only be taken from the file.
        const QJsonObject root = readFile(again.FilePath());
        QCOMPARE(root["origins"][Portal]["part"].toArray().size(), FormEntryStore::MaxEntriesPerField);
    }

    void keepsAPageFromFillingTheFileWithFieldNames()
    {
        QTemporaryDir dir;
        FormEntryStore store(dir.path());
        // Twenty names more than allowed are submitted, one at a time. The earliest must give way,
        // so f0 is gone and the last name is still served.
        for (int i = 0; i < FormEntryStore::MaxFieldsPerOrigin + 20; ++i)
            store.Remember(Portal, {{QStringLiteral("f%1").arg(i), "x"}});
        const QJsonObject root = readFile(store.FilePath());
        QCOMPARE(root["origins"][Portal].toObject().size(), FormEntryStore::MaxFieldsPerOrigin);
        QCOMPARE(store.Suggestions(Portal, "f0", ""), QStringList{});
        QCOMPARE(store.Suggestions(Portal, QStringLiteral("f%1").arg(FormEntryStore::MaxFieldsPerOrigin + 19), ""),
                 QStringList{"x"});
    }

    void forgetsForGood()
    {
        QTemporaryDir dir;
        {
            FormEntryStore store(dir.path());
            store.Remember(Portal, {{"part", "steel"}});
            store.Remember(Portal, {{"part", "stone"}});
            store.Forget(Portal, "part", "steel");
            QCOMPARE(store.Suggestions(Portal, "part", "st"), QStringList{"stone"});
        }
        // The first store has been destroyed by now, so this answer comes from the file:
        // forgetting must reach the disk, not just the memory.
        FormEntryStore again(dir.path());
        QCOMPARE(again.Suggestions(Portal, "part", "st"), QStringList{"stone"});
    }

    void remembersTheNeverAnswerOverARestart()
    {
        QTemporaryDir dir;
        {
            FormEntryStore store(dir.path());
            // Without an answer on record the login question is still allowed, which shows that
            // the later true comes from the call.
            QVERIFY(!store.NeverAsksForLogin(Portal));
            store.SetNeverAskForLogin(Portal);
        }
        FormEntryStore again(dir.path());
        QVERIFY(again.NeverAsksForLogin(Portal));
        QVERIFY(!again.NeverAsksForLogin(Forum));
    }

    void fileIsTheUsersAlone()
    {
        QTemporaryDir dir;
        // Neither level of this path exists yet, so the store has to make the parent folder too.
        const QString folder = dir.filePath("profile/FormEntries");
        FormEntryStore store(folder);
        QVERIFY(!QFileInfo::exists(folder));  // nothing is made before there is something to keep
        store.Remember(Portal, {{"part", "steel"}});
        QVERIFY(!store.LastWriteFailed());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(store.FilePath()), 0600);
        // A mode the folder got elsewhere is put right at the next write.
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        store.Remember(Portal, {{"part", "stone"}});
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(store.FilePath()), 0600);
    }

    void brokenFileIsReplacedNotTrusted()
    {
        QTemporaryDir dir;
        FormEntryStore first(dir.path());
        first.Remember(Portal, {{"part", "steel"}});
        QFile file(first.FilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Cut off in the middle, as by hand or by a disk that filled up.
        file.write("{\"version\":1,\"origins\":{\"http://www.zorvani.com\":{\"part\":[[\"steel\",");
        // Closing flushes the cut-off text to disk before the second store reads it.
        file.close();
        FormEntryStore second(dir.path());
        // The readable start still names "steel", but nothing is rescued from a file that does not
        // parse as a whole.
        QCOMPARE(second.Suggestions(Portal, "part", ""), QStringList{});
        second.Remember(Portal, {{"part", "stone"}});
        FormEntryStore third(dir.path());
        QCOMPARE(third.Suggestions(Portal, "part", ""), QStringList{"stone"});
    }

    // A process killed while it writes leaves the file it had before or the one it wrote:
    // each kill lands somewhere in a stream of writes of a large file.
    void killDuringAWriteLeavesTheOldOrTheNewFile()
    {
        QTemporaryDir dir;
        // This store lives only for the expression and is asked just for the path. It remembers
        // nothing, so the first write is left to a child.
        const QString path = FormEntryStore(dir.path()).FilePath();
        // The fixed seed gives the same waits on every run, though where each kill lands still
        // depends on the machine's timing.
        std::mt19937 random(20261218);
        qint64 lastClock = 0;
        int killedInAWrite = 0;
        for (int round = 0; round < 25; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            // The child never leaves its endless loop, so it cannot run on into the parent's
            // checks; only the signal ends it.
            if (child == 0) {
                FormEntryStore store(dir.path());
                QList<FormEntryStore::Field> fields;
                // At 190 characters the values stay under the limit of 200 and are kept, while
                // making the file large enough for a kill to land within a write.
                for (int i = 0; i < 60; ++i)
                    fields.append({QStringLiteral("field%1").arg(i), QString(190, QChar(u'货'))});
                for (int i = 0;; ++i) {
                    // A new text for the first field makes the content differ from one write to
                    // the next.
                    fields.first().value = QStringLiteral("round %1 write %2").arg(round).arg(i);
                    store.Remember(QStringLiteral("http://host%1.example").arg(i % 40), fields);
                }
            }
            usleep(std::uniform_int_distribution<int>(2000, 60000)(random));
            kill(child, SIGKILL);
            int status = 0;
            // Waiting for the child makes sure it is gone before the file is read, so nothing
            // changes under the checks below.
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
            // A kill before the first write is done leaves no file at all, which is a fair outcome
            // and gives nothing to check.
            if (!QFileInfo::exists(path))
                continue;
            const QJsonObject root = readFile(path);
            // A half-written file would not parse, the object would be empty and the version 0, so
            // this line is what catches it.
            QCOMPARE(root["version"].toInt(), 1);
            // The clock may stay equal from one round to the next, when a child dies before
            // finishing a write, but it must not fall.
            const qint64 clock = root["clock"].toInteger();
            QVERIFY2(clock >= lastClock, "the file went back to an older content");
            lastClock = clock;
            if (QDir(dir.path()).entryList({"entries.json.*"}, QDir::Files).size() > 0)
                ++killedInAWrite;
            // What the next run reads is whole.
            FormEntryStore reader(dir.path());
            // The children go round 40 hosts, so host0 comes up again after every 40 writes. Below
            // a clock of 40 an empty answer is accepted.
            QVERIFY(!reader.Suggestions("http://host0.example", "field1", "").isEmpty() || clock < 40);
        }
        // Without this the test would pass even if every round had been skipped for want of a
        // file.
        QVERIFY(lastClock > 0);
        // The number is only reported, because timing decides it and a slow or fast machine may
        // give any result.
        qInfo("kills that landed during a write: %d of 25", killedInAWrite);
    }
};

// The tests run with a core application and no display. The moc output is included below because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(FormEntryStoreTest)
#include "tst_form_entry_store.moc"
