// Which history entries answered a POST, told from the main frame's requests and the loads'
// ends, as the engine reports them.

#include "app/browser/PostAnswers.h"

#include <QtTest>

using Requests = QList<QPair<QUrl, QByteArray>>;

namespace {
const QUrl form("http://www.zorvani.com/test/order");
const QUrl answer("http://www.zorvani.com/test/order?done=1");
const QUrl other("http://www.zorvani.com/gy/");
}  // namespace

class PostAnswersTest : public QObject {
    Q_OBJECT
private slots:
    // One page asked for by one chain of requests, its load ending at entry 1 of 2.
    void howThePageWasAsked_data()
    {
        QTest::addColumn<Requests>("requests");
        QTest::addColumn<QUrl>("committed");
        QTest::addColumn<bool>("answeredPost");
        using Chain = Requests;
        QTest::newRow("a form sent with POST") << Chain{{form, "POST"}} << form << true;
        QTest::newRow("method in small letters") << Chain{{form, "post"}} << form << true;
        QTest::newRow("a link (GET)") << Chain{{other, "GET"}} << other << false;
        QTest::newRow("a POST answered by a redirect to a GET page")
            << Chain{{form, "POST"}, {answer, "GET"}} << answer << false;
        QTest::newRow("a POST a 307 redirect sends on") << Chain{{other, "POST"}, {form, "POST"}} << form << true;
        QTest::newRow("the fragment does not count") << Chain{{form, "POST"}} << QUrl(form.toString() + "#top") << true;
        QTest::newRow("a page with no request of its own") << Chain{} << form << false;
        QTest::newRow("a request for another address (a download)") << Chain{{other, "POST"}} << form << false;
    }

    void howThePageWasAsked()
    {
        QFETCH(Requests, requests);
        QFETCH(QUrl, committed);
        QFETCH(bool, answeredPost);
        PostAnswers answers;
        answers.RequestSent(other, "GET");
        answers.Committed(0, 1, other);
        for (const auto &[address, method] : requests)
            answers.RequestSent(address, method);
        answers.Committed(1, 2, committed);
        QCOMPARE(answers.AnsweredPost(1, committed), answeredPost);
        QVERIFY(!answers.AnsweredPost(0, other));
    }

    void aLoadThatEndsWhereItStartedKeepsTheMark()
    {
        PostAnswers answers;
        answers.RequestSent(form, "POST");
        answers.Committed(0, 1, form);
        // Stopped, refused, or a download: the same entry is current when the load ends.
        answers.RequestSent(other, "GET");
        answers.Committed(0, 1, form);
        QVERIFY(answers.AnsweredPost(0, form));
        // The page reloaded with GET (sent again as a plain request) is no POST answer.
        answers.RequestSent(form, "GET");
        answers.Committed(0, 1, form);
        QVERIFY(!answers.AnsweredPost(0, form));
    }

    void aRequestIsPendingUntilTheLoadEnds()
    {
        PostAnswers answers;
        QVERIFY(!answers.RequestPending());
        answers.RequestSent(form, "POST");
        QVERIFY(answers.RequestPending());
        answers.Committed(0, 1, form);
        QVERIFY(!answers.RequestPending());
    }

    void stepsInTheHistoryKeepTheMarks()
    {
        PostAnswers answers;
        answers.RequestSent(other, "GET");
        answers.Committed(0, 1, other);
        answers.RequestSent(form, "POST");
        answers.Committed(1, 2, form);
        answers.RequestSent(other, "GET");
        answers.Committed(2, 3, other);
        // Back onto the answer: the engine asks its cache with the same POST.
        answers.RequestSent(form, "POST");
        answers.Committed(1, 3, form);
        QVERIFY(answers.AnsweredPost(1, form));
        QVERIFY(!answers.AnsweredPost(2, other));
        QVERIFY(!answers.AnsweredPost(0, other));
    }

    void aNewPageDropsTheEntriesAfterIt()
    {
        PostAnswers answers;
        answers.RequestSent(other, "GET");
        answers.Committed(0, 1, other);
        answers.RequestSent(form, "POST");
        answers.Committed(1, 2, form);
        answers.RequestSent(other, "GET");
        answers.Committed(0, 2, other);  // back
        answers.RequestSent(answer, "GET");
        answers.Committed(1, 2, answer);  // a new page where the answer was
        QVERIFY(!answers.AnsweredPost(1, answer));
        QVERIFY(!answers.AnsweredPost(1, form));
    }

    void unknownOrChangedEntriesAreNoPostAnswers()
    {
        PostAnswers answers;
        QVERIFY(!answers.AnsweredPost(0, form));
        QVERIFY(!answers.AnsweredPost(-1, form));
        answers.RequestSent(form, "POST");
        answers.Committed(0, 1, form);
        // The engine's history moved on without telling (an entry replaced by a script).
        QVERIFY(!answers.AnsweredPost(0, other));
        QVERIFY(!answers.AnsweredPost(1, form));
    }
};

QTEST_APPLESS_MAIN(PostAnswersTest)
#include "tst_post_answers.moc"
