#include "NavigationRule.h"

#include <QTemporaryDir>
#include <QtTest>

class NavigationRuleTest : public QObject {
    Q_OBJECT
private slots:
    void resolve_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("navigates");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain address") << "http://www.zorvani.com/qg/" << true << "http://www.zorvani.com/qg/";
        QTest::newRow("empty does nothing") << "" << false << "";
        QTest::newRow("blanks only do nothing") << "   " << false << "";
        QTest::newRow("control characters count as blanks") << " \t\r\n\x01" << false << "";
        QTest::newRow("leading blank kept") << " http://a/" << true << " http://a/";
        QTest::newRow("trailing blank kept") << "http://a/ " << true << "http://a/ ";
        QTest::newRow("folder that does not exist is sent unchanged")
            << "/no/such/folder/here" << true << "/no/such/folder/here";
    }

    void resolve()
    {
        QFETCH(QString, address);
        QFETCH(bool, navigates);
        QFETCH(QString, sent);
        const std::optional<QString> target = ResolveNavigation(address);
        QCOMPARE(target.has_value(), navigates);
        if (navigates)
            QCOMPARE(*target, sent);
    }

    void existingFolderBecomesFileAddressAsPassed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString withSlash = dir.path() + "/";
        QCOMPARE(*ResolveNavigation(dir.path()), "file:///" + dir.path());
        QCOMPARE(*ResolveNavigation(withSlash), "file:///" + withSlash);
    }

    void folderTestSeesTheUntrimmedText()
    {
        QStringList asked;
        const auto target = ResolveNavigation(" x ", [&](const QString &path) {
            asked << path;
            return true;
        });
        QCOMPARE(asked, QStringList{" x "});
        QCOMPARE(*target, QStringLiteral("file:/// x "));
    }
};

QTEST_APPLESS_MAIN(NavigationRuleTest)
#include "tst_navigation_rule.moc"
