"""The tray cases every tray host runs, written once: a test class per host is made from
them and ProgramTestCase, with `tray` naming the host (see harness/tray_hosts.py):

    class TrayLifeOnSni(TrayLifeCases, SniItemCases, ProgramTestCase):
        tray = "sni"

The tests of a class share one program and run in the order of their names."""

from harness import util
from webviews import hide_to_tray, our_tray_icons, press_button, restore_from_tray, wait_our_tray_icon

TIP = "Zorvani Quillmoor"
VISIT, EXIT = "访问Zorvani", "退出程序"
SHOW_WINDOW = "显示主窗口"


class TrayLifeCases:
    """One program on a desktop with a tray host, taken through its states in order."""

    def geometry(self):
        return self.desktop.window_geometry(self.window.id)

    def icon(self):
        return wait_our_tray_icon(self.desktop, self.program.pid)

    def test_1_icon_shows_with_its_tip_and_only_once(self):
        icon = util.wait_until(lambda: [i for i in our_tray_icons(self.desktop, self.program.pid) if i.name == TIP],
                               20, "the icon with its tip %r (%s)" % (TIP, our_tray_icons(self.desktop, self.program.pid)))
        self.assertEqual(len(icon), 1)
        self.assertEqual(len(our_tray_icons(self.desktop, self.program.pid)), 1)

    def test_2_close_hides_to_the_icon_and_a_left_press_restores_as_it_was(self):
        since = self.portal.now()
        press_button(self.desktop, self.window, "供应信息")
        self.portal.wait_loaded("gy", timeout=20, since=since)
        self.program.wait_page_shown("gy")
        before = self.geometry()

        hide_to_tray(self.program, self.window.id)
        self.assertFalse(self.desktop.taskbar_has("Quillmoor"))
        self.assertTrue(our_tray_icons(self.desktop, self.program.pid))
        self.program.settled()
        self.assertTrue(self.program.alive())

        since = self.portal.now()
        restore_from_tray(self.program, self.window.id)
        self.assertTrue(self.desktop.taskbar_has("Quillmoor"))
        util.wait_until(lambda: self.geometry() == before, 5, "the window at %s (is %s)" % (before, self.geometry()))
        self.program.wait_page_shown("gy")
        self.program.probe_page()
        self.assertEqual([r["url"] for r in self.portal.find(lambda r: not r["path"].startswith("/__"), since)], [])

    def test_4_minimise_button_takes_the_same_road(self):
        self.desktop.minimize_window(self.window.id)
        util.wait_until(lambda: not self.desktop.taskbar_has("Quillmoor"), 10, "the taskbar entry to go")
        restore_from_tray(self.program, self.window.id)

    def test_5_visit_from_the_menu_leaves_the_window_as_it_was(self):
        opened_before = len(self.program.browser_opened())
        self.desktop.tray.pick(self.icon(), VISIT)
        util.wait_until(lambda: len(self.program.browser_opened()) > opened_before, 10, "the system browser")
        self.assertEqual(self.program.browser_opened()[-1]["args"], ["http://%s/?PG=HOME" % self.portal.main_host])
        self.assertTrue(self.desktop.is_viewable(self.window.id))

        hide_to_tray(self.program, self.window.id)
        self.desktop.tray.pick(self.icon(), VISIT)
        util.wait_until(lambda: len(self.program.browser_opened()) > opened_before + 1, 10, "the system browser")
        self.program.settled()
        self.assertFalse(self.desktop.is_viewable(self.window.id), "visiting the portal showed the window")

    def test_7_exit_from_the_menu_while_hidden_ends_with_code_0(self):
        if self.desktop.is_viewable(self.window.id):
            hide_to_tray(self.program, self.window.id)
        self.desktop.tray.pick(self.icon(), EXIT)
        self.assertEqual(self.program.wait_exit(30), 0)
        util.wait_until(lambda: not our_tray_icons(self.desktop, self.program.pid), 10, "the icon to go")


class SniItemCases:
    """What a host that speaks StatusNotifierItem reads from the item, through the scripted
    host's channel (on xfce4-panel: an observer beside the panel's own watcher)."""

    def sni(self):
        return self.desktop.tray.host

    def item(self):
        return self.sni().wait_item(self.program.pid, timeout=20)

    def test_1a_item_registers_by_itself_at_the_start(self):
        # With no call of the host's: the program registers on its own. How soon after the
        # start is a figure of bench/tray_figures.py.
        self.sni().wait_event(lambda e: e["event"] == "item-registered" and e["pid"] == self.program.pid,
                              60, "the item's registration")

    def test_1b_item_properties(self):
        props = self.sni().properties(self.item())
        self.assertEqual(props["Id"], "quillmoor")
        self.assertEqual(props["Title"], TIP)
        self.assertEqual(props["ToolTip"]["title"], TIP)
        self.assertEqual((props["Status"], props["Category"], props["ItemIsMenu"]),
                         ("Active", "ApplicationStatus", False))
        self.assertTrue(props["Menu"].startswith("/") and props["Menu"] != "/NO_DBUSMENU", props["Menu"])
        sizes = [(p["width"], p["height"]) for p in props["IconPixmap"]]
        self.assertTrue(sizes, "no IconPixmap")
        for pixmap in props["IconPixmap"]:
            self.assertTrue(16 <= pixmap["width"] <= 64 and pixmap["width"] == pixmap["height"], sizes)
            self.assertEqual(pixmap["size"], pixmap["width"] * pixmap["height"] * 4)
            self.assertGreater(pixmap["opaque"], pixmap["width"] * pixmap["height"] // 4, "a blank picture")

    def test_1c_menu_layout_lists_the_way_back_then_visit_and_exit(self):
        self.assertEqual(self.sni().menu_entries(self.item()),
                         [(SHOW_WINDOW, "standard", True), ("", "separator", True), (VISIT, "standard", True),
                          ("", "separator", True), (EXIT, "standard", True)])

    def test_5b_show_window_from_the_hosts_menu_restores_in_front(self):
        if self.desktop.is_viewable(self.window.id):
            hide_to_tray(self.program, self.window.id)
        self.desktop.tray.pick(wait_our_tray_icon(self.desktop, self.program.pid), SHOW_WINDOW)
        util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 10, "%s to restore the window" % SHOW_WINDOW)
        util.wait_until(lambda: self.desktop.active_window() == self.window.id, 10, "the window to take the focus")
        # The panel lists the window once it has read the window's new state, after the focus.
        util.wait_until(lambda: self.desktop.taskbar_has("Quillmoor"), 10, "the taskbar entry to come back")
