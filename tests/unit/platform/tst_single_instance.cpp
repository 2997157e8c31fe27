/*
 * Checks how a later start of the program finds the running one and hands over to it, and how the
 * token sent along is checked, chosen and read for its time. FakeBus holds scripted answers and
 * records what was asked; FakeSingleInstance puts it behind SessionInstance in place of the
 * session bus. Tests play both sides: HandOver() is a start of the program, and the handler stored
 * in FakeBus is a request from a later start. The usual order is HandOver(), SetComeBack(), then
 * Ending(), and some tests leave that order on purpose.
 */
#include "platform/ActivationToken.h"
#include "platform/SessionInstance.h"
#include "platform/SingleInstance.h"

#include <QtTest>

#include <deque>

namespace {
using Claim = SingleInstance::Claim;
using Answer = SingleInstance::Answer;

// The session bus as a start sees it: the answers to its claims, in turn, and the holder's
// answer; what it was asked and what it ran.
struct FakeBus {
    // Needs at least one entry before the first claim, since front() on an empty deque is
    // undefined.
    std::deque<Claim> claims;
    Answer holderAnswer = Answer::CameBack;
    int waits = 0;                     // waits for the name
    QList<QByteArray> asked;           // tokens handed to the holder
    QList<QByteArray> comeBacks;       // tokens the window came back with
    // Empty until the instance starts to listen. Its result is what the caller is told: true if
    // the request is accepted, false if the program is ending.
    std::function<bool(const QString &)> handler;
};

class FakeSingleInstance : public SingleInstance {
public:
    // Only a reference is kept, so the FakeBus must outlive the instance. Each test declares the
    // bus first, which makes it the last of the two to be destroyed.
    explicit FakeSingleInstance(FakeBus &bus) : m_bus(bus) {}
    Claim ClaimName() override
    {
        const Claim claim = m_bus.claims.front();
        // The last answer is never removed and repeats for every further claim. With {held, taken}
        // the first call gives held and all later ones taken.
        if (m_bus.claims.size() > 1)
            m_bus.claims.pop_front();
        return claim;
    }
    Claim WaitForName() override
    {
        // A wait draws from the same queue as a claim, so the second entry in a row's claims is
        // what the wait ends with.
        ++m_bus.waits;
        return ClaimName();
    }
    Answer AskHolderToComeBack(const QByteArray &token) override
    {
        m_bus.asked.append(token);
        return m_bus.holderAnswer;
    }
    void OnComeBackRequest(std::function<bool(const QString &)> handler) override { m_bus.handler = std::move(handler); }
    void ComeBackWith(const QByteArray &token, const std::function<void()> &show) override
    {
        // The window is shown before this returns, so the tests can compare counts and tokens
        // right after calling the handler.
        m_bus.comeBacks.append(token);
        show();
    }

private:
    FakeBus &m_bus;
};
}  // namespace

// Lets QVariant, and with it the data tables, carry these types. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<quint32>)

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    // What a start does with the answers the bus gives it.
    void handOver_data()
    {
        QTest::addColumn<QList<int>>("claims");
        QTest::addColumn<int>("holderAnswer");
        // No value means that this start goes on as the running program; a value is the code it
        // ends with.
        QTest::addColumn<std::optional<int>>("exitCode");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("waits");
        QTest::addColumn<bool>("listens");
        // The enums travel through the table as int and are cast back in handOver(). Rows that
        // expect no question to the holder still need a holderAnswer, which then has no effect.
        const int taken = int(Claim::Taken), held = int(Claim::HeldByAnother), none = int(Claim::NoSessionBus);
        const int back = int(Answer::CameBack), ending = int(Answer::Ending), silent = int(Answer::NoAnswer);
        QTest::newRow("first start runs and listens")
            << QList<int>{taken} << back << std::optional<int>() << 0 << 0 << true;
        QTest::newRow("later start hands over and ends with 0")
            << QList<int>{held} << back << std::optional<int>(0) << 1 << 0 << false;
        // The claim finds the name held, the holder is asked once and says it is ending, and the
        // one wait then yields the name: no exit code, and the start listens.
        QTest::newRow("holder ending: this start runs once it has gone")
            << QList<int>{held, taken} << ending << std::optional<int>() << 1 << 1 << true;
        // Silence alone does not decide the matter. The wait does: if the name comes free the
        // start runs, and if it is still held, as in the next row, it ends with 1.
        QTest::newRow("holder gone meanwhile: this start runs")
            << QList<int>{held, taken} << silent << std::optional<int>() << 1 << 1 << true;
        QTest::newRow("holder there and silent: this start ends with 1")
            << QList<int>{held, held} << silent << std::optional<int>(1) << 1 << 1 << false;
        QTest::newRow("no session bus: runs on its own")
            << QList<int>{none} << back << std::optional<int>() << 0 << 0 << false;
    }

    void handOver()
    {
        QFETCH(QList<int>, claims);
        QFETCH(int, holderAnswer);
        QFETCH(std::optional<int>, exitCode);
        QFETCH(int, asked);
        QFETCH(int, waits);
        QFETCH(bool, listens);
        FakeBus bus;
        for (const int claim : claims)
            bus.claims.push_back(Claim(claim));
        bus.holderAnswer = Answer(holderAnswer);
        SessionInstance instance(std::make_unique<FakeSingleInstance>(bus));

        QCOMPARE(instance.HandOver("launcher-1_TIME42"), exitCode);
        // The expected list is the token repeated asked times, so one comparison covers both the
        // number of questions and the unchanged token.
        QCOMPARE(bus.asked, QList<QByteArray>(asked, "launcher-1_TIME42"));
        QCOMPARE(bus.waits, waits);
        QCOMPARE(bool(bus.handler), listens);
    }

    // Requests that come while the program is being made wait for it; each later one brings
    // the window back at once, with its own token checked.
    void requestsBringTheWindowBack()
    {
        FakeBus bus;
        bus.claims = {Claim::Taken};
        SessionInstance instance(std::make_unique<FakeSingleInstance>(bus));
        QCOMPARE(instance.HandOver({}), std::nullopt);

        // No window exists yet, so both requests are held. Only the newer is kept, as the single
        // token after SetComeBack() shows.
        bus.handler(QStringLiteral("early-1_TIME10"));
        bus.handler(QStringLiteral("early-2_TIME11"));
        QVERIFY(bus.comeBacks.isEmpty());

        int shown = 0;
        // The held request is delivered inside this call. The callback returns true each time, as
        // a window that can come back does.
        instance.SetComeBack([&shown] { return ++shown > 0; });
        QCOMPARE(shown, 1);
        QCOMPARE(bus.comeBacks, QList<QByteArray>{"early-2_TIME11"});

        QVERIFY(bus.handler(QString()));
        // A token that fails the check does not cost the caller the window: it still comes back,
        // with an empty token.
        QVERIFY(bus.handler(QStringLiteral("bad token")));
        QVERIFY(bus.handler(QStringLiteral("kde-launcher-7_TIME99")));
        // One held request and three direct ones make 4.
        QCOMPARE(shown, 4);
        QCOMPARE(bus.comeBacks, (QList<QByteArray>{"early-2_TIME11", "", "", "kde-launcher-7_TIME99"}));

        // Once the program ends, a later start is told so and nothing comes back.
        instance.Ending();
        QVERIFY(!bus.handler(QStringLiteral("late-1_TIME12")));
        QCOMPARE(shown, 4);
        QCOMPARE(bus.comeBacks.size(), 4);
    }

    // A window that closes for good says so: the caller is told the program is ending, and
    // so is every later one.
    void windowClosingForGoodEndsTheProgramsAnswers()
    {
        FakeBus bus;
        bus.claims = {Claim::Taken};
        SessionInstance instance(std::make_unique<FakeSingleInstance>(bus));
        QCOMPARE(instance.HandOver({}), std::nullopt);
        bool closing = false;
        int asked = 0;
        instance.SetComeBack([&] {
            ++asked;
            return !closing;
        });
        QVERIFY(bus.handler(QStringLiteral("a_TIME1")));
        closing = true;
        // The callback is asked a second time and now refuses, which ends the program's answers
        // for good. The third request is refused without asking it, so asked stays at 2.
        QVERIFY(!bus.handler(QStringLiteral("b_TIME2")));
        QVERIFY(!bus.handler(QStringLiteral("c_TIME3")));
        QCOMPARE(asked, 2);
    }

    // A request held while the program was being made does not outlive the program's end.
    void endingDropsAHeldRequest()
    {
        FakeBus bus;
        bus.claims = {Claim::Taken};
        SessionInstance instance(std::make_unique<FakeSingleInstance>(bus));
        QCOMPARE(instance.HandOver({}), std::nullopt);
        // True here means accepted, though nothing has been shown yet.
        QVERIFY(bus.handler(QStringLiteral("early-1_TIME10")));
        instance.Ending();
        int shown = 0;
        // A callback set after Ending() must find no held request to deliver.
        instance.SetComeBack([&shown] { return ++shown > 0; });
        QCOMPARE(shown, 0);
        QVERIFY(bus.comeBacks.isEmpty());
    }

    // A caller's token reaches the desktop only in a form that cannot say more than one id.
    void checkedToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("checked");
        QTest::newRow("X11 startup id") << QStringLiteral("gnome-shell/Quillmoor/2345-0-host_TIME123456")
                                        << QByteArray("gnome-shell/Quillmoor/2345-0-host_TIME123456");
        QTest::newRow("Wayland token") << QStringLiteral("1c3f5a3e-8a43-4f0e-9bd2-4c1e5f0d2b77")
                                       << QByteArray("1c3f5a3e-8a43-4f0e-9bd2-4c1e5f0d2b77");
        QTest::newRow("none") << QString() << QByteArray();
        // The limit is inclusive: MaxLength characters pass, one more is refused.
        QTest::newRow("longest") << QString(ActivationToken::MaxLength, u'a') << QByteArray(ActivationToken::MaxLength, 'a');
        QTest::newRow("too long") << QString(ActivationToken::MaxLength + 1, u'a') << QByteArray();
        // A space could start a second key in the message to the desktop. An unfit token is
        // refused whole, giving an empty result, rather than cut at the bad character.
        QTest::newRow("a second key") << QStringLiteral("x SCREEN=1") << QByteArray();
        QTest::newRow("quotes") << QStringLiteral("x\"y") << QByteArray();
        QTest::newRow("backslash") << QStringLiteral("x\\y") << QByteArray();
        QTest::newRow("control character") << QStringLiteral("x\ny") << QByteArray();
        QTest::newRow("not ASCII") << QStringLiteral("启动_TIME1") << QByteArray();
    }

    void checkedToken()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, checked);
        QCOMPARE(ActivationToken::Checked(token), checked);
    }

    void timestamp_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<std::optional<quint32>>("time");
        QTest::newRow("startup id") << QByteArray("kde-1234-host-5_TIME777") << std::optional<quint32>(777);
        QTest::newRow("the last _TIME counts") << QByteArray("a_TIME1_TIME2") << std::optional<quint32>(2);
        // X times are unsigned 32-bit numbers, so 4294967295 is the last that fits. One more must
        // give no value instead of wrapping round to 0.
        QTest::newRow("largest X time") << QByteArray("a_TIME4294967295") << std::optional<quint32>(4294967295u);
        QTest::newRow("beyond X times") << QByteArray("a_TIME4294967296") << std::optional<quint32>();
        QTest::newRow("no time") << QByteArray("1c3f5a3e-8a43") << std::optional<quint32>();
        QTest::newRow("no digits") << QByteArray("a_TIME") << std::optional<quint32>();
        // The digits have to run to the end of the token.
        QTest::newRow("more after the time") << QByteArray("a_TIME12x") << std::optional<quint32>();
    }

    void timestamp()
    {
        QFETCH(QByteArray, token);
        QFETCH(std::optional<quint32>, time);
        QCOMPARE(ActivationToken::Timestamp(token), time);
    }

    void chooseToken()
    {
        // The last argument only decides between two tokens that are both there: false takes the
        // first, true the second. If the preferred one is empty, the other is used.
        QCOMPARE(ActivationToken::Choose("x11", "wl", false), QByteArray("x11"));
        QCOMPARE(ActivationToken::Choose("x11", "wl", true), QByteArray("wl"));
        QCOMPARE(ActivationToken::Choose({}, "wl", false), QByteArray("wl"));
        QCOMPARE(ActivationToken::Choose("x11", {}, true), QByteArray("x11"));
    }

    // One name per profile folder, fit for the bus.
    void namePerProfile()
    {
        const QString home = SingleInstanceName(QStringLiteral("/home/li/.local/share/quillmoor"));
        // A trailing slash or a detour through .. names the same folder, so it must give the same
        // name; otherwise two starts on one profile would not find each other.
        QCOMPARE(SingleInstanceName(QStringLiteral("/home/li/.local/share/quillmoor/")), home);
        QCOMPARE(SingleInstanceName(QStringLiteral("/home/li/.local/share/../share/quillmoor")), home);
        QVERIFY(SingleInstanceName(QStringLiteral("/home/wang/.local/share/quillmoor")) != home);
        // At least two parts joined by dots, none starting with a digit. The length is checked
        // apart, against the bus limit of 255.
        static const QRegularExpression busName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
        QVERIFY2(busName.match(home).hasMatch(), qPrintable(home));
        QVERIFY(home.size() <= 255);
    }
};

// Only a core application is made, so no display is needed.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
