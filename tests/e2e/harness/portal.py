"""The demo portal (tests/fixtures/demo_portal.py) run as a test's proxy, and its log."""

import importlib.util
import json
import os
import sys
import time
import urllib.request
from urllib.parse import parse_qsl, urlsplit

from . import util

DEMO_PORTAL = util.FIXTURES_DIR / "demo_portal.py"


def _load_fixture():
    found = importlib.util.spec_from_file_location("demo_portal", DEMO_PORTAL)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


fixture = _load_fixture()


def banner_colour(page):
    """(r, g, b) of the banner the portal draws at the top of `page`."""
    value = int(fixture.PAGE_COLOURS.get(page, fixture.TEST_PAGE_COLOUR).lstrip("#"), 16)
    return value >> 16, (value >> 8) & 0xFF, value & 0xFF


def query_of(record):
    """The query fields of a logged request as a dict (first value of each name)."""
    return dict(parse_qsl(urlsplit(record["path"]).query, keep_blank_values=True))


class DemoPortal(util.HelperProcess):
    """Starts the demo portal on a free port:

        with DemoPortal() as portal:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--proxy-server=" + portal.proxy_url
            ...
            portal.wait_for("http://www.zorvani.com/?PG=HOME")
    """

    name = "the demo portal"
    stop_grace = 3.0

    def __init__(self, main_host=None, forum_host=None):
        super().__init__()
        self.main_host = main_host or os.environ.get("QUILLMOOR_MAIN_HOST") or "www.zorvani.com"
        self.forum_host = forum_host or os.environ.get("QUILLMOOR_FORUM_HOST") or "bbs.zorvani.com"
        self.port = None
        self.log_path = None
        self._mark = 0

    def _start(self):
        self.workdir = util.make_workdir("quillmoor-portal-")
        self.log_path = os.path.join(self.workdir, "requests.jsonl")
        self.output_path = os.path.join(self.workdir, "server.log")
        port_file = os.path.join(self.workdir, "port")
        open(self.log_path, "w").close()
        with open(self.output_path, "wb") as out:
            self._proc = util.spawn([sys.executable, DEMO_PORTAL, "--port", "0", "--port-file", port_file,
                                     "--log", self.log_path, "--main-host", self.main_host,
                                     "--forum-host", self.forum_host], stdout=out, stderr=out)

        def port():
            try:
                with open(port_file) as f:
                    return int(f.read())
            except (OSError, ValueError):
                return None

        self.port = self.wait_ready(port, 15, "listening")

    # -- addresses ----------------------------------------------------------------------

    @property
    def proxy_url(self):
        return "http://127.0.0.1:%d" % self.port

    def main_url(self, path="/?PG=HOME"):
        return "http://%s%s" % (self.main_host, path)

    def forum_url(self, path="/"):
        return "http://%s%s" % (self.forum_host, path)

    def opener(self, cookie_jar=None):
        """A urllib opener that goes through the portal as its proxy, as the engine does."""
        handlers = [urllib.request.ProxyHandler({"http": self.proxy_url})]
        if cookie_jar is not None:
            handlers.append(urllib.request.HTTPCookieProcessor(cookie_jar))
        return urllib.request.build_opener(*handlers)

    # -- the log ------------------------------------------------------------------------

    def requests(self, include_control=False):
        """Every request logged since the last clear(), oldest first."""
        with open(self.log_path, "rb") as f:
            f.seek(self._mark)
            data = f.read()
        records = []
        # The server may be half-way through a line; only whole lines count.
        for line in data.split(b"\n")[:-1]:
            if line.strip():
                record = json.loads(line)
                if include_control or not record.get("control"):
                    records.append(record)
        return records

    def urls(self):
        return [r["url"] for r in self.requests()]

    def clear(self):
        """Forgets the requests logged so far (for requests(), urls() and wait_for())."""
        with open(self.log_path, "rb") as f:
            data = f.read()
        self._mark = data.rfind(b"\n") + 1

    def find(self, match, since=None):
        """The logged requests that match: a URL substring or a predicate on the record."""
        test = (lambda r: match in r["url"]) if isinstance(match, str) else match
        return [r for r in self.requests() if (since is None or r["time"] >= since) and test(r)]

    def wait_for(self, match, timeout=20, since=None):
        """Waits for a request that matches (see find()) and returns the first one."""
        def found():
            hits = self.find(match, since)
            return hits[0] if hits else None
        result = util.poll(found, timeout)
        if result is None:
            seen = [r["url"] for r in self.requests()][-15:]
            raise TimeoutError("no request matching %r within %.1f s; last requests: %s" % (match, timeout, seen))
        return result

    def wait_loaded(self, page, timeout=30, since=None):
        """Waits until a page of the portal reports that it finished loading."""
        return self.wait_for(lambda r: urlsplit(r["path"]).path == "/__loaded" and query_of(r).get("page") == page,
                             timeout, since)

    def layout(self, page, element_id, timeout=20, since=None):
        """Where an element of a test page sits in the viewport now: dict x, y, w, h (CSS
        pixels), from the page's latest report (it reports again whenever the view resizes)."""
        def reported(r):
            return (urlsplit(r["path"]).path == "/__layout"
                    and query_of(r).get("page") == page and query_of(r).get("id") == element_id)
        self.wait_for(reported, timeout, since)
        q = query_of(self.find(reported, since)[-1])
        return {k: int(q[k]) for k in ("x", "y", "w", "h")}

    def reports(self, kind, since=None):
        """Query fields of the reports a page sent to /__<kind> (key, input, answer, mark, click)."""
        path = "/__" + kind
        return [query_of(r) for r in self.find(lambda r: urlsplit(r["path"]).path == path, since)]

    # -- steering -----------------------------------------------------------------------

    def _control(self, action, payload=None):
        request = urllib.request.Request(
            "%s/__control/%s" % (self.proxy_url, action), data=json.dumps(payload or {}).encode(),
            headers={"Content-Type": "application/json"}, method="POST")
        # Straight to the server: no proxy from the environment in between.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=10) as answer:
            answer.read()

    def route(self, path, to, host=None):
        """Serves main-host page `to` (e.g. "/test/keys") at `path` of `host` (the main host by
        default), so the program finds a test page where it expects a destination."""
        self._control("route", {"host": host or self.main_host, "path": path, "to": to})

    def clear_routes(self):
        self._control("clear-routes")

    def logout_all(self):
        self._control("logout-all")

    def release_held(self):
        """The held attachments (/test/attachment?held=1) answer now, and from now on."""
        self._control("release-held")

    @staticmethod
    def now():
        """A time stamp comparable with the log's, for since= arguments."""
        return time.time()
