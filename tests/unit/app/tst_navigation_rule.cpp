/*
 * Tests two decisions about an address: what is sent when one is given to the program, and whether
 * a navigation may go ahead. ResolveNavigation yields no target for blank text, a file address for
 * an existing folder and otherwise the text unchanged; its folder test can be swapped, so one case
 * runs without the disk. MayNavigate weighs the address together with who started the navigation
 * and whether it fills the main frame. The tables feed one row at a time to the slot of the same
 * name, and no state is shared.
 */
#include "app/browser/NavigationRule.h"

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
        // The character \x01 is not white space to Qt, so the test for blanks has to cover control
        // characters as well.
        QTest::newRow("control characters count as blanks") << " \t\r\n\x01" << false << "";
        // Trimming serves only to tell whether anything was given; the address itself goes out
        // with its blanks.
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
        // The target is read only when one is expected, because dereferencing an empty optional is
        // undefined.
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
        // This replaces the look at the disk. It notes each path it is asked about and says yes,
        // so " x " is treated as a folder though none exists.
        const auto target = ResolveNavigation(" x ", [&](const QString &path) {
            asked << path;
            return true;
        });
        // The comparison also shows that the question is put exactly once.
        QCOMPARE(asked, QStringList{" x "});
        QCOMPARE(*target, QStringLiteral("file:/// x "));
    }

    // A page's own navigations stay on the web; the program's own loads go where they are sent.
    void pageNavigation_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("byProgram");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http link") << "http://www.zorvani.com/gy/" << false << true << true;
        QTest::newRow("https link") << "https://www.zorvani.com/" << false << true << true;
        QTest::newRow("upper-case scheme") << "HTTP://www.zorvani.com/" << false << true << true;
        QTest::newRow("blank page") << "about:blank" << false << true << true;
        // Only about:blank passes in the main frame; the about scheme as such is not enough.
        QTest::newRow("other engine page") << "about:settings" << false << true << false;
        QTest::newRow("custom scheme") << "qmx://open?x=1" << false << true << false;
        QTest::newRow("mail address") << "mailto:sales@zorvani.com" << false << true << false;
        QTest::newRow("network share") << "smb://server/share" << false << true << false;
        QTest::newRow("telephone") << "tel:+861012345678" << false << true << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false << true << false;
        // The same address is allowed in a frame further down. On top, a page may not show a
        // document it made itself.
        QTest::newRow("page-made document on top") << "data:text/html,<p>x" << false << true << false;
        QTest::newRow("page-made blob on top") << "blob:http://www.zorvani.com/1-2" << false << true << false;
        QTest::newRow("engine internals") << "chrome://gpu" << false << true << false;
        QTest::newRow("source view") << "view-source:http://www.zorvani.com/" << false << true << false;
        // The scheme alone does not decide: a web address must name a host as well.
        QTest::newRow("http without host") << "http:///x" << false << true << false;
        QTest::newRow("frame: page-made document") << "data:text/html,<p>x" << false << false << true;
        QTest::newRow("frame: blob") << "blob:http://www.zorvani.com/1-2" << false << false << true;
        QTest::newRow("frame: srcdoc") << "about:srcdoc" << false << false << true;
        // Frames gain only the page-made documents above. Other schemes and local files stay
        // refused there too.
        QTest::newRow("frame: custom scheme") << "qmx://x" << false << false << false;
        QTest::newRow("frame: mail address") << "mailto:a@b.c" << false << false << false;
        QTest::newRow("frame: local file") << "file:///etc/passwd" << false << false << false;
        // File and data addresses are refused to a page in the rows above, so these two rows show
        // that the program's own loads skip those limits.
        QTest::newRow("program's folder address") << "file:///home/user/" << true << true << true;
        QTest::newRow("program's error page") << "data:text/html;charset=UTF-8,x" << true << true << true;
    }

    void pageNavigation()
    {
        QFETCH(QString, target);
        QFETCH(bool, byProgram);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        QCOMPARE(MayNavigate(QUrl(target), byProgram, mainFrame), allowed);
    }
};

// Nothing here needs an application object or an event loop, so none is created.
QTEST_APPLESS_MAIN(NavigationRuleTest)
#include "tst_navigation_rule.moc"
