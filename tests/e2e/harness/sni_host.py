"""A scripted StatusNotifierItem host for tests, run as a process of its own on a desktop's
session bus (sni_host_process.py) and driven from the test through JSON lines.

    host = ScriptedSniHost(desktop).start()          # owns the watcher, registers as host
    item = host.wait_item(pid=program.pid)           # {"key", "service", "path", "pid", ...}
    props = host.properties(item)                    # {"Id", "ToolTip": {"title", ...}, "IconPixmap": [...], ...}
    answer = host.activate(item, 10, 20)             # {"elapsed": s, "value": ...} or {"error": name, ...}
    layout = host.layout(item)                       # {"revision", "root": {"id", "label", "type", "enabled", "children"}}
    host.click_menu_item(item, "退出程序")            # dbusmenu Event(id, "clicked") on the item named so
    host.restart(race=True)                          # a new host that owns the name ~300 ms before its object
    host.stop()                                      # the watcher's name leaves the bus

mode="observer" leaves the watcher to another program (a real panel): the host then only
follows that watcher's registrations and calls items; restart() and the race do not apply.
host=False runs the watcher with no host registered (IsStatusNotifierHostRegistered false).

Every call reports "elapsed": the seconds from the call leaving the host to its answer, so a
test can hold the program to "answers at once". events() holds everything the host saw, with
the host's monotonic time: item-registered, item-unregistered, item-properties (read after
a registration and after every New* signal), item-signal, host-registered, ...
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

from . import util

PROCESS = Path(__file__).resolve().parent / "sni_host_process.py"
RACE_MS = 300


def _python():
    # The host needs the distribution's python3-dbus and python3-gi: the system interpreter,
    # whichever interpreter runs the tests.
    return "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else (shutil.which("python3") or sys.executable)


class SniHostError(RuntimeError):
    pass


class ScriptedSniHost:
    def __init__(self, desktop, mode="watcher", host=True):
        self.desktop = desktop
        self.mode = mode
        self.host = host
        self._proc = None
        self._reader = None
        self._next_id = 0
        self._replies = {}
        self._events = []
        self._lock = threading.Condition()
        self._log = None
        self.runs = 0

    # -- life cycle --------------------------------------------------------------------------

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self, race=False, timeout=10, wait=True, drop_first=0, refuse_first=0):
        """Starts the host and returns once it is ready (its watcher exported and, unless
        host=False, itself registered as host). race=True owns the watcher's name RACE_MS
        before exporting the object, so a registration in between is answered with an error.
        drop_first=N drops each of the first N items it takes moments later (see
        drop_registrations), refuse_first=N refuses the first N registrations.
        wait=False returns at once: wait_event() tells "name-acquired", "exported", "ready"."""
        if self.running():
            return self
        util.register(self)
        argv = [_python(), "-u", str(PROCESS), "--mode", self.mode]
        if not self.host:
            argv.append("--no-host")
        if race:
            argv += ["--race-ms", str(RACE_MS)]
        argv += ["--drop-first", str(drop_first), "--refuse-first", str(refuse_first)]
        self.runs += 1
        self._log = open(os.path.join(self.desktop.workdir, "sni-host-%d.log" % self.runs), "wb")
        self._proc = util.spawn(argv, env=self.desktop.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=self._log)
        self._reader = threading.Thread(target=self._read, args=(self._proc,), daemon=True)
        self._reader.start()
        if wait:
            self.wait_ready(timeout)
        return self

    def wait_ready(self, timeout=10):
        run = self.runs
        self.wait_event(lambda e: e["event"] == "ready" and e.get("run") == run, timeout, "the SNI host to be ready")

    def stop(self, sig=signal.SIGTERM):
        """Ends the host (sig=signal.SIGKILL as a crash would) and waits until the watcher's
        name has left the bus."""
        proc, self._proc = self._proc, None
        if proc is not None:
            try:
                proc.stdin.close()
            except OSError:
                pass
            if sig != signal.SIGTERM:
                util.stop_session(proc, grace=2.0, sig=sig)
            else:
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
                util.stop_session(proc, grace=2.0)
        if self._reader is not None:
            self._reader.join(5)
            self._reader = None
        if proc is not None:
            proc.stdout.close()
        if self._log is not None:
            self._log.close()
            self._log = None
        util.unregister(self)

    def restart(self, race=False, sig=signal.SIGTERM):
        self.stop(sig)
        return self.start(race=race)

    def running(self):
        return self._proc is not None and self._proc.poll() is None

    @property
    def pid(self):
        return self._proc.pid if self.running() else None

    # -- the channel -------------------------------------------------------------------------

    def _read(self, proc):
        run = self.runs
        for line in proc.stdout:
            try:
                record = json.loads(line)
            except ValueError:
                continue
            with self._lock:
                if "event" in record:
                    record["run"] = run
                    self._events.append(record)
                else:
                    self._replies[record.get("id")] = record
                self._lock.notify_all()
        with self._lock:
            self._lock.notify_all()

    def request(self, cmd, timeout=15, **args):
        """Sends one command and returns its result; a failed command raises SniHostError."""
        if not self.running():
            raise SniHostError("the SNI host is not running")
        with self._lock:
            self._next_id += 1
            cid = self._next_id
        self._proc.stdin.write((json.dumps(dict(args, id=cid, cmd=cmd), ensure_ascii=False) + "\n").encode())
        self._proc.stdin.flush()
        deadline = time.monotonic() + timeout
        with self._lock:
            while cid not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or not self.running():
                    raise SniHostError("no answer to %s within %.1f s" % (cmd, timeout))
                self._lock.wait(min(left, 0.5))
            reply = self._replies.pop(cid)
        if not reply["ok"]:
            raise SniHostError("%s: %s" % (cmd, reply["error"]))
        return reply["result"]

    def events(self, kind=None, since=None, item=None):
        """What the host saw, oldest first; since: a host time (an event's "time")."""
        with self._lock:
            return [e for e in self._events
                    if (kind is None or e["event"] == kind) and (since is None or e["time"] >= since)
                    and (item is None or e.get("item") == _key(item))]

    def wait_event(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for e in self._events:
                    if predicate(e):
                        return e
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("timed out after %.1f s waiting for %s" % (timeout, what))
                self._lock.wait(min(left, 0.5))

    def now(self):
        """The host's clock (events' "time"): both are time.monotonic() on this machine."""
        return time.monotonic()

    # -- the watcher -------------------------------------------------------------------------

    def items(self, pid=None):
        return [i for i in self.request("items") if pid is None or i["pid"] == pid]

    def wait_item(self, pid=None, timeout=5):
        """Waits for an item (of process pid) to be registered; returns it."""
        return util.wait_until(lambda: (self.items(pid) or [None])[-1], timeout,
                               "an SNI item of pid %s to register" % pid)

    def wait_no_item(self, pid, timeout=10):
        util.wait_until(lambda: not self.items(pid), timeout, "the SNI item of pid %s to go" % pid)

    def watcher_state(self):
        """{"items": [keys], "hosts": {service: owner}, "host_registered": bool}"""
        return self.request("watcher_state")

    def set_host_registered(self, registered):
        """Unregisters the host (False: the watcher stays, IsStatusNotifierHostRegistered
        false) or registers it again."""
        return self.request("set_host_registered", registered=registered)

    def refuse_registrations(self, count):
        """Answers the next count registrations with an error, as a host that will not take items."""
        return self.request("refuse_registrations", count=count)

    def drop_registrations(self, count, after_ms=100):
        """Drops each of the next count items after_ms after taking it, announcing it gone, as
        a host that fails to read an item does."""
        return self.request("drop_registrations", count=count, after_ms=after_ms)

    def drop_item(self, item):
        """Forgets a registered item and announces it gone."""
        return self.request("drop_item", item=_key(item))

    def announce_unregistered(self, item):
        """Announces an item gone without forgetting it: a late or repeated word of a drop."""
        return self.request("announce_unregistered", item=_key(item))

    def announce_host(self):
        """Announces the host again, as one that starts anew within the same watcher."""
        return self.request("announce_host")

    # -- an item -----------------------------------------------------------------------------

    def properties(self, item):
        """The item's properties read now (ToolTip as {"icon_name", "icon_pixmap", "title",
        "description"}, icons as [{"width", "height", "sha1", "opaque"}])."""
        return self.request("properties", item=_key(item))

    def known_properties(self, item):
        """The item's properties as read when it registered, or read now; None while they
        cannot be read yet (the item has no icon yet)."""
        props = item.get("properties") or {}
        if props:
            return props
        try:
            return self.properties(item)
        except Exception:  # noqa: BLE001 - not readable yet
            return None

    def call(self, item, method, *args, timeout=15):
        return self.request("call", timeout=timeout, item=_key(item), method=method, args=list(args))

    def activate(self, item, x=0, y=0, timeout=15):
        return self.call(item, "Activate", x, y, timeout=timeout)

    def context_menu(self, item, x=0, y=0, timeout=15):
        return self.call(item, "ContextMenu", x, y, timeout=timeout)

    def secondary_activate(self, item, x=0, y=0, timeout=15):
        return self.call(item, "SecondaryActivate", x, y, timeout=timeout)

    # -- the item's menu (dbusmenu) ----------------------------------------------------------

    def layout(self, item, parent=0):
        """GetLayout of the item's exported menu: the call's answer with "value" the tree
        {"revision", "root": {"id", "label", "type", "enabled", "visible", "children"}}."""
        answer = self.request("layout", item=_key(item), parent=parent)
        if "error" in answer:
            raise SniHostError("GetLayout: %s %s" % (answer["error"], answer.get("message", "")))
        return answer["value"]

    def menu_entries(self, item):
        """The menu's top level as [(label, type, enabled)], separators as ("", "separator", ...)."""
        return [(c["label"], c["type"], c["enabled"]) for c in self.layout(item)["root"]["children"]
                if c["visible"]]

    def menu_id(self, item, label):
        for child in self.layout(item)["root"]["children"]:
            if child["label"] == label:
                return child["id"]
        raise SniHostError("no menu item %r in %s" % (label, self.menu_entries(item)))

    def about_to_show(self, item, menu_id=0):
        return self.request("about_to_show", item=_key(item), menu_id=menu_id)

    def menu_event(self, item, menu_id, event):
        """dbusmenu Event(menu_id, event): "clicked", "opened", "closed", "hovered"."""
        return self.request("menu_event", item=_key(item), menu_id=menu_id, event=event)

    def click_menu_item(self, item, label):
        return self.menu_event(item, self.menu_id(item, label), "clicked")


def _key(item):
    return item["key"] if isinstance(item, dict) else item
