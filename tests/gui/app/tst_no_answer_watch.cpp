// The view against servers that take a request and answer late or never, with the real engine.

#include "tests/support/GuiTestEnvironment.h"

#include "app/browser/NoAnswerWatch.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Long beside what the engine takes to pass on an answer on a busy machine: an answer that
// comes half the limit after the request must be in well before the watch gives up on it.
constexpr auto Limit = 4000ms;
const QString ErrorTitle = QStringLiteral("无法显示此网页");

// A server on the loopback: /silent takes the request and says nothing, /slow answers after
// half the limit, /page answers at once with a picture that comes from /silent, /moved sends
// the request on to /silent, /download answers with a file to save.
class TestServer : public QObject {
public:
    TestServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("no test server");
    }

    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
    }

    // Requests to /silent whose connection the client has since closed.
    int silentRequestsDropped = 0;

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        if (request.startsWith("GET /silent")) {
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++silentRequestsDropped; });
        } else if (request.startsWith("GET /slow")) {
            QTimer::singleShot(Limit / 2, socket, [socket] { send(socket, "<title>slow</title>slow"); });
        } else if (request.startsWith("GET /page")) {
            send(socket, "<title>answered</title>answered<img src=\"/silent.png\">");
        } else if (request.startsWith("GET /moved")) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: /silent?moved\r\nContent-Length: 0\r\n\r\n");
        } else if (request.startsWith("GET /download")) {
            send(socket, "report", "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"r.txt\"\r\n");
        }
    }

    static void send(QTcpSocket *socket, const QByteArray &body,
                     const QByteArray &headers = "Content-Type: text/html; charset=utf-8\r\n")
    {
        socket->write("HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n" + body);
    }

    QTcpServer m_server;
};

// The text of the page as shown, also while it still loads.
QString shownText(QWebEnginePage *page)
{
    QString text;
    bool done = false;
    page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"), [&](const QVariant &result) {
        text = result.toString();
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        qFatal("the page gave no text");
    return text;
}
}  // namespace

class NoAnswerWatchTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
    QWebEnginePage *m_page = nullptr;

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_profile = std::make_unique<QWebEngineProfile>();
        m_view = std::make_unique<QWebEngineView>();
        m_page = new QWebEnginePage(m_profile.get(), m_view.get());
        new NoAnswerWatch(m_page, Limit);
        m_view->setPage(m_page);
        m_view->resize(640, 400);
        m_view->show();
    }

    void cleanup()
    {
        m_view.reset();
        m_profile.reset();
        m_server.reset();
    }

    void silentServerGivesWayToTheErrorPage()
    {
        const QUrl address = m_server->url("/silent?q=1");
        m_page->load(address);
        QTest::qWait(Limit.count() / 2);
        QVERIFY(m_page->title() != ErrorTitle);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), ErrorTitle, 10000);
        QVERIFY(shownText(m_page).contains(address.toDisplayString()));
        // The request itself is given up, not left holding the server's connection.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->silentRequestsDropped >= 1, 5000);
    }

    // The error page names the address that left the request hanging, not the one first asked.
    void redirectToASilentServerGivesWayToTheErrorPage()
    {
        m_page->load(m_server->url("/moved"));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), ErrorTitle, 10000);
        QVERIFY(shownText(m_page).contains(m_server->url("/silent?moved").toDisplayString()));
    }

    void answerWithinTheLimitIsShown()
    {
        m_page->load(m_server->url("/slow"));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), QStringLiteral("slow"), 10000);
        QTest::qWait(Limit.count() + 500);
        QCOMPARE(m_page->title(), QStringLiteral("slow"));
    }

    // The document has answered; a picture that never comes must not take the page away.
    void pageWaitingForAPictureIsKept()
    {
        m_page->load(m_server->url("/page"));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), QStringLiteral("answered"), 10000);
        QTest::qWait(Limit.count() + 500);
        QCOMPARE(m_page->title(), QStringLiteral("answered"));
        QVERIFY(shownText(m_page).contains(QStringLiteral("answered")));
    }

    // A new command while a request waits, or while the page before it still loads: the wait
    // is for the new address alone.
    void laterNavigation_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("title");
        QTest::newRow("silent, then an answer after the first limit") << "/silent" << "/slow" << "slow";
        QTest::newRow("silent, then silent again") << "/silent" << "/silent?next" << ErrorTitle;
        QTest::newRow("page still loading, then silent") << "/page" << "/silent?next" << ErrorTitle;
        QTest::newRow("page still loading, the same address again") << "/page" << "/page" << "answered";
        QTest::newRow("page still loading, a part of it") << "/page" << "/page#part" << "answered";
        QTest::newRow("page still loading, then a download") << "/page" << "/download" << "answered";
    }

    void laterNavigation()
    {
        QFETCH(QString, first);
        QFETCH(QString, next);
        QFETCH(QString, title);
        m_page->load(m_server->url(first.toLatin1().constData()));
        if (first == QLatin1String("/page"))
            QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), QStringLiteral("answered"), 10000);
        else
            QTest::qWait(Limit.count() * 2 / 3);
        const QUrl nextAddress = m_server->url(next.toLatin1().constData());
        m_page->load(nextAddress);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), title, 10000);
        QTest::qWait(Limit.count() + 500);
        QCOMPARE(m_page->title(), title);
        if (title == ErrorTitle)
            QVERIFY(shownText(m_page).contains(nextAddress.toDisplayString()));
    }

    void retryLinkReloadsTheAddress()
    {
        m_page->setHtml(NoAnswerWatch::ErrorPage(m_server->url("/page"), Limit));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), ErrorTitle, 10000);
        m_page->runJavaScript(QStringLiteral("document.querySelector('a.retry').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(m_page->title(), QStringLiteral("answered"), 10000);
    }

    void errorPageShowsHostileAddressesAsText_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<bool>("retry");
        QTest::newRow("markup in the path")
            << QUrl(QStringLiteral("http://portal.example/a\"><script>alert(1)</script>")) << true;
        QTest::newRow("markup in the query") << QUrl(QStringLiteral("https://portal.example/?q=<b>x</b>")) << true;
        QTest::newRow("script address") << QUrl(QStringLiteral("javascript:alert('<i>')")) << false;
        QTest::newRow("local file") << QUrl(QStringLiteral("file:///etc/passwd")) << false;
    }

    void errorPageShowsHostileAddressesAsText()
    {
        QFETCH(QUrl, address);
        QFETCH(bool, retry);
        const QString html = NoAnswerWatch::ErrorPage(address, 30s);
        QVERIFY(!html.contains(QStringLiteral("<script")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        QVERIFY(!html.contains(QStringLiteral("<i>")));
        QCOMPARE(html.contains(QStringLiteral("class=\"retry\"")), retry);
        QVERIFY(html.contains(QStringLiteral("30 秒")));
    }

    void errorPageKeepsNoPassword()
    {
        const QString html = NoAnswerWatch::ErrorPage(QUrl(QStringLiteral("http://alice:s3cret@portal.example/")), 30s);
        QVERIFY(!html.contains(QStringLiteral("s3cret")));
        QVERIFY(html.contains(QStringLiteral("portal.example")));
    }
};

QUILLMOOR_GUI_TEST_MAIN(NoAnswerWatchTest)
#include "tst_no_answer_watch.moc"
