#!/usr/bin/env python3
"""The Debian package: what it holds and declares, and that it installs and runs.

    tst_debian_package.py PackageBuild     builds it with cpack and checks it
    tst_debian_package.py PackageInstall   installs it with apt, starts it, removes it
    tst_debian_package.py PackageCleanInstall
        opt-in (QUILLMOOR_PACKAGE_CLEAN_INSTALL=1): installs it into a fresh minimal Debian
        made with debootstrap and starts it there; needs root, debootstrap and the Debian
        mirror (QUILLMOOR_DEBIAN_MIRROR, default http://deb.debian.org/debian), and takes a
        few minutes, most of it downloading

Settings come from the environment (CTest sets them): QUILLMOOR_CPACK_CONFIG (the build
tree's CPackConfig.cmake), QUILLMOOR_PACKAGE_DIR (where the package is made), and
QUILLMOOR_VERSION; QUILLMOOR_PACKAGE_ARCH names the architecture of a cross-built package
(scripts/package.sh). Exit code 77 means every test was skipped.
"""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ICON_SIZES = (16, 32, 48, 64, 128)
PROGRAM = "/usr/bin/quillmoor"
DESKTOP_ENTRY = "/usr/share/applications/quillmoor.desktop"
METAINFO = "/usr/share/metainfo/com.zorvani.quillmoor.metainfo.xml"


def icon_path(size):
    return "/usr/share/icons/hicolor/%dx%d/apps/quillmoor.png" % (size, size)


def package_dir():
    return os.environ["QUILLMOOR_PACKAGE_DIR"]


def built_package():
    found = glob.glob(os.path.join(package_dir(), "quillmoor_*.deb"))
    if len(found) != 1:
        raise AssertionError("expected one quillmoor_*.deb in %s, found %s" % (package_dir(), found))
    return found[0]


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kwargs).stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line
                continue
            if group == "[Desktop Entry]":
                key, _, value = line.partition("=")
                keys[key] = value
    return keys


class PackageBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps"):
            if not shutil.which(tool):
                raise unittest.SkipTest("%s is not installed (packages cmake, dpkg, dpkg-dev)" % tool)
        for tool, package in (("desktop-file-validate", "desktop-file-utils"), ("lintian", "lintian")):
            if not shutil.which(tool):
                raise AssertionError("%s is missing: install %s (scripts/packages.txt)" % (tool, package))
        shutil.rmtree(package_dir(), ignore_errors=True)
        os.makedirs(package_dir())
        result = subprocess.run(["cpack", "--config", os.environ["QUILLMOOR_CPACK_CONFIG"], "-G", "DEB",
                                 "-B", package_dir()], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n%s\n%s" % (result.stdout, result.stderr))
        cls.deb = built_package()
        cls.tree = tempfile.mkdtemp(prefix="quillmoor-deb-")
        run(["dpkg-deb", "-x", cls.deb, cls.tree])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(getattr(cls, "tree", ""), ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).strip()

    def test_file_name_and_control_fields(self):
        # A cross build's package is for the architecture it was built for.
        arch = os.environ.get("QUILLMOOR_PACKAGE_ARCH") or run(["dpkg", "--print-architecture"]).strip()
        version = os.environ["QUILLMOOR_VERSION"]
        self.assertEqual(os.path.basename(self.deb), "quillmoor_%s-1_%s.deb" % (version, arch))
        self.assertEqual(self.field("Package"), "quillmoor")
        self.assertEqual(self.field("Version"), version + "-1")
        self.assertEqual(self.field("Architecture"), arch)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        summary, _, long_text = self.field("Description").partition("\n")
        self.assertIn("Zorvani", summary)
        self.assertGreater(len(long_text.split()), 20, "the description has no paragraph under its summary")

    def test_depends_on_libraries_engine_helper_and_cjk_font(self):
        depends = {re.split(r"[\s(]", d.strip())[0] for d in self.field("Depends").split(",")}
        # Named by hand: not linked, but the program cannot do without them.
        self.assertIn("libqt6webenginecore6-bin", depends)
        self.assertIn("fonts-wqy-zenhei", depends)
        self.assertIn("libcups2", depends)
        # Found from the binary: proof that the library dependencies were worked out.
        for library in ("libc6", "libqt6widgets6", "libqt6webenginewidgets6"):
            self.assertIn(library, depends)

    def test_recommends_what_a_chinese_desktop_needs(self):
        recommends = {re.split(r"[\s(]", d.strip())[0] for d in self.field("Recommends").split(",")}
        # Qt's own texts in the desktop's language, and fcitx5's Qt 6 front end.
        self.assertLessEqual({"qt6-translations-l10n", "fcitx5-frontend-qt6"}, recommends)

    def test_contents(self):
        listing = run(["dpkg-deb", "-c", self.deb])
        entries = {}
        for line in listing.splitlines():
            fields = line.split()
            entries[fields[-1].lstrip(".")] = fields[0]
        self.assertEqual(entries.get(PROGRAM), "-rwxr-xr-x")
        self.assertEqual(entries.get(DESKTOP_ENTRY), "-rw-r--r--")
        self.assertEqual(entries.get(METAINFO), "-rw-r--r--")
        self.assertEqual(entries.get("/usr/share/man/man1/quillmoor.1.gz"), "-rw-r--r--")
        for size in ICON_SIZES:
            self.assertEqual(entries.get(icon_path(size)), "-rw-r--r--", icon_path(size))
            self.assertEqual(png_size(self.tree + icon_path(size)), (size, size))
        with open(self.tree + PROGRAM, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")
        # Files only where a Debian system keeps them.
        stray = [p for p in entries if p.rstrip("/") and not p.startswith("/usr/")]
        self.assertEqual(stray, [])

    def test_desktop_entry(self):
        entry = desktop_entry(self.tree + DESKTOP_ENTRY)
        expected = {"Type": "Application", "Name": "Quillmoor", "Exec": "quillmoor", "Icon": "quillmoor",
                    "Terminal": "false", "StartupWMClass": "quillmoor"}
        for key, value in expected.items():
            self.assertEqual(entry.get(key), value, key)
        self.assertRegex(entry.get("Name[zh_CN]", ""), r"[\u4e00-\u9fff]")
        self.assertTrue(entry.get("Comment"))
        self.assertIn("Network", entry.get("Categories", "").split(";"))
        result = subprocess.run(["desktop-file-validate", self.tree + DESKTOP_ENTRY], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_appstream_metainfo(self):
        # appstreamcli validates the file in the unit tests (appstream_metainfo_valid); here:
        # does it fit what the package holds?
        component = ElementTree.parse(self.tree + METAINFO).getroot()
        # The file is found by its id.
        self.assertEqual(os.path.basename(METAINFO), component.findtext("id") + ".metainfo.xml")
        # Software centres start the program through the desktop entry it names.
        launchable = component.find("launchable[@type='desktop-id']")
        self.assertIsNotNone(launchable)
        self.assertEqual("/usr/share/applications/" + launchable.text, DESKTOP_ENTRY)
        self.assertEqual(component.findtext("provides/binary"), os.path.basename(PROGRAM))
        # Both languages of the program, as in the desktop entry.
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        for tag in ("name", "summary", "description/p"):
            languages = {e.get(lang) for e in component.findall(tag)}
            self.assertEqual(languages, {None, "zh_CN"}, tag)
        # The newest release is the version being packaged: a new version needs its entry.
        releases = component.findall("releases/release")
        self.assertTrue(releases)
        self.assertEqual(releases[0].get("version"), os.environ["QUILLMOOR_VERSION"])

    def test_copyright_and_changelog(self):
        doc = "/usr/share/doc/quillmoor/"
        with open(self.tree + doc + "copyright", encoding="utf-8") as f:
            self.assertRegex(f.read(), r"(?m)^Copyright: ")
        with gzip.open(self.tree + doc + "changelog.Debian.gz", "rt", encoding="utf-8") as f:
            changelog = f.read()
        # The newest entry is the version being packaged.
        self.assertRegex(changelog.splitlines()[0], r"^quillmoor \(%s\) " % re.escape(self.field("Version")))

    def test_lintian_finds_no_errors(self):
        # Warnings and infos are printed for a reader of the log; only errors fail.
        result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True, timeout=240)
        print("lintian:\n" + result.stdout + result.stderr, file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")


class PackageInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing a package needs root")
        if not shutil.which("apt-get"):
            raise unittest.SkipTest("apt-get is not available")
        status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", "quillmoor"], capture_output=True, text=True)
        if status.returncode == 0 and "not-installed" not in status.stdout:
            raise unittest.SkipTest("quillmoor is installed on this system already; it is left alone")
        cls.deb = built_package()
        cls.env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")

    def apt(self, *args):
        result = subprocess.run(["apt-get", "-y", "-q", "--no-install-recommends", *args], env=self.env,
                                capture_output=True, text=True, timeout=240)
        self.assertEqual(result.returncode, 0, "apt-get %s:\n%s\n%s" % (" ".join(args), result.stdout, result.stderr))

    def test_installs_starts_and_removes(self):
        self.apt("install", os.path.abspath(self.deb))
        try:
            status = run(["dpkg-query", "-W", "-f", "${Status}", "quillmoor"])
            self.assertEqual(status, "install ok installed")
            for path in (PROGRAM, DESKTOP_ENTRY) + tuple(icon_path(s) for s in ICON_SIZES):
                self.assertTrue(os.path.isfile(path), path)
            self.assertTrue(os.access(PROGRAM, os.X_OK))
            self.check_installed_program_runs()
        finally:
            self.apt("purge", "quillmoor")
        for path in (PROGRAM, DESKTOP_ENTRY, icon_path(48)):
            self.assertFalse(os.path.exists(path), path + " is left after the removal")

    def check_installed_program_runs(self):
        from harness import DemoPortal, Quillmoor, ScriptedDesktop

        with ScriptedDesktop() as desktop, DemoPortal() as portal:
            with Quillmoor(desktop, portal, binary=PROGRAM) as program:
                window = program.wait_main_window()
                # The class the desktop entry's StartupWMClass names.
                self.assertEqual(window.wm_class.lower(), "quillmoor.quillmoor")
                # The window carries the application icon at each of its sizes.
                icon = desktop.run(["xprop", "-id", str(window.id), "_NET_WM_ICON"])
                for size in ICON_SIZES:
                    self.assertIn("Icon (%d x %d)" % (size, size), icon)


def os_codename():
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    raise unittest.SkipTest("/etc/os-release names no release")


class PackageCleanInstall(unittest.TestCase):
    """Only a system that has nothing but a minimal Debian shows whether the package's
    Depends bring in everything the program needs."""

    @classmethod
    def setUpClass(cls):
        if os.environ.get("QUILLMOOR_PACKAGE_CLEAN_INSTALL") != "1":
            raise unittest.SkipTest("opt-in: set QUILLMOOR_PACKAGE_CLEAN_INSTALL=1")
        if os.geteuid() != 0:
            raise unittest.SkipTest("debootstrap, chroot and mount need root")
        if not shutil.which("debootstrap"):
            raise unittest.SkipTest("debootstrap is not installed")
        cls.deb = built_package()

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quillmoor-clean-")
        self.mounts = []

    def tearDown(self):
        for target in reversed(self.mounts):
            if subprocess.run(["umount", target]).returncode != 0:
                subprocess.run(["umount", "-l", target])
        # Never delete through a mount that is still there: one of them is the host's X sockets.
        still = [t for t in self.mounts if os.path.ismount(t)]
        if still:
            raise AssertionError("left mounted, %s not removed: %s" % (self.root, still))
        shutil.rmtree(self.root, ignore_errors=True)

    def mount(self, args, target):
        os.makedirs(target, exist_ok=True)
        subprocess.run(["mount", *args, target], check=True)
        self.mounts.append(target)

    def chroot(self, *argv, timeout=900):
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive", "LANG": "C.UTF-8"}
        result = subprocess.run(["chroot", self.root, *argv], env=env, capture_output=True, text=True, timeout=timeout)
        self.assertEqual(result.returncode, 0, "%s:\n%s\n%s" % (" ".join(argv), result.stdout[-3000:], result.stderr[-3000:]))
        return result.stdout

    def test_installs_on_a_minimal_system_and_starts(self):
        from harness import ScriptedDesktop, util

        mirror = os.environ.get("QUILLMOOR_DEBIAN_MIRROR", "http://deb.debian.org/debian")
        result = subprocess.run(["debootstrap", "--variant=minbase", os_codename(), self.root, mirror],
                                capture_output=True, text=True, timeout=1200)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        shutil.copy("/etc/resolv.conf", os.path.join(self.root, "etc", "resolv.conf"))
        shutil.copy(self.deb, os.path.join(self.root, "tmp"))
        self.chroot("apt-get", "-q", "update")
        self.chroot("apt-get", "-y", "-q", "--no-install-recommends", "install", "/tmp/" + os.path.basename(self.deb))
        self.assertEqual(self.chroot("ldd", PROGRAM).count("not found"), 0)

        # The engine needs /proc and shared memory; the window reaches the host's display.
        self.mount(["-t", "proc", "proc"], os.path.join(self.root, "proc"))
        self.mount(["-t", "tmpfs", "shm"], os.path.join(self.root, "dev", "shm"))
        self.mount(["--bind", "/tmp/.X11-unix"], os.path.join(self.root, "tmp", ".X11-unix"))
        os.makedirs(os.path.join(self.root, "tmp", "home"), mode=0o700, exist_ok=True)
        with ScriptedDesktop() as desktop:
            env = {"PATH": "/usr/bin:/bin", "DISPLAY": desktop.display, "HOME": "/tmp/home",
                   "XDG_RUNTIME_DIR": "/tmp/home", "LANG": "C.UTF-8", "QTWEBENGINE_DISABLE_SANDBOX": "1",
                   # Nothing to fetch: a closed port answers every request.
                   "QTWEBENGINE_CHROMIUM_FLAGS": "--proxy-server=http://127.0.0.1:9"}
            proc = util.spawn([shutil.which("chroot"), self.root, PROGRAM], env=env)
            try:
                window = desktop.find_window(title="Quillmoor", wm_class="quillmoor", timeout=60)
                self.assertTrue(desktop.is_viewable(window.id))
            finally:
                util.stop_session(proc, grace=15)


def main():
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    # A class skipped as a whole counts as one skip and no test run.
    if result.skipped and result.testsRun <= len(result.skipped):
        sys.exit(77)


if __name__ == "__main__":
    main()
