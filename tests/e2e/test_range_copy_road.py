#!/usr/bin/python3
"""Range.Copy over whole columns and the whole sheet, through object lines of `xlhost run`, costs
the cells in use: on a sheet holding A1 = 5 and A2 = A1*2 (10) and nothing else, the columns A:C
pasted at B1 land in B:D (B1 5, B2 =B1*2, 10); the whole sheet pasted onto A1 leaves A2 as it was;
one cell copied over the whole sheet, 1,048,576 x 16,384 = 17,179,869,184 cells, is refused with a
run-time error naming that size and leaves the sheet as it was. Each run is held to 1 GB of address
space, far above what these results need and far below what a copy of every cell of the areas would
take (a build with AddressSanitizer, which reserves address space of its own, runs without the cap).

    test_range_copy_road.py XLHOST EXAMPLES_FOLDER
"""
import os
import resource
import subprocess
import sys
import unittest

from test_hostile_road import xlhost_built_with_address_sanitizer
from test_xlhost import cells as show_cells
from xlhost_road import RoadCase, write_book

MEMORY = 1 << 30


class RangeCopyRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.book = os.path.join(self.folder.name, "five.xlsx")
        write_book(self.book, [("Sheet1", {"A1": 5, "A2": "=A1*2"})], [])

    def run_lines(self, lines, save=None):
        """The object lines run by `xlhost run` on the book under the memory cap: (rc, stdout, stderr)."""
        script = os.path.join(self.folder.name, "copy.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        limit = None
        if not xlhost_built_with_address_sanitizer(self.xlhost):
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))
        p = subprocess.run([self.xlhost, "run", self.book, script, "--registry", self.registry]
                           + (["--save", save] if save else []),
                           capture_output=True, text=True, preexec_fn=limit, timeout=self.timeout)
        return p.returncode, p.stdout, p.stderr

    def test_whole_columns_pasted_one_column_right_move_the_relative_formula(self):
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_lines([
            'Range("A:C").Copy Range("B1")',
            'Print Range("B1").Value, Range("B2").Formula, Range("B2").Value',
            'Print Range("A1").Value, Range("A2").Formula, Range("A2").Value, Range("D1").Formula = ""',
        ], save=saved)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["5\t=B1*2\t10", "5\t=A1*2\t10\tTrue"])
        # The saved book holds the copy beside the source (value, formula), and C and D blank.
        rc, out, err = self.run_xlhost("show", saved, "A1:D2")
        self.assertEqual(rc, 0, err)
        blank = ("", "")
        self.assertEqual(show_cells(out), {"Sheet1!A1": ("5", ""), "Sheet1!A2": ("10", "=A1*2"),
                                           "Sheet1!B1": ("5", ""), "Sheet1!B2": ("10", "=B1*2"),
                                           "Sheet1!C1": blank, "Sheet1!C2": blank,
                                           "Sheet1!D1": blank, "Sheet1!D2": blank})

    def test_the_whole_sheet_pasted_onto_its_first_cell_leaves_it_as_it_was(self):
        rc, out, err = self.run_lines([
            'Range("A:XFD").Copy Range("A1")',
            'Print Range("A1").Value, Range("A2").Formula, Range("A2").Value, Range("B1").Formula = ""',
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["5\t=A1*2\t10\tTrue"])

    def test_one_cell_over_the_whole_sheet_is_refused_naming_the_size(self):
        rc, out, err = self.run_lines(['Range("A1").Copy Range("A:XFD")', 'Print "never"'])
        self.assertEqual((rc, out), (2, ""), err)
        self.assertIn("copy.txt:1: run-time error", err)
        self.assertIn("the copy would fill 17,179,869,184 cells", err)
        # Caught, it has changed nothing.
        rc, out, err = self.run_lines([
            "On Error Resume Next",
            'Range("A1").Copy Range("A:XFD")',
            'Print Err.Number <> 0, Range("A2").Formula, Range("B1").Formula = ""',
        ])
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.splitlines(), ["True\t=A1*2\tTrue"])


if __name__ == "__main__":
    RoadCase.xlhost = sys.argv[1]
    del sys.argv[1:3]
    unittest.main()
