#!/usr/bin/python3
"""Faults of a model named by cell, the same on both solve roads (the recalculation road and the
interpreter road the dialogs choose): an objective holding text, an error value in a right-side
cell or in a constraint cell, an integer, binary or alldifferent constraint on a cell that is no
variable cell (in a workbook that holds it, and added by a SolverAdd macro line), and formulas in
variable cells, which are refused before any cell changes and kept in the saved workbook. Each
gives one result and one message on both roads, the message naming the cell and no advice to try
the other road, which fails the same way; nothing is reported as a success and the variable cells
keep their values.

    test_fault_messages_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

import openpyxl

import test_hostile_model_road as hostile
from test_hostile_model_road import MODEL_ERROR, NAMES
from xlhost_road import RoadCase, write_book

XLHOST = EXAMPLES = ADDIN = None

ROADS = {
    "recalculation": hostile.ROADS["recalculation"],
    "interpreter": [("solver_int", "1"), ("solver_dia", "5")],
}

NOT_A_VARIABLE = "The cell $C$2 of an integer, binary or alldifferent constraint is not a variable cell."

# The hostile models' model (min B1 = A1 + A2 with B2 = A1 + A2 >= 4, optimum 4) with a number in C2,
# a cell outside the variable cells.
CELLS = dict(hostile.CELLS, C2=5)


def integer_on(relation):
    """A second constraint of the relation on C2, a cell outside the variable cells."""
    return [("solver_num", "2"), ("solver_lhs2", "Sheet1!$C$2"), ("solver_rel2", str(relation))]


# (case, cells changed, names changed, result, message lines)
CASES = [
    ("objective holding text", {"B1": "abc"}, [], 12, ["Type mismatch at cell $B$1."]),
    ("objective formula giving text", {"B1": '=IF(A1>0,"many","few")'}, [], 12,
     ["Type mismatch at cell $B$1."]),
    ("#DIV/0! in a right-side cell", {"D1": "=1/C1"}, [("solver_rhs1", "Sheet1!$D$1")], 12,
     ["Excel error value returned at cell $D$1."]),
    ("#DIV/0! in a constraint cell", {"B2": "=A1/C1"}, [], 12,
     ["Excel error value returned at cell $B$2."]),
    ("integer constraint on a cell that is no variable", {}, integer_on(4), 13, [MODEL_ERROR + " " + NOT_A_VARIABLE]),
    ("binary constraint on a cell that is no variable", {}, integer_on(5), 13, [MODEL_ERROR + " " + NOT_A_VARIABLE]),
    ("alldifferent constraint on a cell that is no variable", {}, integer_on(6), 13,
     [MODEL_ERROR + " " + NOT_A_VARIABLE]),
    ("formula in one variable cell", {"A1": "=100/6"}, [], 12,
     ["Decision variable with formula at cell $A$1."]),
    ("formulas in two variable cells", {"A1": "=100/6", "A2": "=20-SUM(A1)"}, [], 12,
     ["Decision variable with formula at cell $A$1."]),
]


def saved_formulas(path, cells):
    """The formula texts of the cells in the saved workbook, as openpyxl reads them."""
    sheet = openpyxl.load_workbook(path)["Sheet1"]
    return {c: str(sheet[c].value) for c in cells}


class FaultMessagesRoad(RoadCase):
    timeout = 600

    def setUp(self):
        super().setUp()
        self.register()

    def book(self, road, cells, names):
        path = os.path.join(self.folder.name, road + ".xlsx")
        chosen = dict(NAMES)
        chosen.update(names)
        chosen.update(ROADS[road])
        write_book(path, [("Sheet1", cells)], [(n, 0, v) for n, v in chosen.items()])
        return path

    def solve(self, road, cells, names):
        """(result, message lines, values by cell, saved path) of `xlhost solve --save` on the road."""
        saved = os.path.join(self.folder.name, road + "-saved.xlsx")
        rc, out, err = self.run_xlhost("solve", self.book(road, cells, names), "--save", saved)
        self.assertEqual(rc, 0, err)
        return (*hostile.solve_output(out), saved)

    def test_the_model_without_a_fault_solves_on_both_roads(self):
        for road in ROADS:
            with self.subTest(road=road):
                result, message, values, _ = self.solve(road, CELLS, [])
                self.assertEqual(result, 0, message)
                self.assertAlmostEqual(float(values["Sheet1!$B$1"]), 4)

    def test_each_fault_names_its_cell_alike_on_both_roads(self):
        for case, cells, names, result, message in CASES:
            for road in ROADS:
                with self.subTest(case=case, road=road):
                    got, text, values, _ = self.solve(road, dict(CELLS, **cells), names)
                    self.assertEqual((got, text), (result, message))
                    # Nothing was written: the variable cells show their start values (formulas
                    # in them are checked in the saved workbook below).
                    if not {"A1", "A2"} & cells.keys():
                        self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), ("1", "2"))

    def test_formulas_in_variable_cells_are_kept_in_the_saved_workbook(self):
        for case, cells in [("one", {"A1": "=100/6"}), ("two", {"A1": "=100/6", "A2": "=20-SUM(A1)"})]:
            for road in ROADS:
                with self.subTest(case=case, road=road):
                    result, _, values, saved = self.solve(road, dict(CELLS, **cells), [])
                    self.assertEqual(result, 12)
                    self.assertAlmostEqual(float(values["Sheet1!$A$1"]), 100 / 6)
                    expected = {"A1": "=100/6", "A2": cells.get("A2", "2")}
                    self.assertEqual(saved_formulas(saved, ["A1", "A2"]), expected)

    def test_an_integer_constraint_added_by_macro_on_a_cell_that_is_no_variable(self):
        """SolverAdd takes the constraint (its codes have none for it, and the variable cells may be
        chosen after it); the solve refuses the model and its Solver Results message names the cell."""
        for road in ROADS:
            with self.subTest(road=road):
                book = os.path.join(self.folder.name, road + "-macro.xlsx")
                write_book(book, [("Sheet1", CELLS)], [(n, 0, v) for n, v in ROADS[road]])
                lines, err, saved = self.run_macro(book, [
                    'SolverOk SetCell:="$B$1", MaxMinVal:=2, ByChange:="$A$1:$A$2", Engine:=2',
                    'SolverAdd CellRef:="$B$2", Relation:=3, FormulaText:="4"',
                    'SolverAdd CellRef:="$C$2", Relation:=4',
                    'SolverOptions AssumeNonNeg:=True',
                    'SolverSolve'])
                self.assertEqual(lines, ["SolverOk\t0", "SolverAdd\t0", "SolverAdd\t0", "SolverOptions\t0",
                                         "SolverSolve\t13"])
                self.assertIn(f'static 1154 "{MODEL_ERROR} {NOT_A_VARIABLE}"', err)
                rc, shown, err = self.run_xlhost("show", saved, "A1:A2")
                self.assertEqual(rc, 0, err)
                self.assertIn("Sheet1!A1\t1", shown)
                self.assertIn("Sheet1!A2\t2", shown)
                # The road's own names were left as they were by the macro.
                for name, value in ROADS[road]:
                    self.assertIn(f"{name}\t={value}", shown)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
