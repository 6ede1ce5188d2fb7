#!/usr/bin/python3
"""The nonsmooth transformation on the road a user takes (xlhost with Ambrel32.xll).

A solve on the interpreter road with solver_ntr 1 rewrites ABS, MAX, IF, AND and OR over decision
variables into added binary and continuous variables and linear rows; the simplex engine with
integers then reaches the optimum GLPK finds for a hand-written formulation of the same model
(tests/interp/frontend/milp/make_transform_glpk.py -> transformation_glpk.json). At the solution
the spreadsheet's value of every rewritten construct equals the model's, and no cell but the
model's own variable cells changed: an added variable has no cell. Without the flag the model
solves as before. Check Model with solver_mtr 1 and solver_rtr 1 on the Transformed tab writes the
Transformation report with one row per added variable and constraint.

    test_transformation_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import json
import os
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase
import test_interpreter_road as road

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "transformation_glpk.json")) as f:
    GLPK = json.load(f)

TRANSFORMED = road.INTERPRETER + [("solver_ntr", "1")]
CHECK = [("solver_int", "1"), ("solver_mda", "2"), ("solver_dia", "3"), ("solver_mtr", "1"), ("solver_rtr", "1")]


def lp(cells, variables, objective, kind, constraints, **extra):
    """A model for the simplex engine: (sheets, names) with the constraints as (lhs, rel, rhs)."""
    names = [("solver_adj", variables), ("solver_opt", objective), ("solver_typ", kind), ("solver_eng", "2"),
             ("solver_lin", "1"), ("solver_neg", "2"), ("solver_num", str(len(constraints)))]
    for k, (lhs, rel, rhs) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", lhs), (f"solver_rel{k}", str(rel)), (f"solver_rhs{k}", rhs)]
    names += list(extra.items())
    return [("Sheet1", cells)], names


def within(cells, low, high):
    return [(cells, 1, str(high)), (cells, 3, str(low))]


# The GLPK models by name, each as a workbook whose rewritten constructs sit in cells of their own
# (column C) with the objective summing them in D1; `constructs` computes each such cell from the
# variable values, as the spreadsheet defines it.
DATA = [(0, 1), (1, 3), (2, 2), (3, 5)]
MODELS = {
    # min sum |y - a - b x| over four points, a and b in [-10, 10].
    "absolute_deviations": (
        lp(dict({f"C{k}": f"=ABS({y}-A1-{x}*A2)" for k, (x, y) in enumerate(DATA, 1)}, A1=0, A2=0,
                D1="=SUM(C1:C4)", F1="data", F2=7),
           "Sheet1!$A$1:$A$2", "Sheet1!$D$1", "2", within("Sheet1!$A$1:$A$2", -10, 10)),
        lambda v: {f"C{k}": abs(y - v["A1"] - x * v["A2"]) for k, (x, y) in enumerate(DATA, 1)}),
    # min max(x1 + x2 - 4, 2 x1 - x2, 3 - x1), both in [-5, 5].
    "minimax": (
        lp({"A1": 0, "A2": 0, "C1": "=MAX(A1+A2-4,2*A1-A2,3-A1)", "D1": "=C1"},
           "Sheet1!$A$1:$A$2", "Sheet1!$D$1", "2", within("Sheet1!$A$1:$A$2", -5, 5)),
        lambda v: {"C1": max(v["A1"] + v["A2"] - 4, 2 * v["A1"] - v["A2"], 3 - v["A1"])}),
    # min MAX(C1:C3) over formula cells A1 + 1, A2 + 2 and 5 - A1 - A2, both in [0, 10]: the range
    # form is rewritten like MAX(C1,C2,C3).
    "max_over_formula_cells": (
        lp({"A1": 0, "A2": 0, "C1": "=A1+1", "C2": "=A2+2", "C3": "=5-A1-A2", "D1": "=MAX(C1:C3)"},
           "Sheet1!$A$1:$A$2", "Sheet1!$D$1", "2", within("Sheet1!$A$1:$A$2", 0, 10)),
        lambda v: {"D1": max(v["A1"] + 1, v["A2"] + 2, 5 - v["A1"] - v["A2"])}),
    # max MIN(C1:C3) over 2 A1, A2 + 1 and 6 - A1 - A2, both in [0, 10].
    "min_over_formula_cells": (
        lp({"A1": 0, "A2": 0, "C1": "=2*A1", "C2": "=A2+1", "C3": "=6-A1-A2", "D1": "=MIN(C1:C3)"},
           "Sheet1!$A$1:$A$2", "Sheet1!$D$1", "1", within("Sheet1!$A$1:$A$2", 0, 10)),
        lambda v: {"D1": min(2 * v["A1"], v["A2"] + 1, 6 - v["A1"] - v["A2"])}),
    # max IF(B1, 3 A1 + 1, 2 A2 + 4) with B1 binary, A1 + A2 <= 4, both in [0, 5].
    "if_on_a_binary": (
        lp({"A1": 0, "A2": 0, "B1": 0, "C1": "=IF(B1,3*A1+1,2*A2+4)", "D1": "=C1", "E1": "=A1+A2"},
           "Sheet1!$A$1:$A$2,Sheet1!$B$1", "Sheet1!$D$1", "1",
           within("Sheet1!$A$1:$A$2", 0, 5) + [("Sheet1!$B$1", 5, '"binary"'), ("Sheet1!$E$1", 1, "4")]),
        lambda v: {"C1": 3 * v["A1"] + 1 if round(v["B1"]) else 2 * v["A2"] + 4}),
    # max 5 AND(B1, B2) + 3 OR(B2, B3) - 2 B1 - 2 B2 - B3 over binaries.
    "and_or_of_binaries": (
        lp({"B1": 0, "B2": 0, "B3": 0, "C1": "=AND(B1,B2)", "C2": "=OR(B2,B3)",
            "D1": "=5*C1+3*C2-2*B1-2*B2-B3"},
           "Sheet1!$B$1:$B$3", "Sheet1!$D$1", "1", [("Sheet1!$B$1:$B$3", 5, '"binary"')]),
        lambda v: {"C1": bool(round(v["B1"])) and bool(round(v["B2"])),
                   "C2": bool(round(v["B2"])) or bool(round(v["B3"]))}),
}


def cells_of(path):
    """Every filled cell of Sheet1: address -> (value, formula or None), values as saved."""
    formulas = openpyxl.load_workbook(path)["Sheet1"]
    values = openpyxl.load_workbook(path, data_only=True)["Sheet1"]
    out = {}
    for row in formulas.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            formula = cell.value if isinstance(cell.value, str) and cell.value.startswith("=") else None
            out[cell.coordinate] = (values[cell.coordinate].value, formula)
    return out


class TransformationRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    written = road.InterpreterRoad.written

    def solve_saved(self, model, options, name):
        book = road.with_options(self.written(model, name + ".xlsx"), os.path.join(self.folder.name, name + "-in.xlsx"),
                                 options)
        saved = os.path.join(self.folder.name, name + "-out.xlsx")
        rc, out, err = self.run_xlhost("solve", book, "--quiet", "--save", saved)
        self.assertEqual(rc, 0, err)
        result = int(out.splitlines()[0].split("\t")[0].split()[1])
        return result, book, saved, out

    def test_nonsmooth_models_reach_the_glpk_optimum_and_touch_only_their_variable_cells(self):
        for name, (model, constructs) in MODELS.items():
            with self.subTest(name):
                result, book, saved, out = self.solve_saved(model, TRANSFORMED, name)
                self.assertEqual(result, 0, out)
                before, after = cells_of(book), cells_of(saved)
                objective = after["D1"][0]
                self.assertAlmostEqual(objective, GLPK[name], places=6, msg=out)
                # The variable cells are the only constants that moved; no cell was added.
                variables = {c for c, (value, formula) in before.items() if formula is None and c[0] in "AB"}
                self.assertEqual(sorted(after), sorted(before), out)
                for cell, (value, formula) in before.items():
                    self.assertEqual(after[cell][1], formula, cell)
                    if formula is None and cell not in variables:
                        self.assertEqual(after[cell][0], value, cell)
                # Each rewritten construct as the spreadsheet computes it from the solution.
                point = {c: after[c][0] for c in variables}
                for cell, value in constructs(point).items():
                    self.assertAlmostEqual(float(after[cell][0]), float(value), places=6, msg=f"{cell}\n{out}")

    def test_restoring_the_original_values_leaves_every_cell_as_it_was(self):
        for name in ("absolute_deviations", "if_on_a_binary"):
            with self.subTest(name):
                model = MODELS[name][0]
                book = road.with_options(self.written(model, name + ".xlsx"),
                                         os.path.join(self.folder.name, name + "-in.xlsx"), TRANSFORMED)
                saved = os.path.join(self.folder.name, name + "-restored.xlsx")
                rc, out, err = self.run_xlhost("solve", book, "--quiet", "--restore", "--save", saved)
                self.assertEqual(rc, 0, err)
                self.assertTrue(out.startswith("Result 0"), out)
                # The book as the spreadsheet recalculates it untouched.
                untouched = os.path.join(self.folder.name, name + "-untouched.xlsx")
                rc, shown, err = self.run_xlhost("show", book, "A1", "--save", untouched)
                self.assertEqual(rc, 0, err)
                self.assertEqual(cells_of(saved), cells_of(untouched), out)

    def test_the_answer_report_describes_the_users_model_only(self):
        # The engine's record of the transformed IF model counts five variables and eight rows; the
        # report lists the model's own three variable cells and its own constraint, nothing added.
        model = MODELS["if_on_a_binary"][0]
        book = road.with_options(self.written(model, "answer.xlsx"), os.path.join(self.folder.name, "answer-in.xlsx"),
                                 TRANSFORMED)
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(1)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Answer Report 1"]
        rows = [[ws.cell(row=r, column=c).value for c in range(1, 8)] for r in range(1, ws.max_row + 1)]
        titles = {r[0]: k for k, r in enumerate(rows) if r[0]}
        adjustable = [r for r in rows[titles["Adjustable Cells"] + 2:titles["Constraints"]] if r[1]]
        self.assertEqual([r[1] for r in adjustable], ["$A$1", "$A$2", "$B$1"])
        self.assertEqual([r[4] for r in adjustable], [4, 0, 1])  # 3 A1 + 1 = 13 beats 2 A2 + 4 = 12
        constraints = [r for r in rows[titles["Constraints"] + 2:] if r[1]]
        # The row, then the bounds in the model's order (A1:A2 <= 5, A1:A2 >= 0, B1 binary).
        self.assertEqual([r[1] for r in constraints], ["$E$1", "$A$1", "$A$2", "$A$1", "$A$2", "$B$1"])

    def test_without_the_flag_the_model_solves_as_before(self):
        # The simplex engine on ABS and MAX without the rewrite: the same answer as the recalculation road.
        for name in ("absolute_deviations", "minimax"):
            with self.subTest(name):
                model = MODELS[name][0]
                plain = road.InterpreterRoad.solve(self, self.written(model), road.INTERPRETER)
                cells = road.InterpreterRoad.solve(self, self.written(model), road.RECALCULATION)
                self.assertEqual(plain[0], cells[0], plain[2] + cells[2])
                self.assertNotEqual(plain[0], 0, plain[2])

    def check_model(self, model):
        """The Transformation report Check Model writes on the Transformed tab: rows of Sheet A to D,
        or None when no report sheet was added."""
        book = road.with_options(self.written(model), os.path.join(self.folder.name, "check.xlsx"), CHECK)
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["menu Ambre&lite...", "click Model", "tab Transformed", 'click "Check Model"',
                               "click Close", "click Close"]) + "\n")
        saved = os.path.join(self.folder.name, "checked.xlsx")
        rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
        self.assertEqual(rc, 0, err + out)
        wb = openpyxl.load_workbook(saved)
        if "Transformation Report 1" not in wb.sheetnames:
            return None
        ws = wb["Transformation Report 1"]
        return [[ws.cell(row=r, column=c).value for c in range(1, 5)] for r in range(1, ws.max_row + 1)]

    def report_tables(self, rows):
        """(counts lines A4:A7, variable rows, constraint rows) of a Transformation report."""
        counts = [rows[r][0] for r in range(3, 7)]
        body = [r[1:] for r in rows[9:]]
        split = next(k for k, r in enumerate(body) if r[0] == "Constraints")
        return counts, body[:split], body[split + 2:]

    def test_check_model_lists_each_added_variable_and_constraint(self):
        # =ABS(A1): a binary and a continuous variable, six rows; =MAX(A1:A3): two continuous and
        # two binary variables, eight rows; =IF(B1,A1,A2) with B1 binary: one variable, four rows.
        # Each model has one row of its own besides the bounds (D1 <= 8).
        row = [("Sheet1!$D$1", 1, "8")]
        abs_model = lp({"A1": -2, "C1": "=ABS(A1)", "D1": "=2*A1"}, "Sheet1!$A$1", "Sheet1!$C$1", "2",
                       within("Sheet1!$A$1", -5, 5) + row)
        max_model = lp({"A1": 1, "A2": 2, "A3": 3, "C1": "=MAX(A1:A3)", "D1": "=2*A1"}, "Sheet1!$A$1:$A$3",
                       "Sheet1!$C$1", "2", within("Sheet1!$A$1:$A$3", -5, 5) + row)
        if_model = lp({"A1": 1, "A2": 2, "B1": 0, "C1": "=IF(B1,A1,A2)", "D1": "=2*A1"},
                      "Sheet1!$A$1:$A$2,Sheet1!$B$1", "Sheet1!$C$1", "1",
                      within("Sheet1!$A$1:$A$2", 0, 5) + [("Sheet1!$B$1", 5, '"binary"')] + row)
        cases = [(abs_model, 1, "ABS", 2, 6, {"Binary": 1, "Continuous": 1}),
                 (max_model, 3, "MAX", 4, 8, {"Binary": 2, "Continuous": 2}),
                 (if_model, 3, "IF", 1, 4, {"Continuous": 1})]
        for model, variables, origin, added, rows, types in cases:
            with self.subTest(origin):
                report = self.check_model(model)
                self.assertIsNotNone(report)
                self.assertTrue(report[0][0].endswith(" Transformation Report"))
                counts, added_variables, added_rows = self.report_tables(report)
                self.assertEqual(counts, [f"Number of Artificial Variables: {added}",
                                          f"Number of Original Variables: {variables}",
                                          f"Number of Artificial Constraints: {rows}",
                                          "Number of Original Constraints: 1"])
                self.assertEqual(len(added_variables), added)
                self.assertEqual(len(added_rows), rows)
                for created, kind, _type in added_variables + added_rows:
                    self.assertEqual((created, kind), ("Sheet1!$C$1", origin))
                found = {}
                for _created, _kind, type_text in added_variables:
                    found[type_text] = found.get(type_text, 0) + 1
                self.assertEqual(found, types)
                for _created, _kind, type_text in added_rows:
                    self.assertIn(type_text, ("<= 0", ">= 0", None))

    def test_check_model_leaves_constructs_it_does_not_rewrite(self):
        # IF on a continuous cell and a plain equality comparison stay as written: no report.
        continuous_if = lp({"A1": 1, "A2": 2, "B1": 0.5, "C1": "=IF(B1,A1,A2)"}, "Sheet1!$A$1:$A$2,Sheet1!$B$1",
                           "Sheet1!$C$1", "1", within("Sheet1!$A$1:$A$2", 0, 5) + within("Sheet1!$B$1", 0, 1))
        equality = lp({"A1": 1, "B1": 2, "C1": "=A1=B1", "D1": "=A1+B1"}, "Sheet1!$A$1,Sheet1!$B$1",
                      "Sheet1!$D$1", "1", within("Sheet1!$A$1:$B$1", 0, 5) + [("Sheet1!$C$1", 1, "1")])
        for name, model in (("IF", continuous_if), ("=", equality)):
            with self.subTest(name):
                self.assertIsNone(self.check_model(model))


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    road.XLHOST, road.EXAMPLES, road.ADDIN = XLHOST, EXAMPLES, ADDIN
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
