"""A private CUPS daemon with one PDF printer (cups-pdf), for printing tests:

    with PrintServer() as printers:
        env["CUPS_SERVER"] = printers.server      # the program prints there
        ...
        pdf = printers.wait_printed(since)       # the path of the PDF the printer made

Everything it uses lives in its own work directory: cupsd's configuration, spool, cache and
logs, cups-pdf's configuration and output folder. cupsd listens on a port of its own on
127.0.0.1 and nowhere else. The cups-pdf backend reads its configuration from the fixed
/etc/cups: cupsd runs in a mount namespace of its own in which the work directory's
configuration folder stands at /etc/cups, so the machine's own is neither read nor written.
cups-pdf needs root (it runs as root and hands the file to the job's owner), and so does the
mount namespace: as another user the printer cannot be made, and PrintServer.available()
says why.
"""

import os
import re
import shutil
import socket
import subprocess
import time

from . import util

PRINTER = "QuillmoorPDF"
CUPS_PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
_TOOLS = ("cupsd", "lpadmin", "lpstat", "pdftotext", "pdfinfo", "unshare")


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrintServer(util.HelperProcess):
    name = "the test CUPS daemon"
    stop_grace = 5.0

    @staticmethod
    def available():
        """None when the printer can be made here, else why not."""
        if os.geteuid() != 0:
            return "the PDF printer (cups-pdf) needs root"
        missing = [tool for tool in _TOOLS if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool)]
        if missing or not os.path.exists("/usr/lib/cups/backend/cups-pdf"):
            return "missing: %s (scripts/install-deps.sh)" % ", ".join(missing or ["cups-pdf"])
        if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            return "no mount namespace may be made here (a container without CAP_SYS_ADMIN)"
        return None

    def __init__(self):
        super().__init__()
        self.port = None
        self.out_dir = None

    @property
    def server(self):
        """The value of CUPS_SERVER that points a program at this daemon."""
        return "127.0.0.1:%d" % self.port

    def env(self):
        return {"CUPS_SERVER": self.server}

    def _write(self, name, text):
        with open(os.path.join(self.etc, name), "w") as f:
            f.write(text)

    def _start(self):
        why = self.available()
        if why:
            raise RuntimeError("no test printer: " + why)
        self.workdir = util.make_workdir("quillmoor-cups-")
        # cupsd hands jobs to its filters as the lp user: they must reach the spool.
        os.chmod(self.workdir, 0o755)
        w = self.workdir
        self.etc = os.path.join(w, "etc")
        self.out_dir = os.path.join(w, "out")
        for sub in ("etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log", "out", "cups-pdf-spool"):
            os.makedirs(os.path.join(w, sub), exist_ok=True)
        os.chmod(self.out_dir, 0o777)
        self.port = _free_port()
        self._write("cupsd.conf", """
Listen 127.0.0.1:%(port)d
LogLevel info
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
DefaultEncryption Never
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""" % {"port": self.port})
        self._write("cups-files.conf", """
ServerRoot %(w)s/etc
RequestRoot %(w)s/spool
TempDir %(w)s/spool/tmp
CacheDir %(w)s/cache
StateDir %(w)s/state
ErrorLog %(w)s/log/error_log
AccessLog %(w)s/log/access_log
PageLog %(w)s/log/page_log
ServerBin /usr/lib/cups
Printcap %(w)s/printcap
DataDir /usr/share/cups
FileDevice No
User lp
Group lp
SystemGroup root
""" % {"w": w})
        self._write("cups-pdf.conf", """
Out %(w)s/out
AnonDirName %(w)s/out
Spool %(w)s/cups-pdf-spool
Log %(w)s/log
Grp root
UserUMask 0000
AnonUMask 0000
""" % {"w": w})
        self.output_path = os.path.join(w, "log", "cupsd.out")
        with open(self.output_path, "wb") as out:
            self._proc = util.spawn(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 'mount --bind "$1" /etc/cups && exec cupsd -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"',
                 "cupsd", self.etc], stdout=out, stderr=out)
        self.wait_ready(self._listening, 30, "listening on %d" % self.port)
        # CUPS turns a PDF into PostScript for cups-pdf; with its default converters the PDF
        # cups-pdf makes of that has lost which glyph is which character (the engine's fonts are
        # CID TrueType), and its text would not read back. pdftocairo keeps it.
        self._tool(["lpadmin", "-p", PRINTER, "-E", "-v", "cups-pdf:/", "-P", CUPS_PDF_PPD,
                    "-o", "pdftops-renderer-default=pdftocairo"])
        self._tool(["lpadmin", "-d", PRINTER])
        self.wait_ready(lambda: "enabled" in self._tool(["lpstat", "-p", PRINTER]).decode(), 20,
                        "the printer enabled")

    def _listening(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def _tool(self, argv):
        env = dict(os.environ, CUPS_SERVER=self.server)
        return subprocess.run(argv, env=env, check=True, capture_output=True, timeout=60).stdout

    def log_tail(self):
        text = super().log_tail()
        try:
            with open(os.path.join(self.workdir, "log", "error_log"), "rb") as f:
                text += f.read()[-3000:].decode("utf-8", "replace")
        except (OSError, TypeError):
            pass
        return text

    # -- what was printed ------------------------------------------------------------------

    def printed(self):
        """The PDFs the printer has finished, oldest first."""
        try:
            names = os.listdir(self.out_dir)
        except OSError:
            return []
        paths = [os.path.join(self.out_dir, n) for n in names if n.endswith(".pdf")]
        return sorted(paths, key=os.path.getmtime)

    def wait_printed(self, count=1, timeout=90):
        """Waits until `count` PDFs have come out and the queue is empty; returns them."""
        def done():
            pdfs = self.printed()
            if len(pdfs) < count or self.pending_jobs():
                return None
            return pdfs
        return util.wait_until(done, timeout, "%d printed PDF(s) from the test printer%s"
                               % (count, "\n" + self.log_tail()))

    def pending_jobs(self):
        return self._tool(["lpstat", "-o", PRINTER]).decode().strip()

    def clear(self):
        for path in self.printed():
            os.unlink(path)


# -- reading a PDF -----------------------------------------------------------------------

POINTS_PER_MM = 72 / 25.4


def pdf_info(path):
    """pdfinfo's fields ("Pages", "Page size"...) as a dict of strings."""
    out = subprocess.run(["pdfinfo", path], check=True, capture_output=True, timeout=60).stdout.decode("utf-8", "replace")
    fields = (line.split(":", 1) for line in out.splitlines() if ":" in line)
    return {name.strip(): value.strip() for name, value in fields}


def page_size_points(path):
    """(width, height) of the first page, in points."""
    match = re.match(r"([\d.]+) x ([\d.]+) pts", pdf_info(path)["Page size"])
    return float(match.group(1)), float(match.group(2))


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True,
                          timeout=60).stdout.decode("utf-8", "replace")


def pdf_words(path):
    """Every word of the PDF with its box, from pdftotext -bbox: a list of
    (page number, text, xMin, yMin, xMax, yMax) in points from the page's top left."""
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True, capture_output=True,
                          timeout=60).stdout.decode("utf-8", "replace")
    words, page = [], 0
    for line in html.splitlines():
        if "<page " in line:
            page += 1
        match = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', line)
        if match:
            x0, y0, x1, y1 = (float(match.group(i)) for i in range(1, 5))
            words.append((page, match.group(5), x0, y0, x1, y1))
    return words


def wait_file(path, timeout=60):
    """Waits until a file exists and has stopped growing; returns its path."""
    last = [None]

    def settled():
        try:
            size = os.path.getsize(path)
        except OSError:
            return None
        if size and size == last[0]:
            return path
        last[0] = size
        time.sleep(0.2)
        return None
    return util.wait_until(settled, timeout, "the file %s" % path)
