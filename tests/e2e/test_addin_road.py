#!/usr/bin/python3
"""Ambrel32.xll through xlhost, as a person installs and uses it: `register` writes the COM class,
the Office add-in entry and the spreadsheet's OPEN value; every later start-up loads the module as
an XLL (its worksheet functions compute in formulas) and connects it as a COM add-in (the Zym
functions need the connected add-in object), which reopens its companion workbook; `solve` runs
the example models through the module's own Solve and prints its result message; a bare CALL of
the module from macro text loads it for the call and detaches it at exit; `unregister` removes the
entries again. Every run is checked clean by the sanitizers (leak detection included).

    test_addin_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import shutil
import sys
import unittest

from xlhost_road import RoadCase

XLHOST = EXAMPLES = ADDIN = None

FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."


def solve_lines(stdout):
    """The fields of solve's lines: ["Result N", message], then ["Objective"|"Variable", cell, value]."""
    return [line.split("\t") for line in stdout.splitlines()]


class Road(RoadCase):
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
        lines = solve_lines(out)
        self.assertEqual(lines[0], ["Result 0", FOUND])
        # Tables 0, Chairs 15, Desks 30: profit 15 * 25 + 30 * 35.
        self.assertEqual(lines[1][-1], "1425")
        self.assertEqual([line[-1] for line in lines[2:]], ["0", "15", "30"])

    def test_knapsack_packs_the_most_value(self):
        """Binary items within 15 kg: A, B, C and D (weights 5, 4, 3, 2; values 10, 9, 7, 4) give 30,
        better than every other pack by enumeration (examples/make_examples.py --check)."""
        self.register()
        rc, out, err = self.run_xlhost("solve", os.path.join(EXAMPLES, "knapsack.xlsx"))
        self.assertEqual(rc, 0, err)
        lines = solve_lines(out)
        self.assertEqual(lines[0], ["Result 0", FOUND])
        self.assertEqual(lines[1][-1], "30")
        self.assertEqual([line[-1] for line in lines[2:]], ["1", "1", "1", "1", "0", "0"])

    def test_a_bare_call_loads_the_module_for_the_call_and_detaches_it_at_exit(self):
        """No registration and no --addin: CALL alone loads the module. Action -100 answers -3 at
        once; at exit the spreadsheet releases the module, so it detaches and nothing leaks."""
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        for text in ('CALL("{0}","Solve","JE",-100)', 'CALL("{0}","Solve","JE",-100)+CALL("{0}","Solve","JE",-100)'):
            with self.subTest(text=text):
                rc, out, err = self.run_xlhost("xlm", book, text.format(ADDIN))
                self.assertEqual(rc, 0, err)
                self.assertEqual(out.strip(), "-3" if text.count("CALL") == 1 else "-6")
                self.assertNotIn("LeakSanitizer", err)

    def test_companion_workbook_beside_the_module(self):
        """The connection reopens Ambrel.xla from the module's folder; missing there, start-up goes on
        without a message (quietly), and the module still solves."""
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(ADDIN), "Ambrel.xla")))
        self.register()
        rc, out, err = self.run_xlhost("run", os.path.join(EXAMPLES, "product-mix.xlsx"), self.script("Solve -100\n"))
        self.assertEqual(rc, 0, err)  # Solve, a procedure of the companion workbook, reached the module
        self.assertEqual(out.splitlines(), ["Solve\t-3"])
        # A copy of the module in a folder of its own, without its companion.
        alone = os.path.join(self.folder.name, "alone")
        os.mkdir(alone)
        shutil.copy(ADDIN, alone)
        self.assertEqual(self.run_xlhost("unregister", ADDIN)[0], 0)
        copy = os.path.join(alone, os.path.basename(ADDIN))
        rc, out, err = self.run_xlhost("register", copy)
        self.assertEqual(rc, 0, err)
        rc, out, err = self.run_xlhost("solve", os.path.join(EXAMPLES, "product-mix.xlsx"))
        self.assertEqual(rc, 0, err)
        self.assertNotIn("Ambrel.xla", err)
        self.assertNotIn("Ambrel V7.0", err)  # no message box at all
        self.assertEqual(solve_lines(out)[0], ["Result 0", FOUND])

    def test_companion_workbook_is_read_when_a_macro_first_uses_it(self):
        """The companion is open from the start but its declarations are read only when a macro
        first asks for a procedure: a copy whose third line is malformed lets start-up, solve and
        a look-up by name go on, and the first macro of it fails naming that line."""
        kit = os.path.join(self.folder.name, "kit")
        os.mkdir(kit)
        shutil.copy(ADDIN, kit)
        with open(os.path.join(os.path.dirname(ADDIN), "Ambrel.xla"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        declarations = [n for n, line in enumerate(lines) if line.startswith("procedure ")]
        lines[declarations[0]] = "procedure Solve Solve"  # no type text
        with open(os.path.join(kit, "Ambrel.xla"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        rc, out, err = self.run_xlhost("register", os.path.join(kit, os.path.basename(ADDIN)))
        self.assertEqual(rc, 0, err)
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual((rc, solve_lines(out)[0]), (0, ["Result 0", FOUND]), err)
        self.assertNotIn("Ambrel.xla", err)
        rc, out, err = self.run_xlhost("run", book, self.script('Print Workbooks("Ambrel.xla").Name\n'))
        self.assertEqual((rc, out.strip()), (0, "Ambrel.xla"), err)
        rc, out, err = self.run_xlhost("run", book, self.script("SolverReset\n"))
        self.assertNotEqual(rc, 0)
        self.assertIn(f"The macro module of 'Ambrel.xla' cannot be read: line {declarations[0] + 1}", err)

    def script(self, text):
        path = os.path.join(self.folder.name, "script.bas")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_starts_read_the_registry_and_leave_it_as_it_was(self):
        self.register()
        book = os.path.join(EXAMPLES, "product-mix.xlsx")
        # The first start creates the add-in's settings; later starts change nothing.
        self.assertEqual(self.run_xlhost("eval", book, "POLY3(2,1,1,1,1)")[0], 0)
        with open(self.registry, "rb") as f:
            before = f.read()
        for _ in range(2):
            rc, out, err = self.run_xlhost("eval", book, "ZymVar(B4:D4)+POLY3(2,1,1,1,1)")
            self.assertEqual((rc, out.strip()), (0, "18"), err)
            with open(self.registry, "rb") as f:
                self.assertEqual(f.read(), before)

    def test_a_registry_file_with_a_bad_line_deep_inside_is_refused_and_kept(self):
        self.register()
        with open(self.registry, encoding="utf-8") as f:
            lines = f.read().splitlines(keepends=True)
        # A value line near the end whose text never ends.
        at = len(lines) - 2
        lines.insert(at, '"broken"=sz:"no end\n')
        text = "".join(lines)
        with open(self.registry, "w", encoding="utf-8") as f:
            f.write(text)
        rc, out, err = self.run_xlhost("eval", os.path.join(EXAMPLES, "product-mix.xlsx"), "POLY3(2,1,1,1,1)")
        self.assertEqual((rc, out), (2, ""), err)
        self.assertIn("is not a registry file (line %d: \"broken\"=sz:\"no end)" % (at + 1), err)
        with open(self.registry, encoding="utf-8") as f:
            self.assertEqual(f.read(), text)

    def test_without_registration_the_functions_are_unknown(self):
        rc, out, err = self.run_xlhost("eval", os.path.join(EXAMPLES, "product-mix.xlsx"), "POLY3(2,1,1,1,1)")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.strip(), "#NAME?")


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
