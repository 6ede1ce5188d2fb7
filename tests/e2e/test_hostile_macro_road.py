#!/usr/bin/python3
"""Hostile input to the macro runner and to xlhost's paths, as a user would hand it over: Cells with
rows and columns in and out of the sheet, calls with too many arguments, paths that start with a
drive, workbook file names with brackets and quotes, Evaluate of a function with side effects and
of itself, Ctrl+C during an endless loop, a megabyte on one macro line, and a text doubled past any
memory. Each gets the spreadsheet's answer or a clear error, and nothing is lost.

    test_hostile_macro_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import resource
import signal
import subprocess
import sys
import unittest

import test_hostile_road as hostile
from test_macro_solve_road import cell_values
from xlhost_road import RoadCase

XLHOST = EXAMPLES = ADDIN = None


class HostileMacroRoad(RoadCase):
    timeout = 600

    script = hostile.HostileMacroRoad.script

    def book(self, name="book.xlsx", module=None):
        path = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"), name)
        if module:
            with open(path + ".macros", "w", encoding="utf-8") as f:
                f.write(module)
        return path

    def cells(self, book):
        """The filled cells of the workbook as `xlhost show` lists them: address -> value."""
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return cell_values(out)

    # ---- Cells ----------------------------------------------------------------------------------------

    def test_cells_clears_the_one_cell_it_names(self):
        book = self.book()
        before = self.cells(book)
        self.assertIn("B5", before)
        out_book = os.path.join(self.folder.name, "out.xlsx")
        rc, out, err = self.run_xlhost("run", book, self.script(
            "Print ActiveSheet.Cells(5, 2).Address, Cells(5, 2).Address, Range(\"A2:C9\").Cells(4, 2).Address\n"
            "ActiveSheet.Cells(5, 2).ClearContents\n"), "--save", out_book)
        self.assertEqual((rc, out), (0, "$B$5\t$B$5\t$B$5\n"), err)
        after = self.cells(out_book)
        expected = dict(before)
        del expected["B5"]
        self.assertEqual(set(after), set(expected))

    def test_cells_outside_the_sheet_are_refused_and_nothing_is_saved(self):
        book = self.book()
        for call in ("Cells(0, 0)", "ActiveSheet.Cells(0, 1)", "ActiveSheet.Cells(1, 16385)",
                     "ActiveSheet.Cells(1048577, 1)", "ActiveSheet.Cells(-3, 2)", "Range(\"B5\").Cells(0, -1)"):
            with self.subTest(call):
                out_book = os.path.join(self.folder.name, "out.xlsx")
                rc, out, err = self.run_xlhost("run", book, self.script(call + ".ClearContents\n"),
                                               "--save", out_book)
                self.assertEqual(rc, 2, out + err)
                self.assertIn("script.bas:1: ", err)
                self.assertIn("Cells", err)
                self.assertFalse(os.path.exists(out_book))

    def test_too_many_arguments_are_a_run_time_error(self):
        book = self.book()
        for line in ("Print ActiveSheet.Cells(1, 2, 3).Address", "Print Range(\"A1\", \"B2\", \"C3\").Address",
                     "Print Worksheets(1, 2).Name", "Print ActiveSheet.Name(1)"):
            with self.subTest(line):
                rc, out, err = self.run_xlhost("run", book, self.script(line + "\n"))
                self.assertEqual((rc, out), (2, ""), err)
                self.assertIn("run-time error 450 (Macro): Wrong number of arguments or invalid property assignment",
                              err)

    # ---- paths ----------------------------------------------------------------------------------------

    def test_a_path_with_a_drive_is_refused_and_no_file_is_touched(self):
        book = self.book()
        victim = os.path.join(self.folder.name, "victim.xlsx")
        with open(victim, "wb") as f:
            f.write(b"keep me")
        script = self.script("Print 1\n")
        cases = [
            (["run", book, script, "--save", "x:victim.xlsx"], "--save"),
            (["run", book, script, "--save=C:\\victim.xlsx"], "--save"),
            (["run", book, script, "--save", "c:/victim.xlsx"], "--save"),
            (["show", "x:" + os.path.basename(book)], "BOOK"),
            (["run", book, "x:script.bas"], "SCRIPT"),
            (["show", book, "--addin", "D:\\addins\\Ambrel32.xll"], "--addin"),
            (["register", "C:Ambrel32.xll"], "PATH"),
        ]
        for args, what in cases:
            with self.subTest(args):
                p = subprocess.run([self.xlhost, *args, "--registry", self.registry], capture_output=True, text=True,
                                   cwd=self.folder.name, timeout=self.timeout)
                self.assertEqual((p.returncode, p.stdout), (2, ""), p.stderr)
                self.assertIn(what + ": ", p.stderr)
                self.assertIn("starts with a drive", p.stderr)
                with open(victim, "rb") as f:
                    self.assertEqual(f.read(), b"keep me")
        p = subprocess.run([self.xlhost, "show", book, "--registry", "x:registry.txt"], capture_output=True,
                           text=True, cwd=self.folder.name, timeout=self.timeout)
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertIn("--registry: ", p.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "registry.txt")))

    # ---- workbook names ---------------------------------------------------------------------------------

    def test_a_workbook_name_with_brackets_and_quotes_solves_as_a_plain_one(self):
        self.register()
        plain = self.book("plain.xlsx")
        rc, out, err = self.run_xlhost("solve", plain)
        self.assertEqual(rc, 0, err)
        expected = self.solved(out)
        self.assertEqual(expected[0], 0, out)
        for name in ("a]b.xlsx", "[x].xlsx", "it's.xlsx", "two words #1 & 2.xlsx", "o'[1]].xlsx"):
            with self.subTest(name):
                rc, out, err = self.run_xlhost("solve", self.book(name))
                self.assertEqual(rc, 0, err)
                self.assertEqual(self.solved(out), expected, out)

    # ---- Evaluate ---------------------------------------------------------------------------------------

    def test_evaluate_computes_its_text_once(self):
        module = ("module Module1\n"
                  "Function Deeper(n)\n"
                  "    Deeper = Evaluate(\"Deeper(\" & (n + 1) & \")\")\n"
                  "End Function\n"
                  "Function Bump(x)\n"
                  "    Range(\"Z2\").Value = Range(\"Z2\").Value + 1\n"
                  "    Bump = x\n"
                  "End Function\n")
        book = self.book(module=module)
        # A sum of a cell and its double: each read once.
        rc, out, err = self.run_xlhost("run", book, self.script(
            "Range(\"Z1\").Value = 3\nPrint Evaluate(\"Z1+2*Z1\"), Evaluate(\"Z1\").Address\n"))
        self.assertEqual((rc, out), (0, "9\t$Z$1\n"), err)
        # A function with a side effect runs once: it counts its calls in Z2.
        rc, out, err = self.run_xlhost("run", book, self.script(
            "Print Evaluate(\"Bump(1)*2\")\nPrint Range(\"Z2\").Value\n"))
        self.assertEqual((rc, out), (0, "2\n1\n"), err)
        # Recursion through Evaluate ends at the runner's nesting limit with its error.
        rc, out, err = self.run_xlhost("run", book, self.script("Print Evaluate(\"Deeper(1)\")\n"))
        self.assertEqual((rc, out), (2, ""), err)
        self.assertIn("script.bas:1: run-time error 28", err)
        self.assertIn("Out of stack space", err)

    # ---- Ctrl+C -----------------------------------------------------------------------------------------

    def test_one_ctrl_c_stops_an_endless_macro(self):
        module = ("module Module1\n"
                  "Sub Forever()\n"
                  "    For i = 1 To 1E300\n"
                  "    Next i\n"
                  "End Sub\n")
        book = self.book(module=module)
        cases = [("Print \"started\"\nFor i = 1 To 1E300\nx = i\nNext i\nPrint \"never\"\n", "[234]"),
                 ("Print \"started\"\nApplication.Run \"Forever\"\nPrint \"never\"\n", "2")]
        for text, line in cases:
            with self.subTest(text):
                p = subprocess.Popen([self.xlhost, "run", book, self.script(text), "--registry", self.registry],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                try:
                    self.assertEqual(p.stdout.readline(), "started\n")
                    os.kill(p.pid, signal.SIGINT)
                    out, err = p.communicate(timeout=self.timeout)
                finally:
                    if p.poll() is None:
                        p.kill()
                        p.wait()
                self.assertEqual((p.returncode, out), (2, ""), err)
                self.assertRegex(err, f"script.bas:{line}: run-time error 18 \\(\\w+\\): "
                                      "Code execution has been interrupted\n")

    # ---- long lines -------------------------------------------------------------------------------------

    def test_a_megabyte_on_one_line_ends_with_the_languages_error(self):
        book = self.book()
        size = 1 << 20
        cases = [
            ("Print 1" + "+1" * (size // 2), "16 (Macro): Expression too complex"),
            ("Print Run(\"Nothing\"" + ",1" * (size // 2) + ")", "450 (Macro): Wrong number of arguments"),
            ("Print Union(Range(\"A1\")" + ",1" * (size // 2) + ")", "450 (Macro): Wrong number of arguments"),
        ]
        for line, error in cases:
            with self.subTest(line[:12]):
                rc, out, err = self.run_xlhost("run", book, self.script(line + "\n"))
                self.assertEqual((rc, out), (2, ""), err)
                self.assertIn("script.bas:1: run-time error " + error, err)
        # A text of a megabyte is read as quickly.
        rc, out, err = self.run_xlhost("run", book, self.script("s = \"" + "x" * size + "\" & \"y\"\nPrint \"read\"\n"))
        self.assertEqual((rc, out), (0, "read\n"), err)

    # ---- memory -----------------------------------------------------------------------------------------

    def test_a_text_doubled_without_end_is_out_of_memory(self):
        # The language's own limit on a text's length ends it, far below the machine's memory: the
        # address space is only capped at 12 GB so that a regression cannot take the machine with it.
        # (A build with AddressSanitizer reserves address space of its own; test_hostile_road.py
        # covers it with a cap on one allocation.)
        if hostile.xlhost_built_with_address_sanitizer(self.xlhost):
            self.skipTest("AddressSanitizer build")

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (12 << 30, 12 << 30))

        p = subprocess.run([self.xlhost, "run", self.book(), self.script(
            's = "x"\nFor i = 1 To 64\ns = s & s\nNext\nPrint "never"\n'), "--registry", self.registry],
            capture_output=True, text=True, preexec_fn=limit, timeout=self.timeout)
        self.assertEqual((p.returncode, p.stdout), (2, ""), p.stderr)
        self.assertIn("script.bas:3: run-time error 7 (Macro): Out of memory", p.stderr)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
