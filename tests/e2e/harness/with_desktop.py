#!/usr/bin/env python3
"""Runs one command on a fresh scripted desktop and returns its exit code.

    python3 with_desktop.py [--tray] [--locale zh_CN.UTF-8] -- command args...

The command gets DISPLAY of a private Xvfb with openbox (and tint2 with a system tray when
--tray is given), and:
  QUILLMOOR_TINT2RC       the tint2 configuration, so a test can start a tray host of its
                          own later: tint2 -c "$QUILLMOOR_TINT2RC"
  QUILLMOOR_XDG_OPEN_LOG  where the xdg-open stand-in (first on PATH) records what it is
                          asked to open, so no test ever starts a real browser
Everything the command leaves running in its session is stopped with the desktop.
"""

import argparse
import os
import sys
from pathlib import Path

if __package__ in (None, ""):
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from harness import util  # noqa: E402
from harness.desktop import ScriptedDesktop  # noqa: E402
from harness.locales import locale_environment  # noqa: E402
from harness.program import XDG_OPEN_DIR  # noqa: E402


def main(argv=None):
    parser = argparse.ArgumentParser(description="Run a command on a scripted desktop.")
    parser.add_argument("--tray", action="store_true", help="start tint2 with a system tray")
    parser.add_argument("--size", default="1280x800",
                        help="the screen's size in pixels, e.g. 2560x1600 for a window at 200 %%")
    parser.add_argument("--locale", help="the desktop's language, e.g. zh_CN.UTF-8 (compiled if missing)")
    parser.add_argument("command", nargs=argparse.REMAINDER, help="-- command args...")
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    util.guard_signals()
    width, height = (int(n) for n in args.size.split("x"))
    with ScriptedDesktop(tray=args.tray, width=width, height=height) as desktop:
        env = desktop.env()
        env["QUILLMOOR_TINT2RC"] = desktop.tint2rc
        env.setdefault("QUILLMOOR_XDG_OPEN_LOG", os.path.join(desktop.workdir, "xdg-open.jsonl"))
        env["PATH"] = str(XDG_OPEN_DIR) + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        if args.locale:
            env.update(locale_environment(args.locale))
        for name in ("BROWSER", "DEFAULT_BROWSER"):
            env.pop(name, None)
        if os.geteuid() == 0:
            # The engine refuses to start as root with its sandbox on.
            env.setdefault("QTWEBENGINE_DISABLE_SANDBOX", "1")
        child = util.spawn(command, env=env, stdin=None, stdout=None, stderr=None)
        try:
            code = child.wait()
            code = code if code >= 0 else 128 - code
        except KeyboardInterrupt:
            code = 130
        except SystemExit as stop:
            code = stop.code if isinstance(stop.code, int) else 1
        finally:
            # Before the desktop goes: the command and whatever it left running.
            util.stop_session(child, grace=3.0)
    return code

if __name__ == "__main__":
    sys.exit(main())
