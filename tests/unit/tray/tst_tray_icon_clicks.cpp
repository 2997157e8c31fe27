// Mouse actions on the icon: which click restores, which opens the menu, which events follow.

#include "tests/support/TrayEventLog.h"
#include "tests/support/TrayFakes.h"
#include "tray/DDTray.h"

#include <QPointer>
#include <QtTest>

#include <memory>

class TrayIconClicksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TrayDesktop> desktop;
    std::unique_ptr<QWidget> form;
    QPointer<TDDTrayIcon> tray;
    std::unique_ptr<FakePopupMenu> menu;
    QStringList log;

    void logEvent(TNotifyEvent TDDTrayIcon::*event, const QString &name)
    {
        tray->*event = TNotifyEvent(this, [this, name](QObject *sender) {
            QCOMPARE(sender, tray.data());
            log.append(name);
        });
    }
    LRESULT callback(LPARAM mouseMessage, WPARAM id = 0xBEEF)
    {
        return desktop->messageWindows.Send(tray->WindowHandle(), WM_TRAYNOTIFY, id, mouseMessage);
    }

private slots:
    void init()
    {
        log.clear();
        desktop = std::make_unique<TrayDesktop>();
        desktop->platform.log = &log;
        form = std::make_unique<QWidget>();
        menu = std::make_unique<FakePopupMenu>();
        menu->log = &log;
        tray = new TDDTrayIcon(form.get(), desktop->platform, csLoading);
        tray->SetPopupMenu(menu.get());
        tray->Loaded();
        LogTrayClickEvents(*tray, log, this);
        logEvent(&TDDTrayIcon::OnBalloonHintHide, "BalloonHintHide");
        logEvent(&TDDTrayIcon::OnBalloonHintClose, "BalloonHintClose");
        logEvent(&TDDTrayIcon::OnBalloonHintClick, "BalloonHintClick");
    }
    void cleanup()
    {
        form.reset();  // takes the tray with it
        menu.reset();
        desktop.reset();
    }

    void routing_data()
    {
        QTest::addColumn<int>("restoreOn");
        QTest::addColumn<int>("popupOn");
        QTest::addColumn<bool>("withMenu");
        QTest::addColumn<int>("message");
        QTest::addColumn<QStringList>("expected");

        const QStringList menuShown{"foreground", "popup", "popup closed"};
        auto row = [](const char *name, int restoreOn, int popupOn, int message, const QStringList &expected,
                      bool withMenu = true) {
            QTest::newRow(name) << restoreOn << popupOn << withMenu << message << expected;
        };
        // The component's own defaults: restore on a left double click, menu on right release.
        const int dbl = ticLeftDblClick, rup = ticRightClickUp;
        row("defaults, left press", dbl, rup, WM_LBUTTONDOWN, {"LButtonDown"});
        row("defaults, left release", dbl, rup, WM_LBUTTONUP, {"LButtonUp"});
        row("defaults, left double click", dbl, rup, WM_LBUTTONDBLCLK, {"restore", "LButtonDblClick"});
        row("defaults, right press", dbl, rup, WM_RBUTTONDOWN, {"RButtonDown"});
        row("defaults, right release", dbl, rup, WM_RBUTTONUP, menuShown + QStringList{"RButtonUp"});
        row("defaults, right double click", dbl, rup, WM_RBUTTONDBLCLK, {"RButtonDblClick"});
        // The main window's settings: restore on a left press, menu on a right press.
        const int lc = ticLeftClick, rc = ticRightClick;
        row("system, left press", lc, rc, WM_LBUTTONDOWN, {"restore", "LButtonDown"});
        row("system, left double click", lc, rc, WM_LBUTTONDBLCLK, {"LButtonDblClick"});
        row("system, right press", lc, rc, WM_RBUTTONDOWN, menuShown + QStringList{"RButtonDown"});
        row("system, right release", lc, rc, WM_RBUTTONUP, {"RButtonUp"});
        // The remaining kinds.
        row("left release kind", ticLeftClickUp, ticRightDblClick, WM_LBUTTONUP, {"restore", "LButtonUp"});
        row("right double click kind", ticLeftClickUp, ticRightDblClick, WM_RBUTTONDBLCLK,
            menuShown + QStringList{"RButtonDblClick"});
        row("right press restores", ticRightClick, ticNone, WM_RBUTTONDOWN, {"restore", "RButtonDown"});
        row("right release restores", ticRightClickUp, ticNone, WM_RBUTTONUP, {"restore", "RButtonUp"});
        row("right double click restores", ticRightDblClick, ticNone, WM_RBUTTONDBLCLK,
            {"restore", "RButtonDblClick"});
        row("left press shows menu", ticNone, lc, WM_LBUTTONDOWN, menuShown + QStringList{"LButtonDown"});
        row("left release shows menu", ticNone, ticLeftClickUp, WM_LBUTTONUP, menuShown + QStringList{"LButtonUp"});
        row("left double click shows menu", ticNone, dbl, WM_LBUTTONDBLCLK,
            menuShown + QStringList{"LButtonDblClick"});
        // Nothing named.
        row("none, left press", ticNone, ticNone, WM_LBUTTONDOWN, {"LButtonDown"});
        row("none, left double click", ticNone, ticNone, WM_LBUTTONDBLCLK, {"LButtonDblClick"});
        row("none, right release", ticNone, ticNone, WM_RBUTTONUP, {"RButtonUp"});
        // Both on one kind: restore, then the menu, and the event only once it has closed.
        row("both on left press", lc, lc, WM_LBUTTONDOWN, QStringList{"restore"} + menuShown + QStringList{"LButtonDown"});
        row("both on right release", rup, rup, WM_RBUTTONUP, QStringList{"restore"} + menuShown + QStringList{"RButtonUp"});
        row("both on left press, no menu", lc, lc, WM_LBUTTONDOWN, {"restore", "LButtonDown"}, false);
        row("no menu", lc, rc, WM_RBUTTONDOWN, {"RButtonDown"}, false);
        // Notifications that are not clicks.
        row("balloon hidden", lc, rc, NIN_BALLOONHIDE, {"BalloonHintHide"});
        row("balloon timed out", lc, rc, NIN_BALLOONTIMEOUT, {"BalloonHintClose"});
        row("balloon clicked", lc, rc, NIN_BALLOONUSERCLICK, {"BalloonHintClick"});
        row("balloon shown", lc, rc, NIN_BALLOONSHOW, {});
        row("mouse move", lc, rc, WM_MOUSEMOVE, {});
        row("middle button", lc, rc, WM_MBUTTONDOWN, {});
    }
    void routing()
    {
        QFETCH(int, restoreOn);
        QFETCH(int, popupOn);
        QFETCH(bool, withMenu);
        QFETCH(int, message);
        QFETCH(QStringList, expected);
        tray->SetRestoreOn(static_cast<TDDTrayIconClicks>(restoreOn));
        tray->SetPopupMenuOn(static_cast<TDDTrayIconClicks>(popupOn));
        if (!withMenu)
            tray->SetPopupMenu(nullptr);

        QCOMPARE(callback(message), LRESULT(0));
        QCOMPARE(log, expected);
    }

    // A double click reaches the icon as press, release, double click, release.
    void doubleClickPassesThroughPressAndRelease()
    {
        tray->SetRestoreOn(ticLeftClick);
        for (int message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
            callback(message);
        QCOMPARE(log, (QStringList{"restore", "LButtonDown", "LButtonUp", "LButtonDblClick", "LButtonUp"}));
    }

    void menuShownAtCursor_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("foreground");
        QTest::newRow("top-level form") << "form" << true;
        QTest::newRow("widget inside a form") << "child" << false;
        QTest::newRow("plain object") << "object" << false;
        QTest::newRow("no owner") << "none" << false;
    }
    void menuShownAtCursor()
    {
        QFETCH(QString, owner);
        QFETCH(bool, foreground);
        QWidget topLevel;
        auto *child = new QWidget(&topLevel);
        QObject object;
        QObject *ownerObject = owner == "form" ? &topLevel : owner == "child" ? child : owner == "object" ? &object : nullptr;
        TDDTrayIcon icon(ownerObject, desktop->platform);
        icon.SetPopupMenu(menu.get());
        desktop->platform.cursor = QPoint(640, 470);

        icon.ShowPopup();
        QCOMPARE(menu->shownAt, QList<QPoint>{QPoint(640, 470)});
        QCOMPARE(desktop->platform.foreground,
                 foreground ? QList<QWidget *>{&topLevel} : QList<QWidget *>{});
    }

    // A restore asked for from inside the menu's own event loop does nothing, not even its
    // event; the click's button event is still raised. Once the menu has closed, restores work.
    void restoreWhileMenuOpenDoesNothing()
    {
        tray->SetRestoreOn(ticLeftClick);
        tray->SetPopupMenuOn(ticRightClick);
        menu->whileOpen = [this] {
            log.append("inside");
            callback(WM_LBUTTONDOWN);
            desktop->application.Minimize();
            desktop->application.Restore();  // the application's own restore notification
        };
        callback(WM_RBUTTONDOWN);
        QCOMPARE(log, (QStringList{"foreground", "popup", "inside", "LButtonDown", "popup closed", "RButtonDown"}));

        log.clear();
        callback(WM_LBUTTONDOWN);
        QCOMPARE(log, (QStringList{"restore", "LButtonDown"}));
    }

    // A tray host that draws the icon's menu itself holds restores off while it shows it, as
    // the component's own menu does.
    void restoreWhileHostShowsTheMenuDoesNothing()
    {
        tray->SetRestoreOn(ticLeftClick);
        desktop->area.hostShowsMenu = true;
        QVERIFY(tray->MenuOpen());
        callback(WM_LBUTTONDOWN);
        QCOMPARE(log, (QStringList{"LButtonDown"}));

        desktop->area.hostShowsMenu = false;
        log.clear();
        callback(WM_LBUTTONDOWN);
        QCOMPARE(log, (QStringList{"restore", "LButtonDown"}));
    }

    // The area learns which menu is the icon's, and forgets it with the menu or the component.
    void areaKnowsTheIconsMenu()
    {
        const auto key = qMakePair(tray->WindowHandle(), tray->IconData().uID());
        QCOMPARE(desktop->area.menus.value(key), static_cast<QMenu *>(menu.get()));
        tray->SetPopupMenu(nullptr);
        QVERIFY(!desktop->area.menus.contains(key));

        auto other = std::make_unique<TPopupMenu>();
        tray->SetPopupMenu(other.get());
        QCOMPARE(desktop->area.menus.value(key), static_cast<QMenu *>(other.get()));
        other.reset();
        QVERIFY(!desktop->area.menus.contains(key));

        tray->SetPopupMenu(menu.get());
        delete tray.data();
        QVERIFY(!desktop->area.menus.contains(key));
    }

    // A host that draws the menu does so on its own secondary press, which the component then
    // never hears of: the menu goes to the host only when PopupMenuOn names a right-button
    // kind, and with any other kind the host's presses reach the component as clicks.
    void hostGetsTheMenuOnlyForRightButtonKinds_data()
    {
        QTest::addColumn<int>("popupOn");
        QTest::addColumn<bool>("exported");
        QTest::newRow("ticNone") << int(ticNone) << false;
        QTest::newRow("ticLeftClick") << int(ticLeftClick) << false;
        QTest::newRow("ticLeftDblClick") << int(ticLeftDblClick) << false;
        QTest::newRow("ticLeftClickUp") << int(ticLeftClickUp) << false;
        QTest::newRow("ticRightClick") << int(ticRightClick) << true;
        QTest::newRow("ticRightDblClick") << int(ticRightDblClick) << true;
        QTest::newRow("ticRightClickUp") << int(ticRightClickUp) << true;
    }
    void hostGetsTheMenuOnlyForRightButtonKinds()
    {
        QFETCH(int, popupOn);
        QFETCH(bool, exported);
        const auto key = qMakePair(tray->WindowHandle(), tray->IconData().uID());
        tray->SetPopupMenuOn(ticNone);
        QVERIFY(!desktop->area.menus.contains(key));
        tray->SetPopupMenuOn(static_cast<TDDTrayIconClicks>(popupOn));
        QCOMPARE(desktop->area.menus.value(key), exported ? static_cast<QMenu *>(menu.get()) : nullptr);
        // A menu given while the kind stands follows the same rule.
        auto other = std::make_unique<TPopupMenu>();
        tray->SetPopupMenu(other.get());
        QCOMPARE(desktop->area.menus.value(key), exported ? static_cast<QMenu *>(other.get()) : nullptr);
        tray->SetPopupMenu(menu.get());
    }

    void failingMenuLeavesRestoresWorking()
    {
        tray->SetRestoreOn(ticLeftClick);
        menu->throwOnPopup = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tray->ShowPopup());
        log.clear();
        callback(WM_LBUTTONDOWN);
        QCOMPARE(log, (QStringList{"restore", "LButtonDown"}));
    }

    // Handlers may end the component's life in the middle of a click.
    void componentDestroyedDuringClick_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("by the restore event") << "restore";
        QTest::newRow("from inside the menu") << "menu";
    }
    void componentDestroyedDuringClick()
    {
        QFETCH(QString, where);
        tray->SetRestoreOn(ticLeftClick);
        tray->SetPopupMenuOn(ticLeftClick);
        const HWND window = tray->WindowHandle();
        if (where == "restore")
            tray->OnRestoreApp = TNotifyEvent(this, [this](QObject *) { delete tray.data(); });
        else
            menu->whileOpen = [this] { delete tray.data(); };

        desktop->messageWindows.Send(window, WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
        QVERIFY(tray.isNull());
        QVERIFY(!log.contains("LButtonDown"));
        QCOMPARE(menu->shownAt.size(), where == "menu" ? 1 : 0);
        QVERIFY(!desktop->messageWindows.IsWindow(window));
        QVERIFY(!desktop->application.OnRestore);
    }
};

QTEST_MAIN(TrayIconClicksTest)
#include "tst_tray_icon_clicks.moc"
