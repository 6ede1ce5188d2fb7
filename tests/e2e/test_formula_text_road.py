#!/usr/bin/python3
"""Formulas saved as text and reopened compute what they computed: object lines of `xlhost run`
enter formulas whose references name sheets in awkward places (a cell to a cell of a named sheet,
a name on a sheet to itself entered in R1C1), `--save` writes them, and `xlhost show` and
`xlhost eval` on the saved file read them back. A file saved before the sheet's quotes were kept
(`SUM(A1:Sheet1!B1)`) reopens as the range it was meant to be. Values are worked out by hand:
A1 = 1, B1 = 2, and the name n on sheet o refers to A1:B1, so every sum is 3.

    test_formula_text_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import re
import sys
import unittest
import zipfile

from test_xlhost import cells as show_cells
from xlhost_road import RoadCase, write_book

EXAMPLES = None

SCRIPT = """\
Set home = ActiveSheet
home.Name = "Sheet1"
home.Range("A1").Value = 1
home.Range("B1").Value = 2
home.Range("C9").Formula = "=SUM(A1:'Sheet1'!B1)"
Set o = Worksheets.Add
o.Name = "o"
ActiveWorkbook.Names.Add "o!n", "=Sheet1!$A$1:$B$1"
home.Range("C10").FormulaR1C1 = "=SUM(o!n:o!n)"
Print home.Range("C9").Value, home.Range("C10").Value
Print home.Range("C9").Formula, home.Range("C10").Formula, home.Range("C10").FormulaR1C1
"""


def saved_formulas(path):
    """The formula texts of every worksheet part of a saved file."""
    with zipfile.ZipFile(path) as z:
        return [f for name in z.namelist() if name.startswith("xl/worksheets/sheet")
                for f in re.findall(r"<f[^>]*>([^<]*)</f>", z.read(name).decode("utf-8"))]


class FormulaTextRoad(RoadCase):
    def test_formulas_with_sheets_after_a_colon_reopen_computing_the_same(self):
        book = self.copy_book(os.path.join(EXAMPLES, "empty.xlsx"))
        script = os.path.join(self.folder.name, "formulas.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("run", book, script, "--save", saved)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), [
            "3\t3",
            # The sheet after "A1:" keeps its quotes; the name n, letters of a column, is enclosed
            # before ":" in A1 ("o!n:o" would read as the columns N to O of o).
            "=SUM(A1:'Sheet1'!B1)\t=SUM((o!n):o!n)\t=SUM(o!n:o!n)",
        ])
        # The file holds those texts (in the file's form, without "=") ...
        formulas = saved_formulas(saved)
        self.assertIn("SUM(A1:'Sheet1'!B1)", formulas)
        self.assertIn("SUM((o!n):o!n)", formulas)
        # ... and reopened, each computes 3 again and prints as it was saved.
        rc, out, err = self.run_xlhost("show", saved, "--sheet", "Sheet1", "C9:C10")
        self.assertEqual(rc, 0, err)
        self.assertEqual(show_cells(out), {"Sheet1!C9": ("3", "=SUM(A1:'Sheet1'!B1)"),
                                           "Sheet1!C10": ("3", "=SUM((o!n):o!n)")})
        rc, out, err = self.run_xlhost("eval", saved, "=Sheet1!C9*10+Sheet1!C10")
        self.assertEqual((rc, out.strip()), (0, "33"), err)

    def test_a_range_saved_without_the_sheets_quotes_reopens_as_the_range(self):
        # The text an earlier save wrote: "A1" is a cell, not the first sheet of a span "A1:Sheet1".
        book = os.path.join(self.folder.name, "old.xlsx")
        write_book(book, [("Sheet1", {"A1": 1, "B1": 2, "C9": "=SUM(A1:Sheet1!B1)"})], [])
        rc, out, err = self.run_xlhost("show", book, "C9")
        self.assertEqual(rc, 0, err)
        self.assertEqual(show_cells(out), {"Sheet1!C9": ("3", "=SUM(A1:'Sheet1'!B1)")})


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]])
