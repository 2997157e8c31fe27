// What a drop on a page does: a web address from another program opens, files and other
// schemes are refused, and drags inside the program's own pages stay the page's.

#include "app/browser/DroppedLinks.h"

#include <QtTest>

// Checks the function that turns what a drag carries into one of three answers: open an address,
// refuse the drop, or leave it to the page. One table supplies the addresses and two flags as
// plain values, so no drop event or page is needed. The address is compared along with the answer,
// so the Refuse and PageOwn rows also require an empty one.
Q_DECLARE_METATYPE(DroppedLinks::Answer)

class DroppedLinksTest : public QObject {
    Q_OBJECT
private slots:
    void decide_data()
    {
        QTest::addColumn<QList<QUrl>>("addresses");
        QTest::addColumn<bool>("hasAddresses");
        QTest::addColumn<bool>("fromThisProgram");
        QTest::addColumn<DroppedLinks::Answer>("answer");
        QTest::addColumn<QUrl>("opened");
        using A = DroppedLinks::Answer;
        const QUrl web("http://www.zorvani.com/gy/"), secure("https://bbs.zorvani.com/"),
            file(QUrl::fromLocalFile("/etc/passwd"));
        QTest::newRow("an http link") << QList<QUrl>{web} << true << false << A::Open << web;
        QTest::newRow("an https link") << QList<QUrl>{secure} << true << false << A::Open << secure;
        QTest::newRow("two links: the first opens") << QList<QUrl>{secure, web} << true << false << A::Open << secure;
        QTest::newRow("a file") << QList<QUrl>{file} << true << false << A::Refuse << QUrl();
        // One file refuses the whole drop, even though the web link comes first; taking the first
        // usable address would open it.
        QTest::newRow("a link with a file") << QList<QUrl>{web, file} << true << false << A::Refuse << QUrl();
        const char *refused[] = {"file:///home/", "javascript:alert(1)", "data:text/html,<b>x</b>", "about:blank",
                                 "mailto:sales@zorvani.com", "smb://server/share", "qmx://open", "ftp://www.zorvani.com/",
                                 "http:///no-host", "view-source:http://www.zorvani.com/"};
        // The address doubles as the row's name, so a failure shows which one got through.
        for (const char *address : refused)
            QTest::newRow(address) << QList<QUrl>{QUrl(QString::fromLatin1(address))} << true << false << A::Refuse
                                   << QUrl();
        // The flag and the list are separate inputs: with the flag set an empty list is refused,
        // and without it the drop goes to the page.
        QTest::newRow("addresses announced, none given") << QList<QUrl>{} << true << false << A::Refuse << QUrl();
        QTest::newRow("text into a field") << QList<QUrl>{} << false << false << A::PageOwn << QUrl();
        QTest::newRow("a link dragged inside our pages") << QList<QUrl>{web} << true << true << A::PageOwn << QUrl();
        // The origin is decided before the addresses are judged: the same file from another
        // program is refused above.
        QTest::newRow("a file dragged inside our pages")
            << QList<QUrl>{file} << true << true << A::PageOwn << QUrl();
    }

    void decide()
    {
        QFETCH(QList<QUrl>, addresses);
        QFETCH(bool, hasAddresses);
        QFETCH(bool, fromThisProgram);
        QFETCH(DroppedLinks::Answer, answer);
        QFETCH(QUrl, opened);
        const DroppedLinks::Decision decision = DroppedLinks::Decide(addresses, hasAddresses, fromThisProgram);
        QCOMPARE(decision.answer, answer);
        QCOMPARE(decision.address, opened);
    }
};

QTEST_APPLESS_MAIN(DroppedLinksTest)
#include "tst_dropped_links.moc"
