"""The fixture of the whole-road tests: each test gets a scratch folder with a registry of its own
(the user's registry is never touched) and runs xlhost against it. Each script sets `xlhost` and
`addin` from its command line before unittest runs."""
import os
import subprocess
import tempfile
import unittest


class RoadCase(unittest.TestCase):
    xlhost = None
    addin = None
    # Only keeps a regression from hanging the suite; nothing here is timed.
    timeout = 300

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.registry = os.path.join(self.folder.name, "registry.txt")

    def tearDown(self):
        self.folder.cleanup()

    def run_xlhost(self, *args):
        p = subprocess.run([self.xlhost, *args, "--registry", self.registry], capture_output=True, text=True,
                           timeout=self.timeout)
        return p.returncode, p.stdout, p.stderr

    def register(self):
        rc, out, err = self.run_xlhost("register", self.addin)
        self.assertEqual(rc, 0, err)
