#!/usr/bin/python3
"""Ambrel32.xll through xlhost, as a person installs and uses it: `register` writes the COM class,
the Office add-in entry and the spreadsheet's OPEN value; every later start-up loads the module as
an XLL (its worksheet functions compute in formulas) and connects it as a COM add-in (the Zym
functions need the connected add-in object); `solve` runs the example model through the module's
own Solve; `unregister` removes the entries again.

    test_addin_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import subprocess
import sys
import tempfile
import unittest

XLHOST = EXAMPLES = ADDIN = None


class Road(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.registry = os.path.join(self.folder.name, "registry.txt")

    def tearDown(self):
        self.folder.cleanup()

    def run_xlhost(self, *args):
        p = subprocess.run([XLHOST, *args, "--registry", self.registry], capture_output=True, text=True,
                           timeout=300)
        return p.returncode, p.stdout, p.stderr

    def register(self):
        rc, out, err = self.run_xlhost("register", ADDIN)
        self.assertEqual(rc, 0, err)

    def registry_text(self):
        with open(self.registry, encoding="utf-8") as f:
            return f.read()

    def test_register_writes_com_office_and_open_entries_once(self):
        self.register()
        self.register()
        text = self.registry_text()
        self.assertIn("[HKEY_CLASSES_ROOT\\CLSID\\{5CEEEAC0-FE86-11d2-B7C9-E450FCA0B163}\\InprocServer32]", text)
        self.assertIn("[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Excel\\Addins\\Ambrelite.Addin]", text)
        self.assertIn('"LoadBehavior"=dword:', text)
        self.assertEqual(text.count("Ambrel32.xll\\\""), 1, text)  # one OPEN value names the module
        rc, out, err = self.run_xlhost("unregister", ADDIN)
        self.assertEqual(rc, 0, err)
        text = self.registry_text()
        self.assertNotIn("Ambrelite.Addin]", text)
        self.assertNotIn("Ambrel32.xll", text)

    def test_worksheet_functions_compute_at_start_up(self):
        self.register()
        cases = [
            ("POLY3(2,1,1,1,1)", "15"),
            ("GEXP(0,1,1,2)", "4"),
            ("LX(0.5)", "0"),
            # starting plan 10 of each in B4:D4, profits 20, 25, 35 in B5:D5
            ("DOTPRODUCT(B4:D4,B5:D5)", "800"),
            ("QUADPRODUCT(B4:D4,B5:D5)", "800"),
            ("DOTPRODUCT(B4:D4,B5:C5)", "#VALUE!"),
            ("ZymVar(B4:D4)", "3"),
            ("ZymCon(B4:D4,\"int\")", "TRUE"),
            ("ZymCon(B4:D4,\" <= \",9)", "FALSE"),
            ("ZymEngine(\"standard lp/quadratic\")", "TRUE"),
        ]
        for road in ("host", "excel4v"):
            for formula, expected in cases:
                with self.subTest(road=road, formula=formula):
                    rc, out, err = self.run_xlhost("eval", os.path.join(EXAMPLES, "product-mix.xlsx"), formula,
                                                   "--c-api", road)
                    self.assertEqual(rc, 0, err)
                    self.assertEqual(out.strip(), expected, err)

    def test_solve_runs_in_the_connected_addin(self):
        self.register()
        rc, out, err = self.run_xlhost("solve", os.path.join(EXAMPLES, "product-mix.xlsx"))
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[0], "Result 0")
        self.assertEqual(lines[1].split("\t")[-1], "1425")

    def test_without_registration_the_functions_are_unknown(self):
        rc, out, err = self.run_xlhost("eval", os.path.join(EXAMPLES, "product-mix.xlsx"), "POLY3(2,1,1,1,1)")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.strip(), "#NAME?")


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
