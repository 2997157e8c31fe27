"""A real XSMP session manager for the session-end cases (tests/fixtures/session_manager.c,
built by CMake; $QUILLMOOR_TEST_SESSION_MANAGER names it): one client, commands on its
standard input, what the client says on its standard output.

    manager = TestSessionManager()
    Quillmoor(desktop, portal, env={"SESSION_MANAGER": manager.address})
    manager.expect("registered"); manager.send("shutdown"); manager.expect("save-done success=1")
    manager.send("die")
"""

import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time


class TestSessionManager:
    """tests/fixtures/session_manager.c: a real XSMP session manager, one client, commands on
    its standard input, what the client says on its standard output."""

    def __init__(self):
        binary = os.environ.get("QUILLMOOR_TEST_SESSION_MANAGER")
        if not binary:
            raise RuntimeError("QUILLMOOR_TEST_SESSION_MANAGER is not set")
        self.home = tempfile.mkdtemp(prefix="quillmoor-xsmp-")
        env = dict(os.environ, HOME=self.home, ICEAUTHORITY=os.path.join(self.home, ".ICEauthority"))
        self.proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                     text=True, bufsize=1)
        self.said = []
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self._lines.get(timeout=10)
        if not first or not first.startswith("SESSION_MANAGER="):
            raise RuntimeError("the session manager did not start: %r" % first)
        self.address = first.split("=", 1)[1]

    def _read(self):
        for line in self.proc.stdout:
            self._lines.put(line.strip())
        self._lines.put(None)

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def expect(self, line, timeout=20):
        """Waits for the client to say `line`; everything it said meanwhile is kept in said."""
        end = time.time() + timeout
        while True:
            try:
                got = self._lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                raise TimeoutError("the session manager never heard %r; it heard %s" % (line, self.said)) from None
            if got is None:
                raise RuntimeError("the session manager ended; it heard %s" % self.said)
            self.said.append(got)
            if got == line:
                return

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except OSError:
                pass
        shutil.rmtree(self.home, ignore_errors=True)
