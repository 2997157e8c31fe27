// What a tray icon asks of the notification area, and the record it sends each time.

#include "platform/ImageList.h"
#include "tests/support/TrayFakes.h"
#include "tray/DDTray.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The record as the shell expects it, written out independently of NotifyIconData.
QByteArray expectedRecord(int size, quint32 hWnd, quint32 uID, quint32 flags, quint32 hIcon, const QByteArray &tip = {})
{
    // Starting from all zeros means that every byte not written below is checked as well: the gap
    // after a short tip, its terminating zero and the rest of a long record.
    QByteArray record(size, '\0');
    // Writes one 32-bit field in little-endian order whatever the host's own order is. Handles
    // take four bytes each here, so six fields fill offsets 0 to 23 and the tip starts at 24.
    auto put = [&record](int offset, quint32 value) { qToLittleEndian<quint32>(value, record.data() + offset); };
    put(0, static_cast<quint32>(size));
    put(4, hWnd);
    put(8, uID);
    put(12, flags);
    put(16, 9250);
    put(20, hIcon);
    // Nothing checks the length, so a caller must pass a tip that fits behind the 24-byte head: an
    // 88-byte record leaves 64 bytes, one of them for the final zero.
    std::memcpy(record.data() + 24, tip.constData(), static_cast<size_t>(tip.size()));
    return record;
}

// Size, window and uID are read back from the tray under test, so a comparison with this record
// proves only flags, icon, tip and layout. The size is pinned down separately, against literal
// numbers, in constructionFillsRecordAndSendsNothing().
QByteArray expectedFor(const TDDTrayIcon &tray, quint32 flags, quint32 hIcon, const QByteArray &tip = {})
{
    return expectedRecord(static_cast<int>(tray.IconData().size()), tray.WindowHandle(), tray.IconData().uID(), flags,
                          hIcon, tip);
}
}  // namespace

// Drives a tray icon through construction, loading, enabling and hint changes, and checks which
// NIM_ messages reach the fake area and what record each one carries. Every test builds its own
// TrayDesktop before the tray, so the tray is destroyed while the area it reports to still exists.
// Requests pile up in desktop.area.requests, which is why many tests clear the list just before
// the step they measure.
class TrayIconShellTest : public QObject {
    Q_OBJECT
private slots:
    // The shell version decides the record's length: below 5, unknown included, it is 88 bytes,
    // and from 5 on it is 488.
    void constructionFillsRecordAndSendsNothing_data()
    {
        QTest::addColumn<DWORD>("shellVersion");
        QTest::addColumn<int>("size");
        QTest::newRow("no version known") << DWORD(0) << 88;
        QTest::newRow("old shell") << DWORD(4) << 88;
        QTest::newRow("shell 5") << DWORD(5) << 488;
        QTest::newRow("shell 6") << DWORD(6) << 488;
    }
    void constructionFillsRecordAndSendsNothing()
    {
        QFETCH(DWORD, shellVersion);
        QFETCH(int, size);
        TrayDesktop desktop;
        desktop.area.version = shellVersion;
        // Without csLoading the tray counts as enabled at once, yet it must not contact the area
        // from its constructor.
        TDDTrayIcon tray(nullptr, desktop.platform);

        QVERIFY(desktop.area.requests.isEmpty());
        QVERIFY(tray.Enabled());
        QVERIFY(tray.WindowHandle() != 0);
        QVERIFY(tray.IconData().uID() != 0);
        QVERIFY(tray.Icon().Handle() != 0);
        QVERIFY(tray.Icon().Handle() != desktop.application.Icon().Handle());  // its own copy
        QCOMPARE(TrayDesktop::colourOf(tray.Icon().Handle()), QColor(Qt::gray));
        // Flags are bits: 1 for the callback message, 2 for the icon, 4 for the tip. A tray
        // without a hint therefore sends 3, and one with a hint sends 7.
        QCOMPARE(tray.IconData().bytes(), expectedFor(tray, 3, tray.Icon().Handle()));
        QCOMPARE(tray.IconData().bytes().size(), size);
        // Little-endian on the wire: cbSize first, callback message 9250 = 0x2422 at offset 16.
        const QByteArray bytes = tray.IconData().bytes();
        // 488 is 0x01E8 and 88 is 0x58, low byte first. The explicit length 4 is needed because
        // the literals contain zero bytes, at which a QByteArray built from the bare string would
        // end.
        QCOMPARE(bytes.mid(0, 4), size == 488 ? QByteArray("\xE8\x01\x00\x00", 4) : QByteArray("\x58\x00\x00\x00", 4));
        QCOMPARE(bytes.mid(16, 4), QByteArray("\x22\x24\x00\x00", 4));
    }

    void defaults()
    {
        TrayDesktop desktop;
        TDDTrayIcon tray(nullptr, desktop.platform);
        QCOMPARE(tray.Animate(), false);
        QCOMPARE(tray.Enabled(), true);
        QCOMPARE(tray.HideOnMinimize(), true);
        QCOMPARE(tray.Hint(), QString());
        QCOMPARE(tray.PopupMenu(), nullptr);
        QCOMPARE(tray.Icons(), nullptr);
        QCOMPARE(tray.IconIndex(), 0);
        QCOMPARE(tray.Interval(), 1000);
        QCOMPARE(tray.RestoreOn(), ticLeftDblClick);
        QCOMPARE(tray.PopupMenuOn(), ticRightClickUp);
    }

    // The main window's way: properties set while loading, then Loaded().
    void loadingLikeAForm()
    {
        TrayDesktop desktop;
        QWidget form;
        FakePopupMenu menu;
        auto *tray = new TDDTrayIcon(&form, desktop.platform, csLoading);
        // Read now because Loaded() takes the picture anew, after which this handle can no longer
        // be had from the tray.
        const quint32 builtWith = tray->IconData().hIcon();
        tray->SetHint("Zorvani Quillmoor");
        tray->SetPopupMenu(&menu);
        tray->SetRestoreOn(ticLeftClick);
        tray->SetPopupMenuOn(ticRightClick);
        tray->Loaded();

        QVERIFY(!tray->ComponentState().testFlag(csLoading));
        QVERIFY(tray->Enabled());
        const QList<NotifyRequest> &sent = desktop.area.requests;
        // The first modify comes from SetHint(), the other two messages from Loaded(). The
        // parentheses keep the macro from splitting a list of several items at its commas.
        QCOMPARE(desktop.area.messages(), (QList<DWORD>{NIM_MODIFY, NIM_ADD, NIM_MODIFY}));
        // The tip goes out at once, before the icon exists; the add carries the picture
        // known before Loaded, the last modify the picture Loaded took.
        QCOMPARE(sent[0].record, expectedFor(*tray, 7, builtWith, "Zorvani Quillmoor"));
        QCOMPARE(sent[1].record, expectedFor(*tray, 7, builtWith, "Zorvani Quillmoor"));
        QCOMPARE(sent[2].record, expectedFor(*tray, 7, tray->Icon().Handle(), "Zorvani Quillmoor"));
        QCOMPARE(TrayDesktop::colourOf(sent[2].hIcon()), QColor(Qt::gray));

        // Destroyed with its form, the icon goes.
        desktop.area.requests.clear();
        // Deleted by hand while the desktop is still there to record the removal.
        delete tray;
        QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_DELETE});
    }

    void loadedWhileDisabledAddsNothing()
    {
        TrayDesktop desktop;
        TDDTrayIcon tray(nullptr, desktop.platform, csLoading);
        // While loading, disabling only stores the value. Loaded() then skips the add but still
        // takes the picture, which accounts for the single modify.
        tray.SetEnabled(false);
        QVERIFY(desktop.area.requests.isEmpty());
        tray.Loaded();
        QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_MODIFY});
        QVERIFY(!tray.Enabled());
    }

    void enableAndDisable()
    {
        TrayDesktop desktop;
        TDDTrayIcon tray(nullptr, desktop.platform, csLoading);
        tray.Loaded();
        desktop.area.requests.clear();

        tray.SetEnabled(false);
        QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_DELETE});
        // Setting the value it already has must not send a second delete, so the count stays at 1.
        tray.SetEnabled(false);
        QCOMPARE(desktop.area.requests.size(), 1);

        tray.SetEnabled(true);
        QCOMPARE(desktop.area.messages(), (QList<DWORD>{NIM_DELETE, NIM_ADD}));
        QCOMPARE(desktop.area.requests.last().record, expectedFor(tray, 3, tray.Icon().Handle()));
        tray.SetEnabled(true);
        QCOMPARE(desktop.area.requests.size(), 2);
    }

    void failedAddDisablesUntilEnabledAgain()
    {
        TrayDesktop desktop;
        desktop.area.failAdds = true;
        TDDTrayIcon tray(nullptr, desktop.platform, csLoading);
        // The refused add turns Enabled off, but Loaded() still goes on to its picture update, so
        // a modify follows the failed add.
        tray.Loaded();
        QVERIFY(!tray.Enabled());
        QCOMPARE(desktop.area.messages(), (QList<DWORD>{NIM_ADD, NIM_MODIFY}));

        desktop.area.failAdds = false;
        // Enabling works as a retry only because the failure left Enabled false; had it stayed
        // true, this call would change nothing and send nothing.
        tray.SetEnabled(true);
        QVERIFY(tray.Enabled());
        QCOMPARE(desktop.area.messages().last(), NIM_ADD);
    }

    // Whether the icon can be reached: a window hidden to an icon the area does not show
    // would be out of the user's reach.
    void inNotificationAreaFollowsTheArea()
    {
        TrayDesktop desktop;
        TDDTrayIcon tray(nullptr, desktop.platform, csLoading);
        QVERIFY(!tray.InNotificationArea());  // enabled, but not added yet
        tray.Loaded();
        QVERIFY(tray.InNotificationArea());
        // The tray is not told of this, so its answer can be right only if it asks the area each
        // time instead of remembering its own add.
        desktop.area.shown.clear();  // the tray host went away
        QVERIFY(!tray.InNotificationArea());
        TMessage created{WM_TASKBARCREATED, 0, 0, 0};
        // The taskbar's announcement makes an enabled tray add itself again, without any change to
        // its properties.
        tray.WndProc(created);
        QVERIFY(tray.InNotificationArea());
        tray.SetEnabled(false);
        QVERIFY(!tray.InNotificationArea());

        desktop.area.failAdds = true;
        tray.SetEnabled(true);
        QVERIFY(!tray.InNotificationArea());
    }

    // A component made without loading shows nothing until it is switched off and on.
    void createdDirectlyShowsNoIconUntilReEnabled()
    {
        TrayDesktop desktop;
        TDDTrayIcon tray(nullptr, desktop.platform);
        // Enabled is already true from construction, so this is no change and adds nothing. The
        // switch to false below then sends a delete even though no add ever went out.
        tray.SetEnabled(true);
        QVERIFY(desktop.area.requests.isEmpty());
        tray.SetEnabled(false);
        tray.SetEnabled(true);
        QCOMPARE(desktop.area.messages(), (QList<DWORD>{NIM_DELETE, NIM_ADD}));
    }

    void designStateSendsNothing()
    {
        TrayDesktop desktop;
        Application other;
        {
            // The inner scope destroys the tray before the final checks, so its destructor has to
            // be silent too.
            TDDTrayIcon tray(nullptr, desktop.platform, csDesigning);
            tray.SetHint("tip");
            tray.SetEnabled(false);
            tray.SetEnabled(true);
            tray.Loaded();
            // Outside the design state this broadcast would lead to a new add.
            desktop.messageWindows.Broadcast(WM_TASKBARCREATED);
            QCOMPARE(tray.IconData().tip(), QString("tip"));  // setters still store and copy
            // The tip is stored, but the rest of the record is never filled in: its size field
            // stays 0.
            QCOMPARE(tray.IconData().cbSize(), DWORD(0));
        }
        QVERIFY(desktop.area.requests.isEmpty());
        QVERIFY(!desktop.application.OnMinimize);
        QVERIFY(!desktop.application.OnRestore);
    }

    // The tip is cut to 127 UTF-8 bytes in the long record and 63 in the short one, always between
    // characters. With three-byte characters, 1 + 42 * 3 = 127 just fits, while 2 + 42 * 3 = 128
    // loses its last character and leaves 125 bytes. In the short record 2 + 21 * 3 = 65 falls
    // back to 62, and 61 + 4 = 65 falls back to 61.
    void hintCopiedIntoRecord_data()
    {
        QTest::addColumn<DWORD>("shellVersion");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QByteArray>("tip");
        QTest::addColumn<quint32>("flags");

        const QString ascii200(200, QChar('x'));
        const QString han = QStringLiteral("中");  // three bytes in UTF-8
        QTest::newRow("short text") << DWORD(6) << "Zorvani Quillmoor" << QByteArray("Zorvani Quillmoor") << 7u;
        QTest::newRow("200 bytes, long record") << DWORD(6) << ascii200 << QByteArray(127, 'x') << 7u;
        QTest::newRow("200 bytes, short record") << DWORD(4) << ascii200 << QByteArray(63, 'x') << 7u;
        QTest::newRow("exactly 127 bytes") << DWORD(6) << QString(127, QChar('y')) << QByteArray(127, 'y') << 7u;
        QTest::newRow("multi-byte fits exactly") << DWORD(6) << "a" + han.repeated(42)
                                                 << ("a" + han.repeated(42)).toUtf8() << 7u;
        QTest::newRow("multi-byte not split, long record")
            << DWORD(6) << "ab" + han.repeated(42) << ("ab" + han.repeated(41)).toUtf8() << 7u;
        QTest::newRow("multi-byte not split, short record")
            << DWORD(4) << "ab" + han.repeated(21) << ("ab" + han.repeated(20)).toUtf8() << 7u;
        QTest::newRow("four-byte character not split")
            << DWORD(4) << QString(61, QChar('z')) + QStringLiteral("😀") << QByteArray(61, 'z') << 7u;
        // The explicit length 5 keeps the zero and the "cd" inside the QString. Hint() must return
        // all five characters, while the record's tip stops after two.
        QTest::newRow("embedded zero ends the tip")
            << DWORD(6) << QString::fromUtf8("ab\0cd", 5) << QByteArray("ab") << 7u;
        // This row relies on the long hint set beforehand: from the initial empty hint, an empty
        // one would be no change and send nothing.
        QTest::newRow("empty clears the tip flag") << DWORD(6) << QString() << QByteArray() << 3u;
    }
    void hintCopiedIntoRecord()
    {
        QFETCH(DWORD, shellVersion);
        QFETCH(QString, hint);
        QFETCH(QByteArray, tip);
        QFETCH(quint32, flags);
        TrayDesktop desktop;
        desktop.area.version = shellVersion;
        TDDTrayIcon tray(nullptr, desktop.platform, csLoading);
        tray.Loaded();
        // A longer tip first, so that what is left of it in the field would show.
        tray.SetHint(QString(300, QChar('#')));
        desktop.area.requests.clear();

        tray.SetHint(hint);
        // Only the record's copy is shortened; the property keeps the full text.
        QCOMPARE(tray.Hint(), hint);
        QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_MODIFY});
        QCOMPARE(desktop.area.requests[0].record, expectedFor(tray, flags, tray.Icon().Handle(), tip));
    }

    void sameHintTwiceSendsNothing()
    {
        TrayDesktop desktop;
        TDDTrayIcon tray(nullptr, desktop.platform, csLoading);
        tray.Loaded();
        tray.SetHint("one");
        desktop.area.requests.clear();
        tray.SetHint("one");
        // Joined at run time, so the text is equal without being the same literal: the comparison
        // has to go by value.
        tray.SetHint(QString("on") + "e");
        QVERIFY(desktop.area.requests.isEmpty());
        // An empty and a null string count as the same hint, so these two calls send one modify
        // between them.
        tray.SetHint("");
        tray.SetHint(QString());
        QCOMPARE(desktop.area.messages(), QList<DWORD>{NIM_MODIFY});
    }
};

// Checks where the tray's picture comes from: the image list at IconIndex, or the application's
// gray icon when the list or the index gives none. The three members are rebuilt for each test and
// each data row, and the tray starts in the loading state so that a test chooses when Loaded()
// runs. Results are read from the colour of the icon in the last request sent.
class TrayIconPictureTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TrayDesktop> desktop;
    std::unique_ptr<TImageList> list;
    std::unique_ptr<TDDTrayIcon> tray;

    // Needs at least one request since the last clear, because last() must not be called on an
    // empty list.
    QColor shownColour() const { return TrayDesktop::colourOf(desktop->area.requests.last().hIcon()); }

private slots:
    void init()
    {
        desktop = std::make_unique<TrayDesktop>();
        list = std::make_unique<TImageList>(16, 16);
        list->Add(TrayDesktop::solidImage(Qt::red));
        list->Add(TrayDesktop::solidImage(Qt::green));
        list->Add(TrayDesktop::solidImage(Qt::blue));
        tray = std::make_unique<TDDTrayIcon>(nullptr, desktop->platform, csLoading);
    }
    void cleanup()
    {
        // The tray goes first because it refers to both the list and the desktop's platform.
        // Without this, the assignments in init() would replace the desktop while the old tray was
        // still using it.
        tray.reset();
        list.reset();
        desktop.reset();
    }

    // The list holds three images, so 0 to 2 are inside it, and 3 and -1 are the nearest values
    // outside on either side.
    void iconIndexPicksPicture_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("first") << 0 << QColor(Qt::red);
        QTest::newRow("last") << 2 << QColor(Qt::blue);
        QTest::newRow("past the end: application icon") << 3 << QColor(Qt::gray);
        QTest::newRow("negative: application icon") << -1 << QColor(Qt::gray);
    }
    void iconIndexPicksPicture()
    {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        tray->Loaded();
        // After Loaded() a new list takes effect at once, with index 0, hence red.
        tray->SetIcons(list.get());
        QCOMPARE(desktop->area.messages().last(), NIM_MODIFY);
        QCOMPARE(shownColour(), QColor(Qt::red));
        desktop->area.requests.clear();

        // The first row sets 0 over 0 and still expects a modify: unlike the hint and Enabled, an
        // unchanged index is sent again.
        tray->SetIconIndex(index);
        QCOMPARE(tray->IconIndex(), index);  // kept even outside the list
        QCOMPARE(desktop->area.messages(), QList<DWORD>{NIM_MODIFY});
        QCOMPARE(shownColour(), colour);
        QCOMPARE(desktop->area.requests.last().record, expectedFor(*tray, 3, tray->Icon().Handle()));
    }

    void listSetWhileLoadingIsTakenAtLoaded()
    {
        tray->SetIcons(list.get());
        tray->SetIconIndex(1);  // acts at once, while loading
        QCOMPARE(shownColour(), QColor(Qt::green));
        desktop->area.requests.clear();
        tray->SetIcons(list.get());
        QVERIFY(desktop->area.requests.isEmpty());

        tray->Loaded();
        // The index set during loading survives: Loaded() adds the icon and then takes picture 1
        // from the list.
        QCOMPARE(desktop->area.messages(), (QList<DWORD>{NIM_ADD, NIM_MODIFY}));
        QCOMPARE(shownColour(), QColor(Qt::green));
    }

    void indexOutsideListAtLoadedGivesNoPicture()
    {
        tray->SetIcons(list.get());
        tray->SetIconIndex(5);
        tray->Loaded();
        // Loaded() does not fall back to the application's icon here: index 5 in a list of three
        // leaves the handle 0. The same kind of index set after Loaded() shows gray, as
        // iconIndexPicksPicture() expects.
        QCOMPARE(desktop->area.requests.last().hIcon(), 0u);
        QCOMPARE(tray->IconIndex(), 5);
    }

    void changedListRetakesPicture()
    {
        tray->Loaded();
        tray->SetIcons(list.get());
        desktop->area.requests.clear();
        // The tray itself is not called; it hears of the change from the list and sends the new
        // picture on its own.
        list->Replace(0, TrayDesktop::solidImage(Qt::yellow));
        QCOMPARE(desktop->area.messages(), QList<DWORD>{NIM_MODIFY});
        QCOMPARE(shownColour(), QColor(Qt::yellow));

        // A list no longer set is no longer listened to.
        TImageList other(16, 16);
        other.Add(TrayDesktop::solidImage(Qt::cyan));
        tray->SetIcons(&other);
        QCOMPARE(shownColour(), QColor(Qt::cyan));
        desktop->area.requests.clear();
        list->Replace(0, TrayDesktop::solidImage(Qt::magenta));
        QVERIFY(desktop->area.requests.isEmpty());
        // With no list the application's icon comes back, and the tray is off the local list
        // before that goes out of scope.
        tray->SetIcons(nullptr);
        QCOMPARE(shownColour(), QColor(Qt::gray));
    }

    void destroyedListAndMenuAreLetGo()
    {
        tray->Loaded();
        tray->SetIcons(list.get());
        auto *menu = new FakePopupMenu;
        tray->SetPopupMenu(menu);
        desktop->area.requests.clear();

        // The tray does not own its list, so it has to notice the destruction, drop its pointer
        // and replace the picture in a single modify.
        list.reset();
        QCOMPARE(tray->Icons(), nullptr);
        QCOMPARE(desktop->area.messages(), QList<DWORD>{NIM_MODIFY});
        QCOMPARE(shownColour(), QColor(Qt::gray));

        delete menu;
        QCOMPARE(tray->PopupMenu(), nullptr);
        // The click that would have shown it finds no menu and still raises its event.
        tray->SetRestoreOn(ticNone);
        // Makes the left press the click that opens the menu, with restoring switched off above so
        // that it cannot claim the same click.
        tray->SetPopupMenuOn(ticLeftClick);
        bool raised = false;
        tray->OnLButtonDown = TNotifyEvent(this, [&raised](QObject *) { raised = true; });
        TMessage press{WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN, 0};
        tray->WndProc(press);
        QVERIFY(raised);
    }

    // A list destroyed while its form is still loading the component leaves the picture to
    // Loaded(), which then shows the application's icon.
    void listDestroyedWhileLoading()
    {
        tray->SetIcons(list.get());
        desktop->area.requests.clear();
        // After Loaded() the same destruction sends a modify at once; while loading it only clears
        // the pointer.
        list.reset();
        QCOMPARE(tray->Icons(), nullptr);
        QVERIFY(desktop->area.requests.isEmpty());
        tray->Loaded();
        QCOMPARE(shownColour(), QColor(Qt::gray));
    }
};

// Written out because QTEST_MAIN runs a single test class. The application object must exist
// first, as one test creates a QWidget. Results are joined with OR, so a failure in either class
// gives a nonzero exit status, though the number is not a count: 1 and 2 failures give 3, but 1
// and 1 give 1.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    int status = 0;
    {
        TrayIconShellTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TrayIconPictureTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_tray_icon_shell.moc"
