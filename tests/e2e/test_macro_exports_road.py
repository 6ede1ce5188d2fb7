#!/usr/bin/python3
"""Every macro procedure of the companion workbook (Ambrel.xla beside the add-in), called through
Application.Run in object lines of `xlhost run`: first as the first call of a fresh process (the
call that builds the engine list and the result buffers), then with every argument of one wrong
type after another (ranges, sheets, books, arrays, nothing, empty, texts, numbers beyond every
range, booleans). Each call answers a value; none ends the process. On the debug build the add-in
and xlhost run under AddressSanitizer, which ends the process at the first bad memory access.

    test_macro_exports_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import re
import sys
import unittest

from xlhost_road import RoadCase

EXAMPLES = None

WRONG_VALUES = ['Range("A1:B2")', "ActiveSheet", "ActiveWorkbook", "Array(1, 2)", "Array()", "Nothing", "Empty",
                '""', '"x"', "-1", "1E+300", "-2147483649", "True"]


def procedures(companion):
    """(procedure, argument count) of every declared function of the companion workbook."""
    found = []
    with open(companion, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'declare function (\w+) lib "[^"]+" alias "\w+" \(([^)]*)\)', line)
            if m:
                # Application.Run passes at most 30 arguments.
                found.append((m.group(1), min(30, len([a for a in m.group(2).split(",") if a.strip()]))))
    return found


class MacroExportsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()
        self.book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))

    def calls(self, lines):
        script = os.path.join(self.folder.name, "calls.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        rc, out, err = self.run_xlhost("run", self.book, script)
        self.assertNotIn("AddressSanitizer", err)
        self.assertEqual(rc, 0, err[-3000:])
        # Each call printed its answer (dialogs print their renderings between them).
        answers = [line for line in out.splitlines() if line and not line.startswith((" ", "dialog ", "-> "))]
        self.assertGreaterEqual(len(answers), len(lines), out[-3000:])

    def test_every_procedure_on_the_first_call_and_with_arguments_of_every_wrong_type(self):
        companion = os.path.join(os.path.dirname(self.addin), "Ambrel.xla")
        found = procedures(companion)
        self.assertIn(("SolverSizeGet", 2), found)
        for name, count in found:
            with self.subTest(name):
                first = [f'Print Application.Run("{name}")']
                if count:
                    first.append(f'Print Application.Run("{name}", ' + ", ".join(["1"] * count) + ")")
                self.calls(first)
                if count:
                    self.calls([f'Print Application.Run("{name}", ' + ", ".join([v] * count) + ")"
                                for v in WRONG_VALUES])

    def test_size_get_sets_up_the_chosen_sheet_and_a_model_without_an_engine_is_an_error(self):
        script = os.path.join(self.folder.name, "sizes.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write('Print Application.Run("SolverSizeGet", 1), Application.Run("SolverSizeGet", 5), ActiveSheet.Name\n'
                    "Worksheets.Add\n"
                    'Print Application.Run("SolverSizeGet", 2, "Sheet1"), ActiveSheet.Name\n'
                    'Print Application.Run("SolverSizeGet", 9, "Sheet1"), ActiveSheet.Name\n'
                    'ActiveWorkbook.Names.Add "Sheet1!solver_eng", "=0"\n'
                    'Print Application.Run("SolverSizeGet", 1, "Sheet1"), ActiveSheet.Name\n')
        rc, out, err = self.run_xlhost("run", self.book, script)
        self.assertEqual(rc, 0, err)
        self.assertEqual([line.split("\t") for line in out.splitlines()], [
            ["3", "200", "Sheet1"],                 # three products; the LP engine's variable limit
            ["3", "Sheet2"],                        # three resource rows; the active sheet is back
            ["Error 0x80070057", "Sheet2"],         # an item beyond 8, after the set-up
            ["Error 0x80004002", "Sheet1"],         # engine 0 names none: the chosen sheet stays active
        ])


if __name__ == "__main__":
    MacroExportsRoad.xlhost, EXAMPLES, MacroExportsRoad.addin = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
