#!/usr/bin/python3
"""Faults of a model named by cell, the same on both solve roads (the recalculation road and the
interpreter road the dialogs choose): an objective holding text, an error value in a right-side
cell or in a constraint cell, an integer, binary or alldifferent constraint on a cell that is no
variable cell (in a workbook that holds it, and added by a SolverAdd macro line), formulas in
variable cells, which are refused before any cell changes and kept in the saved workbook, and text
(a number stored as text too) or an error value in a variable cell, refused alike and named with
what the cell holds (by `xlhost solve`, and by a SolverSolve macro line and its Solver Results
dialog). Each gives one result and one message on both roads, the message naming the cell and no
advice to try the other road, which fails the same way; nothing is reported as a success and the
variable cells keep their values. So does an objective that the sheet shows as an error value at the
point a run keeps, whatever computed that point: a whole-column SUMPRODUCT past the sheet's array
limit, by each engine.

    test_fault_messages_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest
import zipfile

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
VARIABLE_TEXT = "Decision variable with text at cell $A$2."
VARIABLE_ERROR = "Decision variable with error value at cell $A$2."


class ErrorConstant(str):
    """An error value typed into a cell (no formula), as a workbook keeps it."""


def with_error_constants(path, cells):
    """Rewrites the cells holding an ErrorConstant, which write_book wrote as text, as error values."""
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    xml = parts["xl/worksheets/sheet1.xml"].decode("utf-8")
    for cell, value in cells.items():
        if isinstance(value, ErrorConstant):
            written = f'<c r="{cell}" t="inlineStr"><is><t>{value}</t></is></c>'
            assert written in xml
            xml = xml.replace(written, f'<c r="{cell}" t="e"><v>{value}</v></c>')
    parts["xl/worksheets/sheet1.xml"] = xml.encode("utf-8")
    with zipfile.ZipFile(path, "w") as z:
        for n, data in parts.items():
            z.writestr(n, data)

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
    # SUM leaves text out: the sheet shows the objective 1 where a solve that took A2 as a number
    # would start from 13. Text is refused before anything changes, as a formula is.
    ("text in a variable cell", {"A2": "many"}, [], 12, [VARIABLE_TEXT]),
    ("a number stored as text in a variable cell", {"A2": "12", "B1": "=SUM(A1:A2)"}, [], 12, [VARIABLE_TEXT]),
    ("an error value in a variable cell", {"A2": ErrorConstant("#N/A")}, [], 12, [VARIABLE_ERROR]),
    ("a formula before text", {"A1": "=100/6", "A2": "many"}, [], 12,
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
        with_error_constants(path, cells)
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

    def test_a_cell_on_another_sheet_than_the_models_is_named_with_its_sheet(self):
        # The model of CELLS on Sheet1 with one of its cells moved to Sheet2: every message that
        # names a cell names Sheet2's with its sheet, alike on both roads (those of Sheet1 go
        # without, as in CASES). C1 is 0, so =Sheet1!A1/Sheet1!C1 is #DIV/0!.
        over = {"B1": "=Sheet2!A1+Sheet2!A2", "B2": "=Sheet2!A1+Sheet2!A2"}
        cases = [
            ("#DIV/0! in a constraint cell", {"B12": "=Sheet1!A1/Sheet1!C1"}, {}, [("solver_lhs1", "Sheet2!$B$12")],
             12, "Excel error value returned at cell Sheet2!$B$12."),
            ("#DIV/0! in a right-side cell", {"B12": "=1/Sheet1!C1"}, {}, [("solver_rhs1", "Sheet2!$B$12")],
             12, "Excel error value returned at cell Sheet2!$B$12."),
            ("#DIV/0! in the objective", {"B12": "=Sheet1!A1/Sheet1!C1"}, {}, [("solver_opt", "Sheet2!$B$12")],
             12, "Excel error value returned at cell Sheet2!$B$12."),
            ("text in the objective", {"B12": "abc"}, {}, [("solver_opt", "Sheet2!$B$12")],
             12, "Type mismatch at cell Sheet2!$B$12."),
            ("TRUE in a constraint cell", {"B12": "=TRUE"}, {}, [("solver_lhs1", "Sheet2!$B$12")],
             12, "Type mismatch at cell Sheet2!$B$12."),
            ("text in a variable cell", {"A1": 1, "A2": "many"}, over, [("solver_adj", "Sheet2!$A$1:$A$2")],
             12, "Decision variable with text at cell Sheet2!$A$2."),
            ("a formula in a variable cell", {"A1": 1, "A2": "=1+1"}, over, [("solver_adj", "Sheet2!$A$1:$A$2")],
             12, "Decision variable with formula at cell Sheet2!$A$2."),
            ("an integer constraint on a cell that is no variable", {"C2": 5}, {},
             [("solver_num", "2"), ("solver_lhs2", "Sheet2!$C$2"), ("solver_rel2", "4")],
             13, MODEL_ERROR + " " + NOT_A_VARIABLE.replace("$C$2", "Sheet2!$C$2")),
        ]
        for case, other, cells, names, result, message in cases:
            for road in ROADS:
                with self.subTest(case=case, road=road):
                    path = os.path.join(self.folder.name, road + "-two-sheets.xlsx")
                    chosen = dict(NAMES)
                    chosen.update(names)
                    chosen.update(ROADS[road])
                    write_book(path, [("Sheet1", dict(CELLS, **cells)), ("Sheet2", other)],
                               [(n, 0, v) for n, v in chosen.items()])
                    rc, out, err = self.run_xlhost("solve", path, "--quiet")
                    self.assertEqual(rc, 0, err)
                    # The first line: whether the advice line follows is another matter.
                    got, lines, _ = hostile.solve_output(out)
                    self.assertEqual((got, lines[0]), (result, message))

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

    def test_an_objective_the_sheet_shows_as_an_error_value_ends_no_run_as_a_success(self):
        # D1 multiplies 5 whole columns of Sheet2 (5 x 1048576 cells, past the sheet's 4,194,304):
        # the sheet answers #NUM!, at the start and at any point. Maximising it with the variables
        # at most 10 ends with the cell named, on every engine and road, and the start values kept.
        cells = {"B1": 1, "B2": 2, "B3": 3, "D1": "=SUMPRODUCT(Sheet2!A:E*1)"}
        columns = {"A1": "=Sheet1!B1", "B1": "=Sheet1!B2", "C1": "=Sheet1!B3"}
        names = {"solver_adj": "Sheet1!$B$1:$B$3", "solver_opt": "Sheet1!$D$1", "solver_typ": "1",
                 "solver_neg": "1", "solver_num": "1", "solver_lhs1": "Sheet1!$B$1:$B$3", "solver_rel1": "1",
                 "solver_rhs1": "10"}
        for engine_name, engine in (("GRG", "1"), ("simplex", "2"), ("evolutionary", "3")):
            for road in ROADS:
                with self.subTest(engine=engine_name, road=road):
                    path = os.path.join(self.folder.name, f"{road}-{engine}.xlsx")
                    chosen = dict(names, solver_eng=engine, **dict(ROADS[road]))
                    write_book(path, [("Sheet1", cells), ("Sheet2", columns)], [(n, 0, v) for n, v in chosen.items()])
                    rc, out, err = self.run_xlhost("solve", path, "--quiet")
                    self.assertEqual(rc, 0, err)
                    result, message, values = hostile.solve_output(out)
                    self.assertEqual((result, message), (12, ["Excel error value returned at cell $D$1."]))
                    self.assertEqual([values[f"Sheet1!$B${k}"] for k in (1, 2, 3)], ["1", "2", "3"])

    def test_text_in_a_variable_cell_is_named_by_a_solver_solve_macro_line_and_its_results_dialog(self):
        for road in ROADS:
            with self.subTest(road=road):
                book = os.path.join(self.folder.name, road + "-text.xlsx")
                write_book(book, [("Sheet1", dict(CELLS, A2="many"))], [(n, 0, v) for n, v in ROADS[road]])
                lines, err, saved = self.run_macro(book, [
                    'SolverOk SetCell:="$B$1", MaxMinVal:=2, ByChange:="$A$1:$A$2", Engine:=2',
                    'SolverAdd CellRef:="$B$2", Relation:=3, FormulaText:="4"',
                    'SolverSolve'])
                self.assertEqual(lines, ["SolverOk\t0", "SolverAdd\t0", "SolverSolve\t12"])
                self.assertIn(f'static 1154 "{VARIABLE_TEXT}', err)
                rc, shown, err = self.run_xlhost("show", saved, "A1:A2")
                self.assertEqual(rc, 0, err)
                self.assertIn("Sheet1!A1\t1", shown)
                self.assertIn("Sheet1!A2\tmany", shown)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
