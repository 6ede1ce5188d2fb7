#!/usr/bin/python3
"""Whole columns and rows and table references, as users write them, on both roads: each small
model below is written in one idiom, solved by `xlhost solve` on the interpreter road (solver_int 1,
solver_dia 5, the road the dialogs take) and on the recalculation road (solver_int 2), and its
optimum checked against the value computed by hand beside it. The table model of costs and weights
is also solved from the Solver Parameters dialog (`xlhost ui`) with the active cell inside the
table, on the road a user takes.

    test_range_idioms_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book
from test_interpreter_road import RECALCULATION, with_options
import test_interpreter_road as road
from test_interpreter_workbooks_road import model_names, with_table
from test_macro_solve_road import cell_values

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "5")]
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."


def with_items_table(path, totals=False):
    """The workbook with the table Items over A1:E4 of the first sheet (A1:E5 with a totals row)."""
    return with_table(path, "Items", "A1:E5" if totals else "A1:E4", ["Item", "Cost", "Weight", "Qty", "Line"], totals)


# ----- the skeleton of the coefficient models -----
# max c1 x + c2 y with x + y <= 4 and x, y <= 3 (x, y >= 0), x and y in X1, X2 of the first sheet,
# the objective in Y1: for c1 > c2 > 0 the optimum puts 3 on x and 1 on y, 3 c1 + c2 (and the
# other way round for c2 > c1).
def skeleton(objective):
    cells = {"X1": 0, "X2": 0, "Y1": objective, "Y2": "=X1+X2"}
    names = model_names("Sheet1!$Y$1", "Sheet1!$X$1:$X$2", [("Sheet1!$Y$2", 1, 4), ("Sheet1!$X$1:$X$2", 1, 3)])
    return cells, names


def best(c1, c2):
    return 3 * max(c1, c2) + min(c1, c2)


# A lookup list in E1:F3 (a 2, b 7, c 1) and numbers in C1:C3 (2, 3, 5) and on row 6 (C6 4, D6 6).
DATA = {"C1": 2, "C2": 3, "C3": 5, "E1": "a", "F1": 2, "E2": "b", "F2": 7, "E3": "c", "F3": 1, "C6": 4, "D6": 6}
# (idiom, objective, optimum by hand). SUM(C:C) = 2 + 3 + 5 + 4 = 14; SUM(6:6) = 4 + 6 = 10.
WHOLE = [
    ("SUM of a whole column", "=X1*SUM(C:C)+X2", best(14, 1)),                              # 43
    ("SUM of absolute whole columns", "=X1*SUM($C:$D)+X2", best(20, 1)),                    # 14 + 6: 61
    ("SUMPRODUCT of whole columns", "=X1*SUMPRODUCT(C:C,C:C)+X2", best(54, 1)),             # 4+9+25+16: 163
    ("SUMPRODUCT over an intersection of whole columns", "=X1*SUMPRODUCT(B:C C:D,C:C)+X2",  # B:C C:D is C:C
     best(54, 1)),                                                                            # 163
    ("VLOOKUP in whole columns", '=X1*VLOOKUP("b",E:F,2,FALSE)+X2', best(7, 1)),           # 22
    ("INDEX and MATCH of whole columns", '=X1*INDEX(F:F,MATCH("c",E:E,0))+X2*INDEX(F:F,MATCH("a",E:E,0))',
     best(1, 2)),                                                                             # 7
    ("SUMIF and COUNTIF of whole columns", '=X1*SUMIF(E:E,"<>b",F:F)+X2*COUNTIF(F:F,">1")',
     best(3, 2)),                                                                             # 2 + 1; 2, 7: 11
    ("SUM of a whole row", "=X1*SUM(6:6)+X2", best(10, 1)),                                 # 31
    ("SUM of another sheet's whole column", "=X1*SUM(Sheet2!A:A)+X2", best(10, 1)),         # 4 + 6: 31
]

# The table Items (Item, Cost, Weight, Qty, Line) with the rows a 9 4, b 10 5, c 20 5.
ROWS = [("a", 9, 4), ("b", 10, 5), ("c", 20, 5)]


def items(line, qty=(0, 0, 0), totals=None):
    cells = {"A1": "Item", "B1": "Cost", "C1": "Weight", "D1": "Qty", "E1": "Line"}
    for k, ((name, cost, weight), q) in enumerate(zip(ROWS, qty), 2):
        cells.update({f"A{k}": name, f"B{k}": cost, f"C{k}": weight, f"D{k}": q, f"E{k}": line.replace("{r}", str(k))})
    if totals:
        cells.update(totals)
    return cells


# The cost model: min SUM(Items[Line]) with the weight SUMPRODUCT(Items[Weight],Items[Qty]) >= 40
# and 0 <= Qty <= 4, each row's Line its cost times its Qty. By cost per weight b (2) comes before
# a (2.25) before c (4): b 4 (20 kg, 40), a 4 (16 kg, 36), then 0.8 of c for the last 4 kg (16):
# 92 at Qty (4, 4, 0.8), weight 40.
LINES = [
    ("[@Column]", "=[@Cost]*[@Qty]"),
    ("Table[@Column]", "=Items[@Cost]*Items[@Qty]"),
    ("[[#This Row],[Column]]", "=[[#This Row],[Cost]]*[[#This Row],[Qty]]"),
    ("Table[[#This Row],[Column]] and a cell", "=Items[[#This Row],[Cost]]*D{r}"),
    ("Table[@[ColA]:[ColB]]", "=(SUM(Items[@[Cost]:[Weight]])-[@Weight])*[@Qty]"),
]


def cost_model(line):
    cells = items(line)
    cells.update({"G1": "=SUM(Items[Line])", "G2": "=SUMPRODUCT(Items[Weight],Items[Qty])"})
    names = model_names("Sheet1!$G$1", "Sheet1!$D$2:$D$4", [("Sheet1!$G$2", 3, 40), ("Sheet1!$D$2:$D$4", 1, 4)],
                        typ=2)
    return cells, names


# Whole-table forms over Items with Qty 1 (so Line is the cost) and a totals row 5 whose Cost is
# SUM([Cost]) = 39, in the coefficient skeleton.
TABLE_FORMS = [
    ("Table[Column]", "=X1*SUM(Items[Weight])+X2", best(14, 1)),                           # 4+5+5: 43
    ("Table[#Data]", '=X1*VLOOKUP("b",Items[#Data],2,FALSE)+X2', best(10, 1)),             # 31
    # 20 cells on rows 1 to 4, "Total" and the sum on row 5: COUNTA 22.
    ("Table[#All]", '=X1*VLOOKUP("c",Items[#All],3,FALSE)+X2*COUNTA(Items[#All])', best(5, 22)),  # 71
    ("Table[#Headers]", '=X1*MATCH("Weight",Items[#Headers],0)+X2', best(3, 1)),            # 10
    ("Table[[ColA]:[ColC]]", "=X1*SUM(Items[[Cost]:[Weight]])+X2", best(53, 1)),           # 39 + 14: 160
    ("Table[#Totals]", "=X1*SUM(Items[#Totals])+X2", best(39, 1)),                          # 118
    # The name alone is the data rows: costs 39, weights 14, Qty 3, lines 39.
    ("Table", "=X1*SUM(Items)+X2", best(95, 1)),                                             # 286
    ("Table[[#Totals],[Column]]", "=X1*Items[[#Totals],[Cost]]+X2*INDEX(Items[[#Data],[Weight]],1)",
     best(39, 4)),                                                                            # 121
]


class RangeIdiomsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, sheets, names, name="model.xlsx"):
        path = os.path.join(self.folder.name, name)
        write_book(path, sheets, [(n, 0, v) for n, v in names])
        return path

    solve = road.InterpreterRoad.solve

    def assertOptimum(self, book, cell, expected, places=6):
        """Both roads reach the optimum computed by hand; the values of every cell alike."""
        results = {}
        for road, options in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            result, values, out = self.solve(book, options)
            self.assertEqual(result, 0, f"{road}: {out}")
            self.assertAlmostEqual(values[cell], expected, places=places, msg=f"{road}: {out}")
            results[road] = values
        for key, value in results["recalculation"].items():
            self.assertAlmostEqual(results["interpreter"][key], value, places=places, msg=key)
        return results["interpreter"]

    def test_whole_columns_and_rows_are_read_to_the_used_range(self):
        for idiom, objective, expected in WHOLE:
            with self.subTest(idiom):
                cells, names = skeleton(objective)
                cells.update(DATA)
                book = self.book([("Sheet1", cells), ("Sheet2", {"A1": 4, "A2": 6})], names)
                self.assertOptimum(book, "Sheet1!$Y$1", expected)

    def test_blank_variable_cells_below_the_used_range_belong_to_their_whole_column(self):
        # X10:X11 blank, below every cell in use: max SUM(X:X) - 0.5 X10 + 0.25 X11 is
        # max 0.5 X10 + 1.25 X11: X11 = 3, X10 = 1, 4.25. Without the variables in the column it
        # would be max -0.5 X10 + 0.25 X11, at (0, 3).
        cells = {"Y1": "=SUM(X:X)-0.5*X10+0.25*X11", "Y2": "=X10+X11"}
        names = model_names("Sheet1!$Y$1", "Sheet1!$X$10:$X$11", [("Sheet1!$Y$2", 1, 4), ("Sheet1!$X$10:$X$11", 1, 3)])
        values = self.assertOptimum(self.book([("Sheet1", cells)], names), "Sheet1!$Y$1", 4.25)
        self.assertEqual((values["Sheet1!$X$10"], values["Sheet1!$X$11"]), (1, 3))

    def test_each_own_row_form_of_a_table_reference_gives_the_cost_optimum(self):
        for idiom, line in LINES:
            with self.subTest(idiom):
                cells, names = cost_model(line)
                book = with_items_table(self.book([("Sheet1", cells)], names))
                values = self.assertOptimum(book, "Sheet1!$G$1", 92)
                for cell, qty in (("D2", 4), ("D3", 4), ("D4", 0.8)):
                    self.assertAlmostEqual(values[f"Sheet1!${cell[0]}${cell[1]}"], qty, places=6)

    def test_whole_table_forms_read_the_parts_they_name(self):
        totals = {"A5": "Total", "B5": "=SUM([Cost])"}
        for idiom, objective, expected in TABLE_FORMS:
            with self.subTest(idiom):
                cells, names = skeleton(objective)
                cells.update(items("=[@Cost]*[@Qty]", qty=(1, 1, 1), totals=totals))
                book = with_items_table(self.book([("Sheet1", cells)], names), totals=True)
                self.assertOptimum(book, "Sheet1!$Y$1", expected)

    def test_an_own_row_reference_outside_the_data_rows_is_the_error_value_of_its_cell(self):
        # Items[@Cost] on row 1, the table's header row, is #VALUE! on both roads; IFERROR reads it
        # there and the model solves: max 2 X1 + X2, 7.
        cells, names = skeleton("=X1*IFERROR(Items[@Cost],2)+X2")
        cells.update(items("=[@Cost]*[@Qty]", qty=(1, 1, 1)))
        book = with_items_table(self.book([("Sheet1", cells)], names))
        self.assertOptimum(book, "Sheet1!$Y$1", best(2, 1))

    def test_own_rows_are_the_formulas_rows_whatever_cell_is_active(self):
        # With D2 active, each row's Items[[#This Row],[Cost]] was once read on the active cell's
        # row: every line cost 9 a unit, and the solve reported success at (0, 4, 4), cost 120.
        for active in ("D2", "D4", "A1"):
            with self.subTest(active):
                cells, names = cost_model("=Items[[#This Row],[Cost]]*D{r}")
                book = with_options(with_items_table(self.book([("Sheet1", cells)], names)),
                                    os.path.join(self.folder.name, "road.xlsx"), INTERPRETER)
                out, err, saved = self.run_macro(book, [f'Range("{active}").Select', "SolverSolve UserFinish:=True"])
                self.assertEqual(out[0], "SolverSolve\t0", out)
                rc, shown, err = self.run_xlhost("show", saved, "D1:G4")
                values = cell_values(shown)
                self.assertEqual([round(float(values[c]), 6) for c in ("D2", "D3", "D4", "G1", "G2")],
                                 [4, 4, 0.8, 92, 40], shown)

    def test_the_cost_model_solved_from_the_dialog_keeps_a_feasible_optimum(self):
        # The form in every row, the active cell picked on row 3 of the table before the
        # menu: each row reads its own cost, the optimum 92 with the weight 40 is kept.
        cells, names = cost_model("=Items[[#This Row],[Cost]]*D{r}")
        book = with_items_table(self.book([("Sheet1", cells)], names))
        script = os.path.join(self.folder.name, "script.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["answer default", "pick D3", "menu Ambre&lite...", "click Solve",
                               "click OK"]) + "\n")
        saved = os.path.join(self.folder.name, "saved.xlsx")
        rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
        self.assertEqual(rc, 0, err + out)
        results = self.renderings(out, "Solver Results")[0][1]
        self.assertIn(f'static 1154 "{FOUND}"', results)
        rc, shown, err = self.run_xlhost("show", saved, "D1:G4")
        self.assertEqual(rc, 0, err)
        values = cell_values(shown)
        self.assertAlmostEqual(float(values["G1"]), 92, places=6)
        self.assertAlmostEqual(float(values["G2"]), 40, places=6)
        self.assertEqual([round(float(values[c]), 6) for c in ("D2", "D3", "D4")], [4, 4, 0.8])
        # The dialog chose the interpreter road.
        rc, shown, err = self.run_xlhost("show", saved)
        self.assertIn("solver_int\t=1", shown)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    del sys.argv[1:4]
    unittest.main()
