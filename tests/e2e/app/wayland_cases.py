"""The program's life in a Wayland session, written once for both kinds of the Wayland test
desktop (harness/wayland.py): weston with Xwayland and the scripted StatusNotifierItem host.

Where the window is and which window is in front are weston's word (its scene graph), not
X's: Xwayland knows only its own windows."""


from harness import util
from harness.wayland import WaylandDesktop
from tray_cases import EXIT, TIP, VISIT
from webviews import start_again

SIZE = (974, 562)
# weston's window manager puts an X window that asks for a place of its own where it asks,
# but counts the frame's shadow (32 pixels on each side) once more when it comes back: the
# window comes back at most that far up and left of where it was (README, "Wayland sessions").
WESTON_SHADOW = 32


class WaylandLifeCases:
    """One program on a Wayland desktop, taken through its states in order. A class sets
    `seat` (see WaylandDesktop) and mixes in ProgramTestCase."""

    tray = "sni"
    seat = False

    @classmethod
    def make_desktop(cls):
        return WaylandDesktop(tray=cls.tray, seat=cls.seat)

    def on_screen(self):
        return util.wait_until(lambda: self.desktop.screen_rect(self.window.id), 10, "the window on the screen")

    def icon(self):
        return self.desktop.tray.wait_icon(self.program.pid, timeout=20, name=TIP)

    def test_1_start_runs_through_xwayland_in_a_centred_window_at_its_size(self):
        home = self.portal.find("http://%s/?PG=HOME" % self.portal.main_host)
        self.assertTrue(home, self.portal.urls())
        # An X window of the program's: it took Xwayland, as nobody chose another platform.
        self.assertEqual(self.window.pid, self.program.pid)
        self.assertEqual((self.window.width, self.window.height), SIZE)
        x, y, width, height = self.on_screen()
        self.assertEqual((width, height), SIZE)
        # Centred on the screen: within a frame's border across, a title bar's height down.
        self.assertLessEqual(abs(x + width / 2 - self.desktop.width / 2), 12, (x, y))
        self.assertLessEqual(abs(y + height / 2 - self.desktop.height / 2), 40, (x, y))
        self.program.wait_page_shown("home")

    def test_2_close_hides_to_the_icon(self):
        self.icon()
        self.desktop.close_window(self.window.id)
        util.wait_until(lambda: not self.desktop.is_viewable(self.window.id), 10, "the window to hide")
        # weston lets a closed window fade out before its view goes.
        util.wait_until(lambda: not self.desktop.find_view("Quillmoor"), 10, "weston's view of the window to go")
        self.program.settled()
        self.assertTrue(self.program.alive())
        self.assertEqual(self.icon().name, TIP)

    def test_3_activate_restores_it_in_front_of_another_window(self):
        if self.desktop.is_viewable(self.window.id):
            self.desktop.close_window(self.window.id)
            util.wait_until(lambda: not self.desktop.find_view("Quillmoor"), 10, "the window to hide")
        before = self.started_on_screen
        other = util.spawn(["xmessage", "-geometry", "700x500+250+150", "in front"], env=self.desktop.env())
        try:
            util.wait_until(lambda: self.desktop.views() and self.desktop.views()[0].title == "xmessage", 10,
                            "another window in front")
            since = self.portal.now()
            self.desktop.tray.press(self.icon())
            util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 10, "Activate to restore the window")
            util.wait_until(lambda: self.desktop.views()[0].title == "Quillmoor", 10,
                            "the window in front (%s)" % self.desktop.views())
            if self.seat:
                util.wait_until(lambda: self.desktop.active_window() == self.window.id, 10, "the window to take the focus")
            x, y, width, height = self.on_screen()
            self.assertEqual((width, height), SIZE)
            self.assertTrue(0 <= before[0] - x <= WESTON_SHADOW and 0 <= before[1] - y <= WESTON_SHADOW,
                            "at %s, was at %s" % ((x, y), before[:2]))
            self.program.wait_page_shown("home")
            # Without a seat nothing can be pressed in the page: the program's own answer is
            # the probe there, so a reload it started would have been asked for by then.
            if self.seat:
                self.program.probe_page()
            else:
                self.program.settled()
            self.assertEqual([r["url"] for r in self.portal.find(lambda r: not r["path"].startswith("/__"), since)], [])
        finally:
            util.stop_session(other, grace=2.0)

    def test_4_a_second_start_brings_it_back_in_front_of_another_window(self):
        if self.desktop.is_viewable(self.window.id):
            self.desktop.close_window(self.window.id)
            util.wait_until(lambda: not self.desktop.find_view("Quillmoor"), 10, "the window to hide")
        other = util.spawn(["xmessage", "-geometry", "700x500+250+150", "in front"], env=self.desktop.env())
        try:
            util.wait_until(lambda: self.desktop.views() and self.desktop.views()[0].title == "xmessage", 10,
                            "another window in front")
            # As a Wayland launcher starts a program: with an activation token.
            again = start_again(self.program, env={"XDG_ACTIVATION_TOKEN": "quillmoor-test-token"})
            self.addCleanup(again.stop)
            self.assertEqual(again.wait_exit(60), 0, again.stderr_text()[-2000:])
            util.wait_until(lambda: self.desktop.is_viewable(self.window.id), 10, "the window back")
            util.wait_until(lambda: self.desktop.views()[0].title == "Quillmoor", 10,
                            "the window in front (%s)" % self.desktop.views())
            if self.seat:
                util.wait_until(lambda: self.desktop.active_window() == self.window.id, 10, "the window to take the focus")
            self.assertEqual(len([v for v in self.desktop.views() if v.title == "Quillmoor"]), 1)
        finally:
            util.stop_session(other, grace=2.0)

    def test_5_visit_from_the_host_menu_opens_the_browser_and_leaves_the_window(self):
        opened_before = len(self.program.browser_opened())
        self.desktop.tray.pick(self.icon(), VISIT)
        util.wait_until(lambda: len(self.program.browser_opened()) > opened_before, 10, "the system browser")
        self.assertEqual(self.program.browser_opened()[-1]["args"], ["http://%s/?PG=HOME" % self.portal.main_host])
        self.assertTrue(self.desktop.is_viewable(self.window.id))

    def test_7_exit_from_the_host_menu_while_hidden_ends_with_code_0(self):
        self.desktop.close_window(self.window.id)
        util.wait_until(lambda: not self.desktop.is_viewable(self.window.id), 10, "the window to hide")
        self.desktop.tray.pick(self.icon(), EXIT)
        self.assertEqual(self.program.wait_exit(30), 0)
        self.desktop.tray.wait_no_icon(self.program.pid)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.started_on_screen = util.wait_until(lambda: cls.desktop.screen_rect(cls.window.id), 10,
                                                    "the window on the screen")
        except BaseException:
            cls.tearDownClass()
            raise
