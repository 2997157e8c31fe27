"""A test case class whose tests share one running program."""

import unittest

from .desktop import ScriptedDesktop
from .portal import DemoPortal
from .program import Quillmoor


class ProgramTestCase(unittest.TestCase):
    """Starts a desktop (with a tray host), the demo portal and the program once for the
    class, and waits for the main window and its first page:

        class MyTest(ProgramTestCase):
            routes = {"/qg/": "/test/keys"}   # test pages put at destinations
            first_page = "home"               # the page the program opens on
            tray = "sni"                      # the tray host: "tint2" (True), "xfce4", "sni", None
            program_env = {"NAME": "value"}   # added to the program's environment

    Tests reach them as self.desktop, self.portal, self.program and self.window."""

    tray = True
    routes = {}
    program_env = {}
    first_page = "home"

    @classmethod
    def make_desktop(cls):
        """The desktop the class runs on; a class for another desktop replaces this."""
        return ScriptedDesktop(tray=cls.tray)

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.make_desktop().start()
        cls.portal = cls.program = None
        try:
            cls.portal = DemoPortal().start()
            for path, page in cls.routes.items():
                cls.portal.route(path, page)
            cls.program = Quillmoor(cls.desktop, cls.portal, env=cls.program_env).start()
            cls.window = cls.program.wait_main_window()
            cls.portal.wait_loaded(cls.first_page, timeout=60)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for part in (cls.program, cls.portal, cls.desktop):
            if part is not None:
                part.stop()
