// The zoom steps the keys and the wheel go through, and the per-host levels kept on disk.

#include "app/browser/ZoomSteps.h"
#include "app/browser/ZoomStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Checks ZoomSteps as plain arithmetic on percentages and ZoomStore as levels kept per host in a
// JSON file. The file tests work in a temporary directory and open a second store on the same
// path, or read the file itself, so that what they see comes from disk and not from memory.
// Throughout, 100 is the normal level and the answer for a host that has none of its own.
class ZoomTest : public QObject {
    Q_OBJECT
private slots:
    void steps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("normal") << 100 << 110 << 90;
        QTest::newRow("just above normal") << 110 << 125 << 100;
        QTest::newRow("a third") << 33 << 50 << 25;
        QTest::newRow("two thirds") << 67 << 75 << 50;
        QTest::newRow("smallest stays") << 25 << 33 << 25;
        QTest::newRow("largest stays") << 500 << 500 << 400;
        // 115 is no step: In goes to the next larger one, 125, and Out to the next smaller, 110,
        // with no rounding to a step first.
        QTest::newRow("between steps goes to the neighbours") << 115 << 125 << 110;
        // Outside the range both directions lead to the nearest end: Out from 10 goes up to 25,
        // and In from 900 comes down to 500.
        QTest::newRow("below the smallest") << 10 << 25 << 25;
        QTest::newRow("above the largest") << 900 << 500 << 500;
    }

    void steps()
    {
        QFETCH(int, from);
        QFETCH(int, in);
        QFETCH(int, out);
        QCOMPARE(ZoomSteps::In(from), in);
        QCOMPARE(ZoomSteps::Out(from), out);
    }

    void every_step_is_reached_from_normal_both_ways()
    {
        // Both walks start at 100 and end only at the outermost step, so they count on In and Out
        // moving at every step before it.
        QList<int> up{100}, down{100};
        while (up.last() != ZoomSteps::Largest)
            up.append(ZoomSteps::In(up.last()));
        while (down.first() != ZoomSteps::Smallest)
            down.prepend(ZoomSteps::Out(down.first()));
        const QList<int> all{25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500};
        // "down" is filled from the front and so runs upwards, 25 to 100. Its last entry is cut
        // off because "up" starts with the same 100.
        QCOMPARE(down.mid(0, down.size() - 1) + up, all);
        for (int step : all)
            QVERIFY(ZoomSteps::IsStep(step));
        QVERIFY(!ZoomSteps::IsStep(115));
    }

    void levels_are_kept_per_host_across_stores()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(ZoomStore::FileName));
        {
            ZoomStore store(path);
            QSignalSpy changed(&store, &ZoomStore::LevelChanged);
            QCOMPARE(store.LevelOf(QStringLiteral("www.zorvani.com")), 100);
            // Asking for a level must not create the file.
            QVERIFY(!QFile::exists(path));
            // The host is given in mixed case; the signal and the lookup below have it in lower
            // case, so both spellings share one level.
            store.SetLevel(QStringLiteral("WWW.Zorvani.com"), 125);
            store.SetLevel(QStringLiteral("bbs.zorvani.com"), 80);
            QCOMPARE(changed.count(), 2);
            QCOMPARE(changed.first().at(0).toString(), QStringLiteral("www.zorvani.com"));
            QCOMPARE(store.LevelOf(QStringLiteral("www.zorvani.com")), 125);
            // The same level again is no change.
            store.SetLevel(QStringLiteral("www.zorvani.com"), 125);
            QCOMPARE(changed.count(), 2);
        }
        // Read and write for group and others must all be off, since the file names the hosts a
        // user has visited.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        ZoomStore reread(path);
        QCOMPARE(reread.LevelOf(QStringLiteral("www.zorvani.com")), 125);
        QCOMPARE(reread.LevelOf(QStringLiteral("bbs.zorvani.com")), 80);
        QCOMPARE(reread.LevelOf(QStringLiteral("other.example")), 100);
    }

    void the_normal_level_removes_the_host()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(ZoomStore::FileName));
        {
            ZoomStore store(path);
            store.SetLevel(QStringLiteral("www.zorvani.com"), 150);
            store.SetLevel(QStringLiteral("bbs.zorvani.com"), 50);
            // Back to 100 means no entry at all. The bytes of the file are checked below because
            // LevelOf() would answer 100 either way.
            store.SetLevel(QStringLiteral("www.zorvani.com"), 100);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        QVERIFY2(!kept.contains("www.zorvani.com"), kept.constData());
        QVERIFY2(kept.contains("bbs.zorvani.com"), kept.constData());
    }

    void a_damaged_file_keeps_only_reachable_levels_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("level");
        QTest::newRow("not JSON") << QByteArray("www.zorvani.com 125") << 100;
        QTest::newRow("a list") << QByteArray("[125]") << 100;
        // A proper number, but not one of the steps, so the keys and the wheel could not have set
        // it.
        QTest::newRow("no step") << QByteArray(R"({"www.zorvani.com": 115})") << 100;
        QTest::newRow("beyond the steps") << QByteArray(R"({"www.zorvani.com": 100000})") << 100;
        // 125 is a step, but here it is a JSON string and not a number.
        QTest::newRow("text") << QByteArray(R"({"www.zorvani.com": "125"})") << 100;
        // The entry with an empty host is passed over without costing the good one beside it.
        QTest::newRow("good") << QByteArray(R"({"www.zorvani.com": 175, "": 125})") << 175;
    }

    void a_damaged_file_keeps_only_reachable_levels()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, level);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(ZoomStore::FileName));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the content to disk before the store opens the same path.
        file.close();
        ZoomStore store(path);
        QCOMPARE(store.LevelOf(QStringLiteral("www.zorvani.com")), level);
        QCOMPARE(store.LevelOf(QString()), 100);
        // The next change writes a whole, good file again.
        store.SetLevel(QStringLiteral("bbs.zorvani.com"), 90);
        ZoomStore reread(path);
        QCOMPARE(reread.LevelOf(QStringLiteral("bbs.zorvani.com")), 90);
        // The rewrite keeps what was loaded: 175 survives in the good row, and the other rows stay
        // at 100.
        QCOMPARE(reread.LevelOf(QStringLiteral("www.zorvani.com")), level);
    }

    void a_store_without_a_file_keeps_levels_in_memory()
    {
        // Braces, because ZoomStore store(QString()) would declare a function.
        ZoomStore store{QString()};
        store.SetLevel(QStringLiteral("www.zorvani.com"), 67);
        QCOMPARE(store.LevelOf(QStringLiteral("www.zorvani.com")), 67);
        // No host: nothing to keep it under.
        store.SetLevel(QString(), 67);
        QCOMPARE(store.LevelOf(QString()), 100);
    }
};

// No application object is made: these tests wait for no events, and QSignalSpy records signals as
// they are emitted.
QTEST_APPLESS_MAIN(ZoomTest)
#include "tst_zoom.moc"
