// Logins in the keyring: where each part is kept, what is read when, and what a keyring that
// is away or locked leaves behind (nothing).

#include "app/browser/SavedLogins.h"
#include "tests/support/FakeKeyring.h"

#include <QtTest>

namespace {
// Drives SavedLogins over a FakeKeyring whose contents, read log and refusals the tests set and
// inspect directly. Results come through callbacks, which wait() turns into plain values to
// compare. An origin's user names lie under the origin itself as a JSON list, a password under
// PasswordKey(origin, user). Where a test builds a second SavedLogins on the same keyring, it sees
// what was stored, not what the first object remembers.
const QString Portal = QStringLiteral("http://www.zorvani.com");

// Runs the event loop until the callback has filled the result, for at most five seconds. On
// failure the QTRY macro leaves the function it stands in with a bare return, which a function
// with a result cannot have, so it sits in a lambda of its own. After a timeout the test is marked
// failed and the caller gets a default Result.
template <typename Result, typename Start>
Result wait(Start start)
{
    std::optional<Result> result;
    start([&](Result value) { result = std::move(value); });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000); }();
    return result.value_or(Result{});
}
}  // namespace

class SavedLoginsTest : public QObject {
    Q_OBJECT
private slots:
    void savedLoginIsListedAndItsPasswordReadOnRequest()
    {
        FakeKeyring keyring;
        SavedLogins logins(keyring);
        QVERIFY(wait<bool>([&](auto done) { logins.Save(Portal, "alice", "pw-1", done); }));
        QVERIFY(wait<bool>([&](auto done) { logins.Save(Portal, "bob", "pw-2", done); }));
        QCOMPARE(keyring.secrets.value(SavedLogins::PasswordKey(Portal, "alice")), "pw-1");

        // Another run: the names come from the keyring, no password with them.
        SavedLogins again(keyring);
        // Clears the log of what saving read, so that the comparison below sees the reads of the
        // second object alone.
        keyring.reads.clear();
        // The login saved last, bob, comes first.
        QCOMPARE(wait<QStringList>([&](auto done) { again.UserNames(Portal, done); }), (QStringList{"bob", "alice"}));
        QCOMPARE(keyring.reads, QStringList{Portal});
        QCOMPARE(wait<std::optional<QString>>([&](auto done) { again.Password(Portal, "alice", done); }),
                 std::optional<QString>("pw-1"));
        // Asked once a run for the names of an origin.
        wait<QStringList>([&](auto done) { again.UserNames(Portal, done); });
        QCOMPARE(keyring.reads.count(Portal), 1);
    }

    void aChangedPasswordReplacesTheOld()
    {
        FakeKeyring keyring;
        SavedLogins logins(keyring);
        wait<bool>([&](auto done) { logins.Save(Portal, "alice", "old", done); });
        wait<bool>([&](auto done) { logins.Save(Portal, "alice", "new", done); });
        QCOMPARE(wait<QStringList>([&](auto done) { logins.UserNames(Portal, done); }), QStringList{"alice"});
        QCOMPARE(keyring.secrets.value(SavedLogins::PasswordKey(Portal, "alice")), "new");
    }

    void removedLoginLeavesNothing()
    {
        FakeKeyring keyring;
        SavedLogins logins(keyring);
        wait<bool>([&](auto done) { logins.Save(Portal, "alice", "pw", done); });
        QVERIFY(wait<bool>([&](auto done) { logins.Remove(Portal, "alice", done); }));
        QVERIFY(!keyring.secrets.contains(SavedLogins::PasswordKey(Portal, "alice")));
        SavedLogins again(keyring);
        QCOMPARE(wait<QStringList>([&](auto done) { again.UserNames(Portal, done); }), QStringList{});
    }

    void keyringAwayOrLocked_data()
    {
        // The keyring refuses in both rows; they differ in whether it can be reached at all.
        QTest::addColumn<bool>("reachable");
        QTest::newRow("no keyring on the bus") << false;
        QTest::newRow("a keyring left locked") << true;
    }
    void keyringAwayOrLocked()
    {
        QFETCH(bool, reachable);
        FakeKeyring keyring;
        keyring.reachable = reachable;
        keyring.refuses = true;
        SavedLogins logins(keyring);
        // A callback that never came would also give false, but the timeout in wait() would then
        // have failed the test.
        QVERIFY(!wait<bool>([&](auto done) { logins.Save(Portal, "alice", "pw", done); }));
        QVERIFY(keyring.secrets.isEmpty());
        QCOMPARE(wait<QStringList>([&](auto done) { logins.UserNames(Portal, done); }), QStringList{});
        // Opened later: the names are asked for again, not taken as none.
        keyring.refuses = false;
        keyring.reachable = true;
        // Put in by hand as the JSON list of names, since the Save above stored nothing.
        keyring.secrets.insert(Portal, "[\"alice\"]");
        QCOMPARE(wait<QStringList>([&](auto done) { logins.UserNames(Portal, done); }), QStringList{"alice"});
    }

    void indexFromTheKeyringIsBounded()
    {
        FakeKeyring keyring;
        QStringList many;
        for (int i = 0; i < 80; ++i)
            many.append(QStringLiteral("\"u%1\"").arg(i));
        keyring.secrets.insert(Portal, "[" + many.join(',') + ",\"\", 5, \"" + QString(201, 'x') + "\"]");
        SavedLogins logins(keyring);
        const QStringList users = wait<QStringList>([&](auto done) { logins.UserNames(Portal, done); });
        QCOMPARE(users.size(), SavedLogins::MaxUsersPerOrigin);
        // The limit keeps the front of the list, so the first name is still there.
        QCOMPARE(users.first(), "u0");
    }

    void callbacksStopWithTheObject()
    {
        FakeKeyring keyring;
        bool called = false;
        {
            // The inner scope destroys the object before the event loop runs again; an answer
            // still under way would arrive in processEvents() below.
            SavedLogins logins(keyring);
            logins.Save(Portal, "alice", "pw", [&](bool) { called = true; });
        }
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

// No windows are needed, but wait() needs the event loop of a core application.
QTEST_GUILESS_MAIN(SavedLoginsTest)
#include "tst_saved_logins.moc"
