"""A desktop language for a test: LANG=zh_CN.UTF-8 and friends, with the C library's locale
data compiled on the spot (into a private folder found through LOCPATH) when the machine has
not generated it, so a fresh machine needs only the `locales` package.
"""

import os
import shutil
import subprocess
import tempfile

from . import util

_LOCPATH = os.path.join(tempfile.gettempdir(), "quillmoor-locales-%d" % os.getuid())


def _installed(name):
    out = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    wanted = name.lower().replace("-", "").replace("utf8", "utf-8")
    return any(line.strip().lower().replace("utf8", "utf-8") == wanted
               for line in out.decode("ascii", "replace").splitlines())


def locale_environment(name="zh_CN.UTF-8"):
    """The variables that make a program run in locale `name` ("ll_CC.UTF-8"), compiling
    the locale into a private folder first when the system does not have it."""
    env = {"LANG": name, "LC_ALL": name, "LANGUAGE": name.split(".")[0]}
    if _installed(name):
        return env
    source, _, charset = name.partition(".")
    target = os.path.join(_LOCPATH, name)
    if not os.path.isfile(os.path.join(target, "LC_CTYPE")):
        os.makedirs(_LOCPATH, exist_ok=True)
        # Written beside the target and renamed, so a test running at the same time never
        # sees half a locale.
        scratch = tempfile.mkdtemp(prefix=name + ".", dir=_LOCPATH)
        result = subprocess.run(["localedef", "-i", source, "-f", charset or "UTF-8", scratch],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # localedef exits 1 on mere warnings; the compiled files are what counts.
        if not os.path.isfile(os.path.join(scratch, "LC_CTYPE")):
            raise RuntimeError("cannot compile the locale %s (is the 'locales' package installed?): %s"
                               % (name, result.stdout.decode("utf-8", "replace")[-1000:]))
        try:
            os.rename(scratch, target)
        except OSError:
            shutil.rmtree(scratch, ignore_errors=True)
            util.poll(lambda: os.path.isfile(os.path.join(target, "LC_CTYPE")), 10)
    env["LOCPATH"] = _LOCPATH
    return env
