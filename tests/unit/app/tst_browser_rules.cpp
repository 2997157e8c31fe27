// The view's rules that need no engine: the Ctrl-shortcut rule and which modifiers it sees,
// the rule for dialogs in front of the main window, which addresses may reach the desktop and
// whether the user's press landed on a mail address, how many boxes a page may show, and the
// name a download is offered under.

#include "app/browser/BrowserPage.h"
#include "app/browser/CtrlShortcutRule.h"
#include "app/browser/DialogAdjustment.h"
#include "app/browser/DownloadName.h"
#include "app/browser/PageDialogGuard.h"
#include "app/browser/PressTarget.h"

#include <QtTest>

// Runs table-driven Qt tests: a slot ending in _data fills named columns, and the slot with the
// same name but no suffix then runs once per row, fetches the columns and compares one result. Two
// further tests at the end of their groups have no table. The rules are called with plain values,
// so no page or window is built. PageDialogGuard is the exception, because it keeps state between
// calls; its tests create their own guard and announce a page load before asking it anything. Enum
// types that travel in a column have to be declared to the meta-type system first, as here.
Q_DECLARE_METATYPE(DialogFate)
using Showing = PageDialogGuard::Showing;
Q_DECLARE_METATYPE(Showing)

class BrowserRulesTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlShortcut_data()
    {
        QTest::addColumn<QString>("list");
        // Held as an int because KeyMessage is not declared as a meta-type here; ctrlShortcut()
        // casts it back before calling the rule.
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("leftCtrl");
        QTest::addColumn<bool>("rightCtrl");
        QTest::addColumn<bool>("leftAlt");
        QTest::addColumn<bool>("rightAlt");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("discarded");
        const int down = int(KeyMessage::KeyDown);
        // list, message, LCtrl, RCtrl, LAlt, RAlt, key, discarded
        QTest::newRow("left Ctrl+N") << "N" << down << true << false << false << false << int(Qt::Key_N) << true;
        QTest::newRow("right Ctrl+N") << "N" << down << false << true << false << false << int(Qt::Key_N) << true;
        QTest::newRow("both Ctrl+N") << "N" << down << true << true << false << false << int(Qt::Key_N) << true;
        QTest::newRow("Ctrl+M passes") << "N" << down << true << false << false << false << int(Qt::Key_M) << false;
        QTest::newRow("N alone passes") << "N" << down << false << false << false << false << int(Qt::Key_N) << false;
        QTest::newRow("key up passes") << "N" << int(KeyMessage::KeyUp) << true << false << false << false << int(Qt::Key_N) << false;
        QTest::newRow("character message passes") << "N" << int(KeyMessage::Char) << true << false << false << false << int(Qt::Key_N) << false;
        QTest::newRow("system key passes") << "N" << int(KeyMessage::SysKeyDown) << true << false << false << false << int(Qt::Key_N) << false;
        // Of the four pairings of one Ctrl with one Alt, only right with right is still discarded.
        // Shortening the rule to "any Alt lets the key through" would break the third of these
        // rows.
        QTest::newRow("left Ctrl + left Alt passes") << "N" << down << true << false << true << false << int(Qt::Key_N) << false;
        QTest::newRow("left Ctrl + right Alt passes") << "N" << down << true << false << false << true << int(Qt::Key_N) << false;
        QTest::newRow("right Ctrl + right Alt caught") << "N" << down << false << true << false << true << int(Qt::Key_N) << true;
        QTest::newRow("right Ctrl + left Alt passes") << "N" << down << false << true << true << false << int(Qt::Key_N) << false;
        QTest::newRow("empty list catches nothing") << "" << down << true << false << false << false << int(Qt::Key_N) << false;
        // The N key carries the code of the capital letter, 0x4E, while "n" is 0x6E. The list is
        // compared by code without case folding, so this row would fail if either side were
        // folded.
        QTest::newRow("lower-case list never matches") << "n" << down << true << false << false << false << int(Qt::Key_N) << false;
        QTest::newRow("digit in list") << "N5" << down << true << false << false << false << int(Qt::Key_5) << true;
        QTest::newRow("key without a character code") << "N" << down << true << false << false << false << int(Qt::Key_Shift) << false;
        // F1's code is 0x70, the code of "p": only a lower-case "p" in the list would catch it.
        QTest::newRow("function key by its code") << "p" << down << true << false << false << false << int(Qt::Key_F1) << true;
    }

    void ctrlShortcut()
    {
        QFETCH(QString, list);
        QFETCH(int, message);
        QFETCH(bool, leftCtrl);
        QFETCH(bool, rightCtrl);
        QFETCH(bool, leftAlt);
        QFETCH(bool, rightAlt);
        QFETCH(int, qtKey);
        QFETCH(bool, discarded);
        // The four flags are set by position and are all bool. Reordering the fields of
        // ModifierKeys would still compile and would silently swap sides or keys here.
        const ModifierKeys keys{leftCtrl, rightCtrl, leftAlt, rightAlt};
        // The table names keys by Qt code, and the rule takes virtual key codes, so this line also
        // exercises the conversion, as the F1 row shows.
        QCOMPARE(IsDiscardedCtrlShortcut(list, KeyMessage(message), keys, VirtualKeyForQtKey(qtKey)), discarded);
    }

    // Which modifiers count at a key press: the X11 key symbols seen going down and up ("-" for
    // up), corrected by the event's own modifiers. Symbols as the X server sends them.
    void modifiersAtKeyPress_data()
    {
        QTest::addColumn<QString>("keySymbols");
        // What the key event itself reports, as the integer value of Qt's modifier flags. It may
        // disagree with the tracked symbols, and the later rows settle which of the two wins.
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("expected");
        // Adding works like a bitwise or here because the two flags share no bit: 0x04000000 +
        // 0x08000000 = 0x0C000000.
        const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, none = Qt::NoModifier;
        QTest::newRow("left Ctrl") << "ffe3" << ctrl << "LCtrl";
        QTest::newRow("right Ctrl") << "ffe4" << ctrl << "RCtrl";
        QTest::newRow("left Alt") << "ffe3 ffe9" << ctrl + alt << "LCtrl LAlt";
        QTest::newRow("right Alt") << "ffe4 ffea" << ctrl + alt << "RCtrl RAlt";
        QTest::newRow("left Meta is the left Alt") << "ffe3 ffe7" << ctrl + alt << "LCtrl LAlt";
        QTest::newRow("right Meta is the right Alt") << "ffe3 ffe8" << ctrl + alt << "LCtrl RAlt";
        // A level-3 shift does not show as the Alt modifier, and still counts.
        QTest::newRow("level-3 shift is the right Alt") << "ffe4 fe03" << ctrl << "RCtrl RAlt";
        // Left goes down, right goes down, left goes up, which leaves right alone. The event still
        // reports Ctrl, but the tracked right key already accounts for it, so no left Ctrl is
        // added.
        QTest::newRow("released keys no longer count") << "ffe3 ffe4 -ffe3" << ctrl << "RCtrl";
        // 0xffe1 is the left Shift and 0x4e the letter N. Both reach the tracker like any other
        // key and must leave its four flags alone.
        QTest::newRow("other keys change nothing") << "ffe1 ffe4 4e" << ctrl << "RCtrl";
        // Nothing was tracked, yet the event reports Ctrl, so the key went down unseen. The side
        // is unknown then, and left is assumed.
        QTest::newRow("unseen Ctrl is the left one") << "" << ctrl << "LCtrl";
        QTest::newRow("unseen Alt is the left one") << "ffe4" << ctrl + alt << "RCtrl LAlt";
        QTest::newRow("unseen Ctrl and Alt") << "" << ctrl + alt << "LCtrl LAlt";
        // The tracked level-3 shift already explains the reported Alt, so no left Alt is added to
        // it. Ctrl has no tracked key behind it and falls back to left.
        QTest::newRow("a seen right Alt stands for the Alt modifier") << "fe03" << ctrl + alt << "LCtrl RAlt";
        // The event outranks the tracking here: with no modifier reported, both tracked Ctrl keys
        // are dropped.
        QTest::newRow("Ctrl released unseen") << "ffe3 ffe4" << none << "";
        // A missing Alt modifier clears the left Alt, while the 0xfe03 row above keeps its right
        // Alt under the same report. The two sides therefore cannot share one correction.
        QTest::newRow("left Alt released unseen") << "ffe4 ffe9" << ctrl << "RCtrl";
    }

    void modifiersAtKeyPress()
    {
        QFETCH(QString, keySymbols);
        QFETCH(int, held);
        QFETCH(QString, expected);
        // Each row starts from a fresh value and relies on a default-constructed ModifierKeys
        // holding nothing down; otherwise the rows with no symbols would see stray keys.
        ModifierKeys tracked;
        // Skipping empty parts makes an empty column mean no steps. A plain split would return one
        // empty string, which is not a number and would fail the check below.
        for (const QString &step : keySymbols.split(u' ', Qt::SkipEmptyParts)) {
            const bool up = step.startsWith(u'-');
            bool ok = false;
            // "-ffe3" loses its first character and is read in base 16 as 0xffe3. A mistyped
            // symbol would give 0, so the conversion is verified before it is used.
            const quint32 symbol = step.mid(up ? 1 : 0).toUInt(&ok, 16);
            QVERIFY(ok);
            TrackModifierKey(tracked, symbol, !up);
        }
        const ModifierKeys keys = ModifiersAtKeyPress(tracked, Qt::KeyboardModifiers(held));
        // All held keys are joined into one string, so a surplus key fails the row just as a
        // missing one does. The expected column must use this order: LCtrl, RCtrl, LAlt, RAlt.
        QStringList down;
        if (keys.leftCtrl)
            down << QStringLiteral("LCtrl");
        if (keys.rightCtrl)
            down << QStringLiteral("RCtrl");
        if (keys.leftAlt)
            down << QStringLiteral("LAlt");
        if (keys.rightAlt)
            down << QStringLiteral("RAlt");
        QCOMPARE(down.join(u' '), expected);
    }

    void dialogAdjustment_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("adjusted");
        QTest::addColumn<DialogFate>("fate");
        // "Microsoft" goes together with the blank after it, and "Internet Explorer" goes without
        // one, so nothing is left here, while "Internet Explorer - Warning" below keeps its
        // leading blank.
        QTest::newRow("engine caption becomes empty") << "Microsoft Internet Explorer" << "" << DialogFate::Keep;
        QTest::newRow("only the first Microsoft goes")
            << "Microsoft Microsoft Word" << "Microsoft Word" << DialogFate::Keep;
        QTest::newRow("matches are case-sensitive") << "microsoft internet explorer" << "microsoft internet explorer"
                                                     << DialogFate::Keep;
        QTest::newRow("Internet Explorer inside") << "Internet Explorer - Warning" << " - Warning" << DialogFate::Keep;
        // The search for trigger words ignores case, unlike the removal. Dismissal does not alter
        // the caption, which comes back whole.
        QTest::newRow("script in any case is dismissed") << "JavaScript Alert" << "JavaScript Alert" << DialogFate::Dismiss;
        // Holds both trigger words, so it fixes their order: testing for "error" first would give
        // Close.
        QTest::newRow("script wins over error") << "Script Error" << "Script Error" << DialogFate::Dismiss;
        QTest::newRow("error in any case is closed") << "Internet Explorer eRRor" << " eRRor" << DialogFate::Close;
        QTest::newRow("plain caption stays") << "保存文件" << "保存文件" << DialogFate::Keep;
        // "script" does not occur in the original caption; it appears once "Microsoft " is cut out
        // of the middle. The fate must therefore be decided on the adjusted caption.
        QTest::newRow("removal can join a trigger word")
            << "SCRMicrosoft IPT" << "SCRIPT" << DialogFate::Dismiss;
    }

    void dialogAdjustment()
    {
        QFETCH(QString, caption);
        QFETCH(QString, adjusted);
        QFETCH(DialogFate, fate);
        const DialogAdjustment result = AdjustDialogCaption(caption);
        QCOMPARE(result.caption, adjusted);
        QCOMPARE(result.fate, fate);
    }

    void newWindowHandOver_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("userInitiated");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("user's http link") << "http://www.zorvani.com/gy/" << true << true;
        QTest::newRow("user's https link") << "https://www.zorvani.com/" << true << true;
        // Same address as the first row, so the refusal comes from the missing user action alone.
        QTest::newRow("page's own window") << "http://www.zorvani.com/gy/" << false << false;
        QTest::newRow("local file") << "file:///etc/passwd" << true << false;
        QTest::newRow("script address") << "javascript:alert(1)" << true << false;
        QTest::newRow("other handler") << "myapp://x" << true << false;
        QTest::newRow("user's mail link") << "mailto:sales@zorvani.com" << true << true;
        QTest::newRow("page's own mail address") << "mailto:sales@zorvani.com" << false << false;
        // The scheme alone is not enough: a mail address needs a recipient, just as the http row
        // below is refused for its empty host.
        QTest::newRow("mail scheme without an address") << "mailto:" << true << false;
        QTest::newRow("telephone") << "tel:+861012345678" << true << false;
        QTest::newRow("network share") << "smb://server/share" << true << false;
        QTest::newRow("http without host") << "http:///x" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }

    void newWindowHandOver()
    {
        QFETCH(QString, address);
        QFETCH(bool, userInitiated);
        QFETCH(bool, handedOver);
        // Called on the class itself, so the rule can be tested without creating a page.
        QCOMPARE(BrowserPage::MayHandOver(QUrl(address), userInitiated), handedOver);
    }

    // What the page noted of the user's last press, against the mail address the engine asks
    // to go to: a link's address exactly, a form's with its fields set aside.
    void pressLandedOn_data()
    {
        // A well-formed note is a list of two strings, the kind of element and its target. The
        // column is a QVariant so that rows can also supply no value or one of the wrong shape.
        QTest::addColumn<QVariant>("noted");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("landed");
        const auto noted = [](const char *kind, const char *target) {
            return QVariant(QVariantList{QString::fromLatin1(kind), QString::fromLatin1(target)});
        };
        QTest::newRow("its link") << noted("link", "mailto:a@zorvani.com") << "mailto:a@zorvani.com" << true;
        QTest::newRow("its link, with a subject")
            << noted("link", "mailto:a@zorvani.com?subject=x") << "mailto:a@zorvani.com?subject=x" << true;
        // For a link the part after "?" counts, so a differing subject refuses it. The form row
        // below differs in the same part and is accepted.
        QTest::newRow("another subject than the link's")
            << noted("link", "mailto:a@zorvani.com?subject=x") << "mailto:a@zorvani.com?subject=y" << false;
        QTest::newRow("another address than the link's") << noted("link", "mailto:a@zorvani.com") << "mailto:b@zorvani.com" << false;
        QTest::newRow("a web link") << noted("link", "http://www.zorvani.com/") << "mailto:a@zorvani.com" << false;
        QTest::newRow("its form, fields added")
            << noted("form", "mailto:orders@zorvani.com") << "mailto:orders@zorvani.com?subject=order" << true;
        QTest::newRow("another form") << noted("form", "mailto:orders@zorvani.com") << "mailto:a@zorvani.com" << false;
        QTest::newRow("a press on nothing") << QVariant() << "mailto:a@zorvani.com" << false;
        // The text equals the address, so a comparison that turned the note into a string without
        // checking for a list would wrongly accept it.
        QTest::newRow("an answer of another shape") << QVariant(QStringLiteral("mailto:a@zorvani.com"))
                                                    << "mailto:a@zorvani.com" << false;
        // The target matches exactly and the kind is unknown, which must refuse; kinds other than
        // link and form get no default treatment.
        QTest::newRow("another kind") << noted("button", "mailto:a@zorvani.com") << "mailto:a@zorvani.com" << false;
    }

    void pressLandedOn()
    {
        QFETCH(QVariant, noted);
        QFETCH(QString, address);
        QFETCH(bool, landed);
        QCOMPARE(PressTarget::LandedOn(noted, QUrl(address)), landed);
    }

    // One page load's boxes, each answered in turn: "show" / "offer" (shown with the opt-out)
    // / "skip" (answered as cancelled unseen), and "+" after a box whose opt-out was ticked;
    // "|" is a new page load.
    void pageBoxes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("first box plain, the rest offer the opt-out") << "show offer offer offer";
        QTest::newRow("ticked: the page's further boxes are skipped") << "show offer+ skip skip";
        QTest::newRow("a new load shows boxes again") << "show offer+ skip | show offer";
        // Without a reset at "|", the box after it would count as the third and come out as
        // "offer".
        QTest::newRow("a load starts its count afresh") << "show offer | show offer";
        QTest::newRow("the offer stands until taken") << "show offer offer offer+ skip";
    }

    void pageBoxes()
    {
        QFETCH(QString, script);
        PageDialogGuard guard;
        // The guard is told of a load before the first box, and again at each "|", which takes no
        // box itself.
        guard.PageLoadStarted();
        const QStringList steps = script.split(QLatin1Char(' '));
        for (int at = 0; at < steps.size(); ++at) {
            const QString step = steps.at(at);
            if (step == QLatin1String("|")) {
                guard.PageLoadStarted();
                continue;
            }
            // "+" is input, not part of the expected result: "offer+" expects "offer" and then
            // passes true to ShownAnswer().
            const bool ticks = step.endsWith(QLatin1Char('+'));
            const QString expected = ticks ? step.chopped(1) : step;
            const Showing showing = guard.Next();
            const QString got = showing == Showing::Show             ? QStringLiteral("show")
                                : showing == Showing::ShowWithOptOut ? QStringLiteral("offer")
                                                                     : QStringLiteral("skip");
            // The number is the position in the script, with "|" counted: in "show offer | show
            // offer" the box after the bar is reported as box 4. A mismatch ends the row, since
            // later steps depend on the state built so far.
            QVERIFY2(got == expected, qPrintable(QStringLiteral("box %1: %2").arg(at + 1).arg(got)));
            // A skipped box was not seen, so there is no answer to report. For shown boxes, Next()
            // and ShownAnswer() alternate.
            if (showing != Showing::AnswerCancelled)
                guard.ShownAnswer(ticks);
        }
    }

    void cancelledRealmIsNotAskedAgainWithinTheLoad()
    {
        PageDialogGuard guard;
        guard.PageLoadStarted();
        // The key joins the kind of asker, the host and the realm name. The checks below change
        // one part at a time, the realm and then server to proxy, and neither may match; a new
        // load then forgets the cancelled key.
        guard.CancelRealm(QStringLiteral("server|www.zorvani.com|Zorvani demo"));
        QVERIFY(guard.RealmCancelled(QStringLiteral("server|www.zorvani.com|Zorvani demo")));
        QVERIFY(!guard.RealmCancelled(QStringLiteral("server|www.zorvani.com|other realm")));
        QVERIFY(!guard.RealmCancelled(QStringLiteral("proxy|www.zorvani.com|Zorvani demo")));
        guard.PageLoadStarted();
        QVERIFY(!guard.RealmCancelled(QStringLiteral("server|www.zorvani.com|Zorvani demo")));
    }

    void downloadName_data()
    {
        // Taken from the program's own constant, so rewording the fallback name does not break
        // these rows.
        const QString fallback = QString::fromUtf16(FallbackDownloadName);
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain name") << "report.txt" << "report.txt";
        QTest::newRow("Chinese name") << "报告 2024.xlsx" << "报告 2024.xlsx";
        QTest::newRow("absolute path") << "/etc/cron.d/x" << "x";
        QTest::newRow("climb out") << "../.config/autostart/x.desktop" << "x.desktop";
        // The backslash separates folders too, although it is an ordinary character in file names
        // on Unix systems.
        QTest::newRow("other system's folders") << "C:\\Users\\a\\run.bat" << "run.bat";
        QTest::newRow("leading dot") << ".bashrc" << "bashrc";
        // Dots and blanks are stripped as one mixed run. Removing first one and then the other,
        // once each, would stop partway through " . ..".
        QTest::newRow("leading dots and blanks") << " . ..profile" << "profile";
        QTest::newRow("dots only") << ".." << fallback;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("folder only") << "/tmp/" << fallback;
        QTest::newRow("blanks only") << "   " << fallback;
        // The literal is split after \x01 because a hexadecimal escape takes all the hex digits
        // that follow, and "d" is one. The characters are dropped without a replacement.
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x01" "d\x7f.txt") << "abcd.txt";
        // U+202E makes the text after it display right to left, so this name would look like
        // "invoiceexe.txt" although it ends in .exe.
        QTest::newRow("reversing mark hides the real extension")
            << QStringLiteral("invoice\u202Etxt.exe") << "invoicetxt.exe";
        QTest::newRow("inner dots kept") << "a.tar.gz" << "a.tar.gz";
    }

    void downloadName()
    {
        QFETCH(QString, server);
        QFETCH(QString, offered);
        QCOMPARE(SafeDownloadName(server), offered);
    }

    void downloadNameFitsTheFileSystem()
    {
        // The character takes three bytes in UTF-8, so the input is 300 * 3 + 4 = 904 bytes. The
        // limit applies to bytes, not characters: beside ".pdf" at most 83 of them fit, 83 * 3 + 4
        // = 253. The cut must fall in the stem so that the extension survives.
        const QString name = SafeDownloadName(QString(300, QChar(0x62a5)) + QStringLiteral(".pdf"));
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
        QVERIFY(name.endsWith(QStringLiteral(".pdf")));
        QVERIFY(name.startsWith(QChar(0x62a5)));
    }
};

QTEST_APPLESS_MAIN(BrowserRulesTest)
#include "tst_browser_rules.moc"
