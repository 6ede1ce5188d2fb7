#!/usr/bin/python3
"""The interpreter's variable table on the road a user takes (xlhost solve with the registered
Ambrel32.xll, solver_dia 2): integer and binary variable cells read by formulas reach the same
optimum as on the recalculation road, and variable blocks that share a cell stop the interpreter's
build with error 36 naming that cell, every cell and hidden name left as it was.

    test_variable_table_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")]
RECALCULATION = [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")]

# max 3 A1 + 5 A2 + IF(A2, 0, 0) with A1 integer, A2 binary and A1 + 2 A2 <= 4.5 (A1 <= 10):
# A2 = 1 allows A1 = 2 (11), A2 = 0 allows A1 = 4 (12), so 12. The integer cell is also read by a
# cell formula that the constraint reads (B2).
MILP_CELLS = {"A1": 1, "A2": 0, "B1": "=3*A1+5*A2", "B2": "=A1+2*A2"}
MILP_NAMES = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1"),
              ("solver_eng", "2"), ("solver_lin", "1"), ("solver_neg", "1"), ("solver_num", "4"),
              ("solver_lhs1", "Sheet1!$B$2"), ("solver_rel1", "1"), ("solver_rhs1", "4.5"),
              ("solver_lhs2", "Sheet1!$A$1"), ("solver_rel2", "4"), ("solver_rhs2", '"integer"'),
              ("solver_lhs3", "Sheet1!$A$2"), ("solver_rel3", "5"), ("solver_rhs3", '"binary"'),
              ("solver_lhs4", "Sheet1!$A$1"), ("solver_rel4", "1"), ("solver_rhs4", "10")]

# Two variable blocks sharing B1: max A1 + B1 + C1 with each at most 5.
OVERLAP_CELLS = {"A1": 1, "B1": 2, "C1": 3, "D1": "=A1+B1+C1"}
OVERLAP_NAMES = [("solver_adj", "Sheet1!$A$1:$B$1"), ("solver_adj1", "Sheet1!$B$1:$C$1"),
                 ("solver_opt", "Sheet1!$D$1"), ("solver_typ", "1"), ("solver_eng", "2"), ("solver_lin", "1"),
                 ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$A$1:$C$1"),
                 ("solver_rel1", "1"), ("solver_rhs1", "5")]


class VariableTableRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, cells, names, road, name):
        path = os.path.join(self.folder.name, name)
        write_book(path, [("Sheet1", cells)], [(n, 0, v) for n, v in names + road])
        return path

    def solve(self, book, *options):
        rc, out, err = self.run_xlhost("solve", book, "--quiet", *options)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def test_integer_and_binary_cells_read_by_formulas(self):
        solutions = {}
        for label, road in (("interpreter", INTERPRETER), ("cells", RECALCULATION)):
            result, values, out = self.solve(self.book(MILP_CELLS, MILP_NAMES, road, label + ".xlsx"))
            self.assertEqual(result, 0, out)
            solutions[label] = values
        self.assertEqual(solutions["interpreter"], solutions["cells"])
        self.assertEqual(solutions["interpreter"]["Sheet1!$B$1"], 12)
        self.assertEqual(solutions["interpreter"]["Sheet1!$A$1"], 4)
        self.assertEqual(solutions["interpreter"]["Sheet1!$A$2"], 0)

    def test_blocks_sharing_a_cell_stop_the_interpreter_and_change_nothing(self):
        book = self.book(OVERLAP_CELLS, OVERLAP_NAMES, INTERPRETER, "overlap.xlsx")
        rc, before, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        saved = os.path.join(self.folder.name, "after.xlsx")
        result, values, out = self.solve(book, "--save", saved)
        self.assertEqual(result, 12, out)
        self.assertIn("Decision variable defined more than once at cell $B$1", out)
        self.assertEqual(values, {"Sheet1!$D$1": 6, "Sheet1!$A$1": 1, "Sheet1!$B$1": 2, "Sheet1!$C$1": 3})
        rc, after, err = self.run_xlhost("show", saved)
        self.assertEqual(rc, 0, err)
        self.assertEqual(after, before)
        # The recalculation road takes the shared cell as one variable: 15.
        result, values, out = self.solve(self.book(OVERLAP_CELLS, OVERLAP_NAMES, RECALCULATION, "cells.xlsx"))
        self.assertEqual(result, 0, out)
        self.assertEqual(values["Sheet1!$D$1"], 15)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
