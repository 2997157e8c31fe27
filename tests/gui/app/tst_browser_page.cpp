// The page's answers to the engine with the real engine: where a page's navigations and
// hand-overs may go, its boxes, a dead page process, and where downloads are offered.

#include "app/browser/BrowserHostFilter.h"
#include "app/browser/BrowserPage.h"
#include "app/browser/BrowserProfile.h"
#include "app/browser/BrowserView.h"
#include "app/browser/DownloadProgress.h"
#include "app/browser/Downloads.h"
#include "app/browser/PageMessageBox.h"
#include "tests/support/DialogAdjustmentCases.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/HandOverRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

#include <csignal>

namespace {
const QUrl PageAddress(QStringLiteral("http://www.zorvani.com/test/"));

// The page's answers with the engine's questions put by the test (a question the engine asks
// only once per press, asked again), and how often its script has asked for an alert.
class PageUnderTest : public BrowserPage {
public:
    using BrowserPage::BrowserPage;
    using BrowserPage::acceptNavigationRequest;
    int alerts = 0;

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override
    {
        ++alerts;
        BrowserPage::javaScriptAlert(securityOrigin, msg);
    }
};

// The schemes whose addresses the desktop would be handed.
const QStringList RecordedSchemes = {QStringLiteral("mailto"), QStringLiteral("qmx"), QStringLiteral("smb"),
                                     QStringLiteral("tel"), QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("file")};
}  // namespace

class BrowserPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<BrowserProfile> m_browsing;
    std::unique_ptr<QWidget> m_window;
    BrowserView *m_view = nullptr;
    std::unique_ptr<BrowserHostFilter> m_filter;
    HandOverRecorder m_recorder;

    QWebEnginePage *page() const { return m_view->page(); }

    void show(const QString &body)
    {
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        page()->setHtml(QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0\">%1</body></html>").arg(body),
                        PageAddress);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
    }

    QVariant evaluate(const QString &script)
    {
        // Shared with the callback: after a timeout the answer may still come, or come empty
        // when the page is destroyed, long after this function returned.
        struct Answer {
            QVariant value;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        page()->runJavaScript(script, [answer](const QVariant &value) {
            answer->value = value;
            answer->done = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer->done, 10000); }();
        return answer->value;
    }

    // Presses the middle of the element with this id, as the user would.
    void click(const QString &id)
    {
        const QVariantList box = evaluate(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                         ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                              .arg(id))
                                     .toList();
        QCOMPARE(box.size(), 2);
        QWidget *target = m_view->focusProxy() ? m_view->focusProxy() : m_view;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(box.at(0).toInt(), box.at(1).toInt()));
    }

    // Waits for the engine to have dealt with what came before: a script run after it has run.
    void probe()
    {
        const QString mark = QString::number(QDateTime::currentMSecsSinceEpoch());
        evaluate(QStringLiteral("setTimeout(function(){document.title='%1';}, 300)").arg(mark));
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), mark, 10000);
    }

private slots:
    void initTestCase()
    {
        m_browsing = std::make_unique<BrowserProfile>();
        for (const QString &scheme : RecordedSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_recorder, "open");
    }

    void cleanupTestCase()
    {
        for (const QString &scheme : RecordedSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        m_browsing.reset();
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 480);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new BrowserView(m_window.get());
        layout->addWidget(m_view);
        m_view->Attach(m_browsing->profile());
        m_filter = std::make_unique<BrowserHostFilter>(m_window.get(), QIcon());
        qApp->installEventFilter(m_filter.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_recorder.opened.clear();
    }

    void cleanup()
    {
        qApp->removeEventFilter(m_filter.get());
        m_filter.reset();
        m_window.reset();
    }

    // A click on a mail link hands its address to the desktop once; other handlers' links,
    // scripts and forms hand over nothing, and the page stays.
    void onlyAClickedMailLinkReachesTheDesktop_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QStringList>("handedOver");
        const QString links = QStringLiteral(
            "<a id=mail href=\"mailto:sales@zorvani.com\" style=\"display:block;height:40px\">mail</a>"
            "<a id=qmx href=\"qmx://open?doc=1\" style=\"display:block;height:40px\">qmx</a>"
            "<a id=smb href=\"smb://fileserver/share\" style=\"display:block;height:40px\">smb</a>"
            "<a id=tel href=\"tel:+861012345678\" style=\"display:block;height:40px\">tel</a>"
            "<a id=file href=\"file:///etc/passwd\" style=\"display:block;height:40px\">file</a>"
            "<form action=\"qmx://form\"><input id=form type=submit style=\"height:40px\"></form>"
            "<button id=burst style=\"height:40px\" onclick=\"location.href='mailto:a@zorvani.com';"
            "setTimeout(function(){location.href='mailto:b@zorvani.com'},100);"
            "setTimeout(function(){location.href='mailto:c@zorvani.com'},200)\">burst</button>"
            "<div id=elsewhere style=\"height:40px\" onclick=\"setTimeout(function(){"
            "location.href='mailto:later@zorvani.com'},100)\">elsewhere</div>"
            "<a id=swapped href=\"mailto:sales@zorvani.com\" style=\"display:block;height:40px\" onclick=\""
            "event.preventDefault();location.href='mailto:other@zorvani.com'\">swapped</a>"
            "<a id=scripted href=\"#\" style=\"display:block;height:40px\" onclick=\""
            "document.getElementById('mail').click();return false\">scripted</a>"
            "<form action=\"mailto:orders@zorvani.com\"><input type=hidden name=subject value=order>"
            "<input id=mailform type=submit style=\"height:40px\"></form>");
        QTest::newRow("mail link") << links << "mail" << QStringList{"mailto:sales@zorvani.com"};
        QTest::newRow("custom scheme link") << links << "qmx" << QStringList{};
        QTest::newRow("network share link") << links << "smb" << QStringList{};
        QTest::newRow("telephone link") << links << "tel" << QStringList{};
        QTest::newRow("local file link") << links << "file" << QStringList{};
        QTest::newRow("form to another handler") << links << "form" << QStringList{};
        // Only a press on the link itself: a button's script, a script that runs after a press
        // elsewhere, a link whose script goes elsewhere, a script's click on a mail link.
        QTest::newRow("a button's script, three addresses") << links << "burst" << QStringList{};
        QTest::newRow("a script after a press elsewhere") << links << "elsewhere" << QStringList{};
        QTest::newRow("a mail link whose script goes elsewhere") << links << "swapped" << QStringList{};
        QTest::newRow("a script's click on a mail link") << links << "scripted" << QStringList{};
        QTest::newRow("a mail form's submit button") << links << "mailform"
                                                     << QStringList{"mailto:orders@zorvani.com?subject=order"};
        QTest::newRow("script without a press")
            << QStringLiteral("<script>setTimeout(function(){location.href='mailto:x@zorvani.com'},50);"
                              "setTimeout(function(){location.href='qmx://x'},100);</script>")
            << "" << QStringList{};
    }

    void onlyAClickedMailLinkReachesTheDesktop()
    {
        QFETCH(QString, body);
        QFETCH(QString, pressed);
        QFETCH(QStringList, handedOver);
        show(body);
        if (!pressed.isEmpty())
            click(pressed);
        probe();
        QStringList opened;
        for (const QUrl &url : m_recorder.opened)
            opened << url.toString();
        QCOMPARE(opened, handedOver);
        QCOMPARE(page()->url(), PageAddress);
    }

    // One press on a mail link hands its address over once, however often the engine asks for
    // it on the strength of that press; the next press on the link hands it over again.
    void onePressHandsOverOneAddress()
    {
        auto *page = new PageUnderTest(m_browsing->profile(), m_view);
        m_view->setPage(page);
        show(QStringLiteral("<a id=mail href=\"mailto:sales@zorvani.com\" style=\"display:block;height:40px\">m</a>"));
        const QUrl address(QStringLiteral("mailto:sales@zorvani.com"));
        click(QStringLiteral("mail"));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.opened.size(), 1, 10000);
        // The engine's question again, twice, before any new press.
        QVERIFY(!page->acceptNavigationRequest(address, QWebEnginePage::NavigationTypeLinkClicked, true));
        QVERIFY(!page->acceptNavigationRequest(address, QWebEnginePage::NavigationTypeLinkClicked, true));
        probe();
        QCOMPARE(m_recorder.opened, (QList<QUrl>{address}));
        click(QStringLiteral("mail"));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.opened.size(), 2, 10000);
    }

    // A save into another folder is offered there next time; once that folder is gone, the
    // download folder again.
    void theSaveDialogStartsWhereTheUserLastSaved()
    {
        const QString downloadFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QTemporaryDir elsewhere(QDir::home().filePath(QStringLiteral("elsewhere-XXXXXX")));
        QVERIFY(elsewhere.isValid());
        Downloads downloads(m_browsing->profile());
        QCOMPARE(downloads.SuggestedPath(QStringLiteral("a.txt")), QDir(downloadFolder).filePath(QStringLiteral("a.txt")));
        QString offered;
        AnswerDialogs<QFileDialog> answer([&](QFileDialog *dialog) {
            offered = dialog->selectedFiles().value(0);
            dialog->selectFile(QDir(elsewhere.path()).filePath(QStringLiteral("saved.txt")));
            static_cast<QDialog *>(dialog)->accept();  // the file dialog's own check of the name runs
        });
        show(QStringLiteral("<p>download</p>"));
        auto *browserPage = qobject_cast<BrowserPage *>(page());
        QVERIFY(browserPage);
        browserPage->NoteUserAction();  // the press that asks for the file
        page()->download(QUrl(QStringLiteral("data:text/plain,saved")), QStringLiteral("a.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("saved.txt"))), 20000);
        QCOMPARE(offered, QDir(downloadFolder).filePath(QStringLiteral("a.txt")));
        QCOMPARE(downloads.SuggestedPath(QStringLiteral("b.txt")), QDir(elsewhere.path()).filePath(QStringLiteral("b.txt")));
        for (DownloadProgress *progress : m_window->findChildren<DownloadProgress *>())
            progress->close();
        QVERIFY(elsewhere.remove());
        QCOMPARE(downloads.SuggestedPath(QStringLiteral("c.txt")), QDir(downloadFolder).filePath(QStringLiteral("c.txt")));
    }

    // A page that keeps asking for the boxes the user stopped holds its process busy. While
    // the window is hidden it waits for its answer, so it asks nothing more; once the window
    // is back it goes on.
    void aLoopingPageWaitsWhileTheWindowIsHidden()
    {
        auto *loopingPage = new PageUnderTest(m_browsing->profile(), m_view);
        m_view->setPage(loopingPage);
        show(QStringLiteral("<p>loop</p>"));
        AnswerDialogs<PageMessageBox> answer([](PageMessageBox *box) {
            if (auto *optOut = box->findChild<QCheckBox *>(QStringLiteral("optOut")); optOut->isVisible())
                optOut->setChecked(true);
            box->accept();
        });
        evaluate(QStringLiteral("setTimeout(function(){var n = 0; while (true) alert(++n);}, 0)"));
        const qint64 pid = page()->renderProcessPid();
        QVERIFY(pid > 0);
        const auto endLoop = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
        // Spinning: the boxes are answered unseen, one after another.
        QTRY_COMPARE_WITH_TIMEOUT(answer.Answered(), 2, 30000);
        const int spinning = loopingPage->alerts;
        QTRY_VERIFY_WITH_TIMEOUT(loopingPage->alerts > spinning + 20, 60000);
        // Hidden, at most the one alert asked for right after the hide comes, and it waits. The
        // alerts are counted, and the window shown again, by timers: the held alert's wait runs
        // the program's events, as the program's own loop would. A page that were not held
        // would ask again within a few milliseconds however busy the machine.
        m_window->hide();
        int whileHidden = -1;
        int before = -1;
        QTimer::singleShot(200, this, [&] { before = loopingPage->alerts; });
        QTimer::singleShot(2200, this, [&] {
            whileHidden = loopingPage->alerts - before;
            m_window->show();
        });
        QTRY_VERIFY_WITH_TIMEOUT(whileHidden >= 0, 60000);
        QVERIFY2(whileHidden <= 1, qPrintable(QStringLiteral("%1 alerts while hidden").arg(whileHidden)));
        const int shownAt = loopingPage->alerts;
        QTRY_VERIFY_WITH_TIMEOUT(loopingPage->alerts > shownAt + 20, 60000);
        QCOMPARE(answer.Answered(), 2);
    }

    void pageBoxesAreModalToTheirWindowAndCanBeStopped()
    {
        show(QStringLiteral("<p>boxes</p>"));
        struct Seen {
            Qt::WindowModality modality;
            QWidget *parent;
            bool offersOptOut;
        };
        QList<Seen> seen;
        AnswerDialogs<PageMessageBox> answer([&](PageMessageBox *box) {
            auto *optOut = box->findChild<QCheckBox *>(QStringLiteral("optOut"));
            seen << Seen{box->windowModality(), box->parentWidget(), optOut->isVisible()};
            if (seen.size() == 2)
                optOut->setChecked(true);
            box->accept();
        });
        evaluate(QStringLiteral("setTimeout(function(){alert('1'); var c = confirm('2'); alert('3'); prompt('4');"
                                "document.title = 'after:' + c;}, 0)"));
        QTRY_VERIFY_WITH_TIMEOUT(page()->title().startsWith(QStringLiteral("after:")), 20000);
        // The first box plain, the second offers the opt-out and takes it; the rest unseen,
        // answered as cancelled.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(page()->title(), QStringLiteral("after:true"));
        for (const Seen &box : seen) {
            QCOMPARE(box.modality, Qt::WindowModal);
            QCOMPARE(box.parent, m_window.get());
        }
        QVERIFY(!seen.at(0).offersOptOut);
        QVERIFY(seen.at(1).offersOptOut);
        // A new page load shows its boxes again.
        show(QStringLiteral("<p>again</p>"));
        evaluate(QStringLiteral("setTimeout(function(){alert('again'); document.title = 'shown';}, 0)"));
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), QStringLiteral("shown"), 20000);
        QCOMPARE(seen.size(), 3);
        QVERIFY(!seen.at(2).offersOptOut);
    }

    void aVeryLongBoxFitsOnTheScreenAndScrolls()
    {
        show(QStringLiteral("<p>long</p>"));
        QRect geometry;
        QRect screen;
        bool scrolls = false;
        AnswerDialogs<PageMessageBox> answer([&](PageMessageBox *box) {
            const auto answerBox = qScopeGuard([box] { box->accept(); });
            // Placed and framed by the window manager once it is on the screen.
            QVERIFY(QTest::qWaitForWindowExposed(box));
            geometry = box->frameGeometry();
            screen = box->screen()->availableGeometry();
            auto *text = box->findChild<QTextEdit *>(QStringLiteral("message"));
            scrolls = text->verticalScrollBar()->maximum() > 0;
        });
        evaluate(QStringLiteral("setTimeout(function(){alert('word '.repeat(30000) + 'x'.repeat(30000));"
                                "document.title = 'answered';}, 0)"));
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), QStringLiteral("answered"), 20000);
        QVERIFY2(screen.contains(geometry), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(geometry.x()).arg(
                                                geometry.y()).arg(geometry.width()).arg(geometry.height())));
        QVERIFY(scrolls);
    }

    void theLeavePageQuestionSpeaksChinese()
    {
        show(QStringLiteral("<p id=p style=\"height:100px\">edit</p>"
                            "<script>onbeforeunload = function (e) { e.preventDefault(); return 'x'; };</script>"));
        // The engine asks only for a page the user has pressed in.
        click(QStringLiteral("p"));
        probe();
        QString text;
        QStringList buttons;
        AnswerDialogs<PageMessageBox> answer([&](PageMessageBox *box) {
            text = box->findChild<QTextEdit *>(QStringLiteral("message"))->toPlainText();
            for (QAbstractButton *button : box->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->buttons())
                buttons << button->text();
            box->accept();
        });
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        page()->setHtml(QStringLiteral("<title>left</title>"), PageAddress);
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), QStringLiteral("left"), 20000);
        QVERIFY2(text.contains(QStringLiteral("离开此页")), qPrintable(text));
        QStringList expected{QStringLiteral("留在此页"), QStringLiteral("离开此页")};
        buttons.sort();
        expected.sort();
        QCOMPARE(buttons, expected);
    }

    void aDeadPageProcessGivesTheErrorPage()
    {
        show(QStringLiteral("<p>shown</p>"));
        const qint64 pid = page()->renderProcessPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), QStringLiteral("无法显示此网页"), 20000);
        const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
        QVERIFY2(text.contains(PageAddress.toString()) && text.contains(QStringLiteral("重新加载")), qPrintable(text));
        const QString retry = evaluate(QStringLiteral("document.querySelector('a.retry').href")).toString();
        QCOMPARE(QUrl(retry), PageAddress);
    }

    // Whatever name the server sends, the save dialog starts in the user's download folder,
    // made when it is missing; not in the temporary folder, the working directory or a
    // folder the server names.
    void downloadsAreOfferedInTheDownloadFolder_data()
    {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain") << "report.txt" << "report.txt";
        QTest::newRow("absolute path") << "/etc/cron.d/x" << "x";
        QTest::newRow("climb out") << "../.config/autostart/x.desktop" << "x.desktop";
        QTest::newRow("temporary folder") << "/tmp/report.txt" << "report.txt";
    }

    void downloadsAreOfferedInTheDownloadFolder()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, offered);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(folder.startsWith(QDir::homePath()));
        QDir(folder).removeRecursively();
        Downloads downloads(m_browsing->profile());
        const QString suggested = downloads.SuggestedPath(serverName);
        QCOMPARE(suggested, QDir(folder).filePath(offered));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // The dialog rule applies to a dialog in front of the main window also when the dialog has
    // no owner: the engine's and Qt's own boxes may come without one.
    void ownerlessDialogInFrontOfTheMainWindowIsAdjusted_data() { AddDialogAdjustmentRows(); }

    void ownerlessDialogInFrontOfTheMainWindowIsAdjusted()
    {
        QFETCH(QString, caption);
        const QIcon applicationIcon(QPixmap(16, 16));
        qApp->removeEventFilter(m_filter.get());
        m_filter = std::make_unique<BrowserHostFilter>(m_window.get(), applicationIcon);
        qApp->installEventFilter(m_filter.get());
        m_window->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), m_window.get(), 5000);
        QDialog ownerless;
        ownerless.setWindowTitle(caption);
        CompareWithDialogAdjustmentRow(ExecAndSee(ownerless), applicationIcon);
    }
};

QUILLMOOR_GUI_TEST_MAIN(BrowserPageTest)
#include "tst_browser_page.moc"
