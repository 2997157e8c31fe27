#!/usr/bin/env python3
"""scripts/package.sh without building: the plan it prints for each architecture, the arm64
chroot's recipe against the build packages of scripts/packages.txt, and the arguments it
refuses before doing anything. The real arm64 build and check take far longer than a test
run may (scripts/package.sh --arch arm64 --check); this keeps the road from breaking unseen."""

import os
import re
import subprocess
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
SCRIPT = ROOT / "scripts" / "package.sh"


def package_sh(*args):
    # A cache folder of its own: the dry run must not even look at the real one.
    env = dict(os.environ, QUILLMOOR_ARM64_BUILD_DIR="/nonexistent/build-arm64")
    return subprocess.run(["bash", str(SCRIPT), *args], capture_output=True, text=True, timeout=60, env=env,
                          stdin=subprocess.DEVNULL)


def build_packages():
    """The packages under "# build" in scripts/packages.txt, up to the next section."""
    names, in_build = [], False
    for line in (ROOT / "scripts" / "packages.txt").read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line.startswith("#"):
            if line == "# build":
                in_build = True
            elif re.match(r"#\s*\w+$", line) and in_build:
                in_build = False
            continue
        if in_build and line:
            names.append(line)
    return names


class Plan(unittest.TestCase):
    def plan(self, *args):
        result = package_sh("--dry-run", *args)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def test_arm64_plan_keeps_the_host_dpkg_and_builds_in_chroots(self):
        plan = self.plan("--arch", "arm64", "--cache", "/var/cache/quillmoor-test")
        self.assertRegex(plan, r"debootstrap --arch=amd64 --variant=minbase bookworm")
        self.assertRegex(plan, r"debootstrap --arch=arm64 --variant=minbase bookworm")
        self.assertIn("dpkg --add-architecture arm64 inside the chroot only", plan)
        self.assertIn("/var/cache/quillmoor-test/cross-bookworm-amd64", plan)
        toolchain = re.search(r"-DCMAKE_TOOLCHAIN_FILE=(\S+)", plan).group(1)
        self.assertTrue((ROOT / toolchain).is_file(), toolchain)
        self.assertIn("DEB_HOST_ARCH=arm64", plan)
        # Without --check: nothing is installed into the arm64 system.
        self.assertNotIn("apt install", plan)

    def test_arm64_check_installs_the_package_with_apt_and_runs_the_program_and_unit_tests(self):
        plan = self.plan("--arch", "arm64", "--check", "--mirror", "http://mirror.example:3142/debian")
        self.assertIn("apt install ./quillmoor_*_arm64.deb (dependencies from http://mirror.example:3142/debian)", plan)
        self.assertIn("tst_emulated_package.py", plan)
        self.assertIn("unit tests built for arm64", plan)
        self.assertTrue((ROOT / "tests/e2e/resources/tst_emulated_package.py").is_file())

    def test_amd64_plan_is_the_native_package_target(self):
        plan = self.plan("--arch", "amd64")
        self.assertIn("--target package", plan)
        self.assertNotIn("debootstrap", plan)
        self.assertNotIn(":arm64", plan)
        self.assertNotIn("qemu", plan)

    def test_cmake_definitions_reach_the_configure_step(self):
        plan = self.plan("--arch=arm64", "--", "-DMainSiteHost=portal.example.com")
        self.assertRegex(plan, r"cmake -DCMAKE_TOOLCHAIN_FILE=\S+ .*-DMainSiteHost=portal\.example\.com")

    def test_every_build_package_has_its_arm64_counterpart_in_the_cross_chroot(self):
        # A library added to scripts/packages.txt for the native build is needed by the arm64
        # build too: the arm64 -dev package, or for Qt's tools the amd64 one.
        plan = self.plan("--arch", "arm64")
        native = set(re.search(r"apt-get install (crossbuild-essential-arm64 .*)", plan).group(1).split())
        foreign = {name[:-len(":arm64")] for name in re.search(r"apt-get install (\S+:arm64.*)", plan).group(1).split()}
        compilers = {"g++", "gcc"}  # crossbuild-essential-arm64
        missing = []
        for name in build_packages():
            if name in compilers:
                self.assertIn("crossbuild-essential-arm64", native)
            elif name.endswith("-dev") and name not in foreign and name not in native:
                missing.append(name + ":arm64")
            elif not name.endswith("-dev") and name not in native:
                missing.append(name)
        self.assertEqual(missing, [], "packages.txt's build packages missing from the arm64 recipe")


class Refused(unittest.TestCase):
    CASES = [
        ((), "--arch is required"),
        (("--arch",), "--arch needs a value"),
        (("--arch", "i386"), "unsupported architecture 'i386'"),
        (("--arch", "loongarch64"), "Debian 12 builds no loongarch64"),
        (("--arch", "arm64", "--bogus"), "unknown argument: --bogus"),
        (("--arch", "arm64", "--mirror", "http://deb.example/debian;rm -rf /"), "not a plain http(s) mirror URL"),
        (("--arch", "arm64", "--mirror", "file:///srv/debian"), "not a plain http(s) mirror URL"),
        (("--arch", "arm64", "--cache", "relative/dir"), "must be an absolute path"),
        (("--arch", "arm64", "--cache", "/var/cache/../../tmp"), "must be an absolute path"),
        (("--arch", "arm64", "--cache", str(ROOT / "chroots")), "outside the repository"),
        (("--arch", "arm64", "--", "-G", "Ninja"), "only -DNAME=VALUE"),
        (("--arch", "arm64", "--", "-DX=1", "$(touch /tmp/x)"), "only -DNAME=VALUE"),
    ]

    def test_bad_arguments_are_refused_before_anything_is_done(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                result = package_sh(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn("usage:", result.stderr)
                self.assertEqual(result.stdout, "", "a refused run printed a plan")


if __name__ == "__main__":
    unittest.main(verbosity=2)
