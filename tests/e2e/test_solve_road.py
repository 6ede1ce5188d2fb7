#!/usr/bin/python3
"""The solve road of Ambrel32.xll through xlhost on workbooks written here: a model whose variable
blocks alternate between two sheets is solved and restored, and every cell gets its own value back.

    test_solve_road.py XLHOST AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

XLHOST = ADDIN = None


# Blocks Sheet1!A1, Sheet2!A1:B1, Sheet1!C1 holding 1, 2, 3, 4; max A1 + 2 C1 + 3 Sheet2!A1 + 4 Sheet2!B1
# with the four summing to at most 10: all of it on Sheet2!B1, 40.
INTERLEAVED = (
    [("Sheet1", {"A1": 1, "C1": 4, "D1": "=A1+2*C1+3*Sheet2!A1+4*Sheet2!B1", "D2": "=A1+C1+Sheet2!A1+Sheet2!B1"}),
     ("Sheet2", {"A1": 2, "B1": 3})],
    [("solver_adj", 0, "Sheet1!$A$1"), ("solver_adj1", 0, "Sheet2!$A$1:$B$1"), ("solver_adj2", 0, "Sheet1!$C$1"),
     ("solver_opt", 0, "Sheet1!$D$1"), ("solver_typ", 0, "1"), ("solver_eng", 0, "2"), ("solver_lin", 0, "1"),
     ("solver_neg", 0, "1"), ("solver_num", 0, "1"), ("solver_lhs1", 0, "Sheet1!$D$2"), ("solver_rel1", 0, "1"),
     ("solver_rhs1", 0, "10")])


class SolveRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, sheets, names):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, sheets, names)
        return path

    def variables(self, stdout):
        return [line.split("\t")[1:] for line in stdout.splitlines() if line.startswith("Variable\t")]

    def test_interleaved_blocks_are_restored_cell_by_cell(self):
        book = self.book(*INTERLEAVED)
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        self.assertTrue(out.startswith("Result 0\t"), out)
        self.assertEqual(self.variables(out), [["Sheet1!$A$1", "0"], ["Sheet2!$A$1", "0"], ["Sheet2!$B$1", "10"],
                                               ["Sheet1!$C$1", "0"]])
        rc, out, err = self.run_xlhost("solve", book, "--restore")
        self.assertEqual(rc, 0, err)
        self.assertTrue(out.startswith("Result 0\t"), out)
        self.assertEqual(self.variables(out), [["Sheet1!$A$1", "1"], ["Sheet2!$A$1", "2"], ["Sheet2!$B$1", "3"],
                                               ["Sheet1!$C$1", "4"]])
        self.assertIn("Objective\tSheet1!$D$1\t27", out)  # 1 + 8 + 6 + 12, recalculated after the restore


if __name__ == "__main__":
    XLHOST, ADDIN = sys.argv[1:3]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:3]
    unittest.main()
