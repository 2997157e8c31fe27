/*
 * Checks that PortalUrl() gives each listed page the right host and path, and that the
 * PortalAddresses table stays in step with the page numbers.
 */
#include "PortalHosts.h"
#include "app/portal/PortalAddresses.h"

#include <QtTest>

class PortalAddressesTest : public QObject {
    Q_OBJECT
private slots:
    void portalUrl_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("expected");
        // The length is passed along, so the constant need not end in a null character.
        const QString main = QString::fromLatin1(PortalHosts::MainSiteHost.data(), PortalHosts::MainSiteHost.size());
        const QString forum = QString::fromLatin1(PortalHosts::ForumHost.data(), PortalHosts::ForumHost.size());
        QTest::newRow("home") << int(ppHome) << "http://" + main + "/?PG=HOME";
        QTest::newRow("login keeps the slash before the query") << int(ppLogin) << "http://" + main + "/?PG=LOGIN2";
        QTest::newRow("buy requests") << int(ppBuyRequests) << "http://" + main + "/qg/";
        QTest::newRow("supply information") << int(ppSupplyInfo) << "http://" + main + "/gy/";
        QTest::newRow("shops") << int(ppShops) << "http://" + main + "/shop/";
        QTest::newRow("forum is the root of its own host") << int(ppForum) << "http://" + forum + "/";
    }

    void portalUrl()
    {
        QFETCH(int, page);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(PortalUrl(static_cast<TPortalPage>(page))), expected);
    }

    void tableIsIndexedByPage()
    {
        for (std::size_t i = 0; i < PortalAddresses.size(); ++i) {
            // A page's number is its position in the table, so a row added or moved out of order
            // fails here.
            QCOMPARE(static_cast<std::size_t>(PortalAddresses[i].Page), i);
            // Host and path are joined with nothing between them, so the path has to bring the
            // slash.
            QVERIFY(PortalAddresses[i].Path.starts_with('/'));
        }
    }

    // The addresses are written out because portalUrl() builds its expectations from the host
    // constants and would pass with any host.
    void builtWithTheDefaultHosts()
    {
        // The tests run against the default build; a different host setting is a different build.
        QCOMPARE(QString::fromStdString(PortalUrl(ppHome)), QStringLiteral("http://www.zorvani.com/?PG=HOME"));
        QCOMPARE(QString::fromStdString(PortalUrl(ppForum)), QStringLiteral("http://bbs.zorvani.com/"));
    }
};

QTEST_APPLESS_MAIN(PortalAddressesTest)
#include "tst_portal_addresses.moc"
