#!/usr/bin/python3
"""Arrays computed over whole columns, solved by `xlhost solve` with GRG on the interpreter road
(solver_int 1, solver_dia 5, the dialogs' road) and on the recalculation road (solver_int 2). The
variables Sheet1!B1:B3 (at most 10) are read into Sheet2!A1:C1, the only cells in use there. An
array of more cells than the spreadsheet computes (4,194,304, four whole columns) is #NUM!: the
objective cell holds an error on both roads and the solve says so (result 12), at once. Under the
limit the blank rows of the columns count, once each, as zeros: SUMPRODUCT(Sheet2!A:C*1) is the sum
of the variables, 30 at the optimum, and the MEDIAN of Sheet2!A:C+0 (three numbers and 3,145,725
zeros) is 0.

    test_whole_column_arrays_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book
from test_interpreter_road import RECALCULATION, with_options
from test_interpreter_workbooks_road import model_names, with_parts

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "5")]
ROADS = (("interpreter", INTERPRETER), ("recalculation", RECALCULATION))

# (objective in Sheet1!D1, entered as an array formula, result code, objective at the end: None
# for an error value).
CASES = [
    ("=SUMPRODUCT(Sheet2!A:E*1)", False, 12, None),  # five whole columns
    ("=MEDIAN(Sheet2!A:XFD+0)+SUM(B1:B3)", True, 12, None),  # the whole sheet
    ("=MEDIAN(Sheet2!A:J+0)+SUM(B1:B3)", True, 12, None),  # ten whole columns
    ("=SUMPRODUCT(Sheet2!A:C*1)", False, 0, 30),  # 10 + 10 + 10
    ("=SUMPRODUCT(Sheet2!A:D*1)", False, 0, 30),  # four whole columns: at the limit
    ("=MEDIAN(Sheet2!A:C+0)+SUM(B1:B3)", True, 0, 30),  # the median of the zeros, 0, and 30
    ("=MEDIAN(Sheet2!A:C)+SUM(B1:B3)", False, 0, 40),  # blanks left out: the median 10, and 30
    ("=LARGE(Sheet2!A:B+0,3)+SUM(B1:B3)", True, 0, 30),  # 10, 10, then the zeros
]


class WholeColumnArraysRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, objective, array):
        cells = {"B1": 1, "B2": 2, "B3": 3, "D1": objective}
        names = model_names("Sheet1!$D$1", "Sheet1!$B$1:$B$3", [("Sheet1!$B$1:$B$3", 1, 10)], eng=1, lin=0)
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Sheet1", cells), ("Sheet2", {"A1": "=Sheet1!B1", "B1": "=Sheet1!B2", "C1": "=Sheet1!B3"})],
                   [(n, 0, v) for n, v in names])
        if array:
            with_parts(path, {}, {"xl/worksheets/sheet1.xml": [('<c r="D1"><f>', '<c r="D1"><f t="array" ref="D1">')]})
        return path

    def solve(self, book, options):
        """The result code and the objective's text as the solve prints them."""
        road = with_options(book, os.path.join(self.folder.name, "road.xlsx"), options)
        rc, out, err = self.run_xlhost("solve", road, "--quiet")
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        objective = [line.split("\t")[2] for line in lines if line.startswith("Objective\tSheet1!$D$1\t")]
        return int(lines[0].split("\t")[0].split()[1]), objective[0], out

    def test_arrays_past_the_limit_are_errors_and_tails_under_it_count_on_both_roads(self):
        for objective, array, code, expected in CASES:
            for road, options in ROADS:
                with self.subTest(objective=objective, road=road):
                    result, value, out = self.solve(self.book(objective, array), options)
                    self.assertEqual(result, code, out)
                    if expected is None:
                        self.assertIn("Excel error value returned at cell $D$1.", out)
                        self.assertEqual(value, "#NUM!", out)
                    else:
                        self.assertAlmostEqual(float(value), expected, places=6, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
