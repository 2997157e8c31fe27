// When a view's print dialog opens (PrintRequests over the page's box rule), and the CUPS job
// options a print dialog's choices make.

#include "app/browser/PageDialogGuard.h"
#include "app/browser/PrintJob.h"
#include "app/browser/PrintRequests.h"

#include <QtTest>

namespace {
// Runs two table-driven tests. The first plays a script of events into PrintRequests and compares
// each answer by the name answerName gives it; the second fills a PrintChoices from a row and
// looks for names and name=value pairs in what CupsJobOptions returns. A row of the first test
// gets a new PageDialogGuard and a PrintRequests built on it, so state carries from step to step
// but not from row to row. Steps run in order, and the first mismatch ends the row.
QString answerName(PrintRequests::Answer answer)
{
    // There is no default label, so a compiler that warns of unhandled enumerators can point at a
    // new Answer. Nothing breaks out to the last return, which also gives the function a value
    // after the switch.
    switch (answer) {
    case PrintRequests::Answer::OpenDialog:
        return QStringLiteral("open");
    case PrintRequests::Answer::OpenDialogWithOptOut:
        return QStringLiteral("optout");
    case PrintRequests::Answer::Later:
        return QStringLiteral("later");
    case PrintRequests::Answer::Nothing:
        break;
    }
    return QStringLiteral("nothing");
}
}  // namespace

class PrintingTest : public QObject {
    Q_OBJECT
private slots:
    // Each step is an event, and for the events that answer, "event>answer":
    //   page, user      a request from the page (window.print()) or the user (Ctrl+P)
    //   close, optout   the dialog closed, without or with the opt-out ticked, then Resume
    //   hide, show      the window hidden, and back (then Resume)
    //   layout, laidout the engine laying the page out, and done (then Resume)
    //   load            a new page load
    void requests_data()
    {
        // A step without ">" must give no answer at all. That differs from "close>nothing", where
        // an answer must come and be Nothing.
        QTest::addColumn<QStringList>("steps");
        // The closes are needed: a second request with the dialog still open would be dropped, as
        // in the next row. The third request shows that the opt-out goes on being offered.
        QTest::newRow("a page's first request opens the dialog, its second offers the opt-out")
            << QStringList{"page>open", "close>nothing", "page>optout", "close>nothing", "page>optout"};
        // The last close answers nothing, so the dropped requests were not kept for Resume, unlike
        // those answered "later" further down.
        QTest::newRow("one dialog at a time: requests while it is open are dropped")
            << QStringList{"page>open", "page>nothing", "user>nothing", "page>nothing", "close>nothing"};
        // The last step shows that a dialog of the user's, opened and closed in between, does not
        // lift the page's opt-out.
        QTest::newRow("after the opt-out the page's requests go unseen, the user's still open")
            << QStringList{"page>open", "close>nothing", "page>optout", "optout>nothing", "page>nothing",
                           "user>open", "close>nothing", "page>nothing"};
        // The answer after the load is "open", not "optout": the count of the page's dialogs
        // starts again along with the opt-out.
        QTest::newRow("the opt-out holds until the next page load")
            << QStringList{"page>open", "close>nothing", "page>optout", "optout>nothing", "load", "page>open"};
        // Had the user's two dialogs counted, the page's request would answer "optout".
        QTest::newRow("the user's dialogs do not count as the page's")
            << QStringList{"user>open", "close>nothing", "user>open", "close>nothing", "page>open"};
        // Two requests wait but one dialog comes: "show" opens it, and the close finds nothing
        // left to resume.
        QTest::newRow("while hidden one request waits for the window")
            << QStringList{"hide", "page>later", "page>later", "show>open", "close>nothing"};
        // The last step tells whose request was opened. Had it been the page's, this would be the
        // page's second dialog and would answer "optout".
        QTest::newRow("a kept request of the user's wins over the page's")
            << QStringList{"hide", "page>later", "user>later", "show>open", "close>nothing", "page>open"};
        QTest::newRow("a page left while hidden takes its request with it")
            << QStringList{"hide", "page>later", "load", "show>nothing"};
        QTest::newRow("the user's request outlives a page load")
            << QStringList{"hide", "user>later", "load", "show>open"};
        // Both waiting requests end in the single dialog that "laidout" opens, since the close
        // after it answers nothing.
        QTest::newRow("the next dialog waits for the page's last layout")
            << QStringList{"page>open", "close>nothing", "layout", "page>later", "user>later", "laidout>open",
                           "close>nothing"};
        // The end of layout answers nothing while the window is hidden, yet the request must
        // survive that Resume for "show" to open it.
        QTest::newRow("laid out while hidden: the dialog waits for the window too")
            << QStringList{"layout", "user>later", "hide", "laidout>nothing", "show>open"};
    }

    void requests()
    {
        // The guard is declared before the requests built on it, so it is destroyed after them.
        // The test also keeps it at hand because the load step speaks to it directly.
        QFETCH(QStringList, steps);
        PageDialogGuard boxes;
        PrintRequests requests(boxes);
        for (const QString &step : std::as_const(steps)) {
            // "page>open" splits into "page" and "open"; "hide" gives "hide" and an empty
            // expectation.
            const QString event = step.section(u'>', 0, 0);
            const QString expected = step.section(u'>', 1, 1);
            std::optional<PrintRequests::Answer> answer;
            if (event == "page")
                answer = requests.Request(PrintRequests::From::Page);
            else if (event == "user")
                answer = requests.Request(PrintRequests::From::User);
            else if (event == "close" || event == "optout") {
                // The new state is set before Resume is asked, because Resume answers from that
                // state. The show and laidout steps keep the same order.
                requests.DialogClosed(event == "optout");
                answer = requests.Resume();
            } else if (event == "hide")
                requests.SetWindowHidden(true);
            else if (event == "show") {
                requests.SetWindowHidden(false);
                answer = requests.Resume();
            } else if (event == "layout")
                requests.SetLayingOut(true);
            else if (event == "laidout") {
                requests.SetLayingOut(false);
                answer = requests.Resume();
            } else if (event == "load") {
                // Both objects are told of the load, the guard first. Neither call gives an
                // answer, so the step is written without ">".
                boxes.PageLoadStarted();
                requests.PageLoadStarted();
            } else
                QFAIL(qPrintable("unknown step " + step));
            // Checked before the answer is read: a row that leaves out the expectation of an
            // answering event fails here instead of passing unnoticed.
            QCOMPARE(answer.has_value(), !expected.isEmpty());
            if (answer)
                QVERIFY2(answerName(*answer) == expected, qPrintable(step + " answered " + answerName(*answer)));
        }
    }

    void cupsOptions_data()
    {
        // The two enums cross the table as int and are cast back in cupsOptions(). "present" holds
        // whole name=value pairs, "absent" bare names, so an absent option is refused whatever its
        // value. An option in neither list is not checked.
        QTest::addColumn<int>("duplex");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("color");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QStringList>("dialogOptions");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const int portrait = QPageLayout::Portrait, landscape = QPageLayout::Landscape;
        QTest::newRow("one copy, one side, colour")
            << int(QPrinter::DuplexNone) << portrait << true << 1 << false << QStringList()
            << QStringList{"copies=1", "sides=one-sided", "print-color-mode=color", "media=A4"} << QStringList();
        QTest::newRow("collated copies")
            << int(QPrinter::DuplexNone) << portrait << true << 3 << true << QStringList()
            << QStringList{"copies=3", "multiple-document-handling=separate-documents-collated-copies"}
            << QStringList();
        QTest::newRow("grey, both sides along the long edge")
            << int(QPrinter::DuplexLongSide) << portrait << false << 1 << false << QStringList()
            << QStringList{"sides=two-sided-long-edge", "print-color-mode=monochrome"} << QStringList();
        // DuplexAuto leaves the edge to the orientation: portrait gives the long edge, landscape
        // in the next row the short one.
        QTest::newRow("both sides as read, portrait")
            << int(QPrinter::DuplexAuto) << portrait << true << 1 << false << QStringList()
            << QStringList{"sides=two-sided-long-edge"} << QStringList();
        QTest::newRow("both sides as read, landscape")
            << int(QPrinter::DuplexAuto) << landscape << true << 1 << false << QStringList()
            << QStringList{"sides=two-sided-short-edge"} << QStringList();
        // The engine's PDF holds only the chosen pages, turned as chosen: CUPS must not pick
        // pages or turn them again. The dialog's other settings go through.
        QTest::newRow("the dialog's settings, less what the PDF holds")
            << int(QPrinter::DuplexNone) << landscape << true << 1 << false
            << QStringList{"number-up", "2", "page-ranges", "2-3", "landscape", "true", "job-sheets", "none,none"}
            << QStringList{"number-up=2", "job-sheets=none,none"}
            << QStringList{"page-ranges", "landscape", "orientation-requested"};
        // The dialog's list asks for one side while the choice is the short edge. The check for
        // repeated names in cupsOptions() means the dialog's pair has to give way, not be sent
        // beside ours.
        QTest::newRow("our sides over the dialog's")
            << int(QPrinter::DuplexShortSide) << portrait << true << 1 << false << QStringList{"sides", "one-sided"}
            << QStringList{"sides=two-sided-short-edge"} << QStringList();
    }

    void cupsOptions()
    {
        QFETCH(int, duplex);
        QFETCH(int, orientation);
        QFETCH(bool, color);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QStringList, dialogOptions);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PrintChoices choices;
        choices.printer = QStringLiteral("office");
        choices.duplex = QPrinter::DuplexMode(duplex);
        choices.orientation = QPageLayout::Orientation(orientation);
        choices.color = color;
        choices.copies = copies;
        choices.collate = collate;
        choices.media = QStringLiteral("A4");
        // A flat list of names and values in turn: "number-up", "2" is expected to come out as
        // number-up=2.
        choices.dialogOptions = dialogOptions;
        QStringList options;
        QStringList names;
        // Pairs are joined for comparing whole options, so "sides" and "one-sided" become
        // "sides=one-sided". The names are also kept apart for the two checks that ignore values.
        for (const auto &[name, value] : CupsJobOptions(choices)) {
            options << QString::fromUtf8(name + '=' + value);
            names << QString::fromUtf8(name);
        }
        // removeDuplicates() returns how many entries it took out, so 0 means that no option name
        // came twice.
        QCOMPARE(names.removeDuplicates(), 0);
        for (const QString &option : std::as_const(present))
            QVERIFY2(options.contains(option), qPrintable(option + " not in " + options.join(u' ')));
        for (const QString &name : std::as_const(absent))
            QVERIFY2(!names.contains(name), qPrintable(name + " in " + options.join(u' ')));
    }
};

QTEST_APPLESS_MAIN(PrintingTest)
#include "tst_printing.moc"
