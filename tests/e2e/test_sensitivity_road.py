"""The Sensitivity report on the road a user takes: Ambrel32.xll registered, a macro that solves and
asks for the report in its finish line (`ReportArray:=Array(2)`) run by `xlhost run`, the saved
workbook read back with openpyxl. LP values are compared with GLPK's ranging of the same models
(sensitivity_glpk.json, written by make_sensitivity_glpk.py); the GRG layout's multiplier with the
objective's change per unit of right side found by solving again with the right side moved.

    test_sensitivity_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import json
import os
import shutil
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase, write_book

EXAMPLES = None
HERE = os.path.dirname(os.path.abspath(__file__))
INF = 1e30


def column(k):
    return chr(ord("A") + k)


def lp_book(path, model):
    """The model on sheet Model: variables in row 2 (labels above), the objective's coefficients in
    row 3 with the objective beside them, one constraint row each from row 5 with its value and limit."""
    cells, names = lp_model(model)
    write_book(path, [("Model", cells)], names)


def lp_model(model):
    """The cells and hidden names of lp_book's sheet."""
    nv = len(model["variables"])
    used, limit = column(nv + 1), column(nv + 2)
    cells = {"A2": '="Quantity"', "A3": '="Objective"', f"{used}1": '="Used"', f"{limit}1": '="Limit"'}
    for j, name in enumerate(model["variables"]):
        cells[f"{column(j + 1)}1"] = f'="{name}"'
        cells[f"{column(j + 1)}2"] = 0
        cells[f"{column(j + 1)}3"] = model["objective"][j]

    def total(row):
        return "=" + "+".join(f"{column(j + 1)}{row}*{column(j + 1)}$2" for j in range(nv))
    cells[f"{used}3"] = total(3)
    names = [("solver_adj", 0, f"Model!$B$2:${column(nv)}$2"), ("solver_opt", 0, f"Model!${used}$3"),
             ("solver_typ", 0, "1" if model["sense"] == "max" else "2"), ("solver_eng", 0, "2"),
             ("solver_neg", 0, "1"), ("solver_num", 0, str(len(model["rows"])))]
    for i, (label, coeffs, rel, rhs) in enumerate(model["rows"]):
        r = 5 + i
        cells[f"A{r}"] = f'="{label}"'
        for j, c in enumerate(coeffs):
            cells[f"{column(j + 1)}{r}"] = c
        cells[f"{used}{r}"] = total(r)
        cells[f"{limit}{r}"] = rhs
        names += [(f"solver_lhs{i + 1}", 0, f"Model!${used}${r}"), (f"solver_rel{i + 1}", 0, str({"<=": 1, "=": 2, ">=": 3}[rel])),
                  (f"solver_rhs{i + 1}", 0, f"Model!${limit}${r}")]
    return cells, names


class SensitivityRoad(RoadCase):
    def run_lines(self, book, lines):
        return self.run_macro(book, lines)

    def solve_with_report(self, book, keep=1):
        out, err, saved = self.run_lines(book, ["SolverSolve UserFinish:=True",
                                                f"SolverFinish KeepFinal:={keep}, ReportArray:=Array(2)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        return openpyxl.load_workbook(saved)

    @staticmethod
    def row(ws, r, columns="BCDEFGH"):
        return [ws[f"{c}{r}"].value for c in columns]

    def assertAmount(self, got, want, what):
        if want >= INF:
            self.assertEqual(got, INF, what)
        else:
            self.assertIsInstance(got, (int, float), what)
            self.assertAlmostEqual(got, want, delta=1e-4 * max(1, abs(want)), msg=what)

    def test_the_product_mix_report_layout(self):
        self.register()
        book = os.path.join(self.folder.name, "product-mix.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), book)
        wb = self.solve_with_report(book)
        self.assertEqual(wb.sheetnames, ["Sensitivity Report 1", "Sheet1"])
        self.assertEqual(wb.active.title, "Sheet1")
        ws = wb["Sensitivity Report 1"]
        self.assertTrue(ws["A1"].value.startswith("Microsoft Excel ") and ws["A1"].value.endswith(" Sensitivity Report"))
        self.assertEqual(ws["A2"].value, "Worksheet: [product-mix.xlsx]Sheet1")
        self.assertTrue(ws["A3"].value.startswith("Report Created: "))
        self.assertEqual(ws["A5"].value, "Target Cell (Max)")
        self.assertEqual(self.row(ws, 6, "BCD"), ["Cell", "Name", "Final Value"])
        self.assertEqual(self.row(ws, 7, "BCD"), ["$F$12", "Profit Available", 1425])
        self.assertEqual(ws["A9"].value, "Adjustable Cells")
        self.assertEqual(self.row(ws, 10), [None, None, "Final", "Reduced", "Objective", "Allowable", "Allowable"])
        self.assertEqual(self.row(ws, 11), ["Cell", "Name", "Value", "Cost", "Coefficient", "Increase", "Decrease"])
        self.assertEqual(self.row(ws, 12, "BCD"), ["$B$4", "Quantity Tables", 0])
        self.assertEqual(self.row(ws, 14, "BCD"), ["$D$4", "Quantity Desks", 30])
        self.assertEqual(ws["A16"].value, "Constraints")
        self.assertEqual(self.row(ws, 17), [None, None, "Final", "Shadow", "Constraint", "Allowable", "Allowable"])
        self.assertEqual(self.row(ws, 18), ["Cell", "Name", "Value", "Price", "R.H. Side", "Increase", "Decrease"])
        self.assertEqual(self.row(ws, 19, "BCD"), ["$E$8", "Wood (board feet) Used", 195])
        self.assertEqual(self.row(ws, 21, "BCD"), ["$E$10", "Finishing (hours) Used", 60])
        self.assertTrue(all(v is None for v in self.row(ws, 22, "ABCDEFGH")))

    def test_outlined_blocks_have_title_rows_and_an_empty_row_after_them(self):
        self.register()
        book = os.path.join(self.folder.name, "product-mix.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), book)
        out, err, saved = self.run_lines(book, ["SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(2), OutlineReports:=True"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Sensitivity Report 1"]
        self.assertEqual([ws[f"B{r}"].value for r in range(11, 26)],
                         ["Cell", "$B$4:$D$4   ", "$B$4", "$C$4", "$D$4", None, None, None, None,
                          "Cell", "$E$8:$E$10<=$F$8:$F$10   ", "$E$8", "$E$9", "$E$10", None])
        self.assertEqual((ws["A9"].value, ws["A18"].value), ("Adjustable Cells", "Constraints"))
        self.assertEqual((ws["D15"].value, ws["D24"].value), (30, 60))
        self.assertEqual(ws["E23"].value, 11.25)  # the labour row's price stays on its row

    def test_lp_values_equal_glpk_ranging(self):
        self.register()
        with open(os.path.join(HERE, "sensitivity_glpk.json")) as f:
            models = json.load(f)
        for model in models:
            with self.subTest(model=model["name"]):
                book = os.path.join(self.folder.name, model["name"] + ".xlsx")
                lp_book(book, model)
                ws = self.solve_with_report(book)["Sensitivity Report 1"]
                nv, nc = len(model["variables"]), len(model["rows"])
                want = model["glpk"]
                for j, v in enumerate(want["variables"]):
                    got = self.row(ws, 12 + j, "CDEFGH")
                    self.assertEqual(got[0], f"Quantity {model['variables'][j]}")
                    for k, key in enumerate(["final", "reduced", "coefficient", "increase", "decrease"]):
                        self.assertAmount(got[1 + k], v[key], f"{model['name']} variable {j + 1} {key}")
                first = 12 + nv + 4
                self.assertEqual(ws[f"A{first - 3}"].value, "Constraints")
                for i, c in enumerate(want["constraints"]):
                    got = self.row(ws, first + i, "CDEFGH")
                    self.assertEqual(got[0], f"{model['rows'][i][0]} Used")
                    for k, key in enumerate(["final", "shadow", "rhs", "increase", "decrease"]):
                        self.assertAmount(got[1 + k], c[key], f"{model['name']} constraint {i + 1} {key}")
                self.assertIsNone(ws[f"B{first + nc}"].value)

    def nlp_book(self, path, limit):
        """min (x-3)^2 + (y-2)^2 with x + y <= limit, solved by the GRG engine."""
        write_book(path, [("Model", {"B1": '="x"', "C1": '="y"', "A2": '="Point"', "B2": 0, "C2": 0,
                                     "A3": '="Distance"', "D3": "=(B2-3)*(B2-3)+(C2-2)*(C2-2)",
                                     "A5": '="Budget"', "D5": "=B2+C2", "E5": limit})],
                   [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_opt", 0, "Model!$D$3"), ("solver_typ", 0, "2"),
                    ("solver_eng", 0, "1"), ("solver_neg", 0, "1"), ("solver_num", 0, "1"),
                    ("solver_lhs1", 0, "Model!$D$5"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "Model!$E$5")])

    def test_a_grg_solve_shows_reduced_gradients_and_lagrange_multipliers(self):
        self.register()
        book = os.path.join(self.folder.name, "nlp.xlsx")
        self.nlp_book(book, 4)
        ws = self.solve_with_report(book)["Sensitivity Report 1"]
        self.assertEqual(ws["A5"].value, "Target Cell (Min)")
        self.assertAlmostEqual(ws["D7"].value, 0.5, delta=1e-5)
        # Columns B to E only: no ranging without the engine's second section.
        self.assertEqual(self.row(ws, 10), [None, None, "Final", "Reduced", None, None, None])
        self.assertEqual(self.row(ws, 11), ["Cell", "Name", "Value", "Gradient", None, None, None])
        self.assertEqual(self.row(ws, 12, "BC"), ["$B$2", "Point x"])
        self.assertAlmostEqual(ws["D12"].value, 2.5, delta=1e-4)
        self.assertAlmostEqual(ws["D13"].value, 1.5, delta=1e-4)
        for r in (12, 13):  # both variables strictly inside their bounds
            self.assertAlmostEqual(ws[f"E{r}"].value, 0, delta=1e-4)
        self.assertEqual(ws["A15"].value, "Constraints")
        self.assertEqual(self.row(ws, 16), [None, None, "Final", "Lagrange", None, None, None])
        self.assertEqual(self.row(ws, 17), ["Cell", "Name", "Value", "Multiplier", None, None, None])
        self.assertEqual(self.row(ws, 18, "BC"), ["$D$5", "Budget"])
        self.assertAlmostEqual(ws["D18"].value, 4, delta=1e-4)
        multiplier = ws["E18"].value

        # The objective's change per unit of right side, by central difference over two more solves.
        optimum = {}
        for limit in (3.99, 4.01):
            moved = os.path.join(self.folder.name, f"nlp-{limit}.xlsx")
            self.nlp_book(moved, limit)
            _, err, saved = self.run_lines(moved, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"])
            point = openpyxl.load_workbook(saved)["Model"]
            x, y = point["B2"].value, point["C2"].value
            optimum[limit] = (x - 3) ** 2 + (y - 2) ** 2
        estimate = (optimum[4.01] - optimum[3.99]) / 0.02
        self.assertAlmostEqual(estimate, -1, delta=1e-3)  # (5 - b)^2 / 2 has slope -1 at b = 4
        self.assertAlmostEqual(multiplier, estimate, delta=2e-3)

    def test_without_constraints_the_table_reads_none(self):
        self.register()
        book = os.path.join(self.folder.name, "free.xlsx")
        write_book(book, [("Model", {"A2": '="Point"', "B2": 5, "D3": "=2*B2+1"})],
                   [("solver_adj", 0, "Model!$B$2"), ("solver_opt", 0, "Model!$D$3"), ("solver_typ", 0, "2"),
                    ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, "0")])
        ws = self.solve_with_report(book)["Sensitivity Report 1"]
        self.assertEqual(ws["B12"].value, "$B$2")
        self.assertEqual((ws["A14"].value, ws["B15"].value, ws["D15"].value), ("Constraints", "None", None))

    def test_a_value_of_goal_names_its_goal_and_shows_the_reached_value(self):
        self.register()
        book = os.path.join(self.folder.name, "product-mix.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), book)
        out, err, saved = self.run_lines(book, [
            'SolverOk SetCell:="$F$12", MaxMinVal:=3, ValueOf:=1000, ByChange:="$B$4:$D$4"',
            "SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1, ReportArray:=Array(2)"])
        self.assertEqual(out, ["SolverOk\t0", "SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Sensitivity Report 1"]
        self.assertEqual((ws["A5"].value, ws["B7"].value, ws["D7"].value), ("Target Cell (Value Of)", "$F$12", 1000))

    def test_a_solve_that_kept_no_report_data_writes_no_sheet(self):
        self.register()
        book = os.path.join(self.folder.name, "product-mix.xlsx")
        shutil.copy(os.path.join(EXAMPLES, "product-mix.xlsx"), book)
        out, err, saved = self.run_lines(book, ["SolverOptions BypassReports:=True", "SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(2)"])
        wb = openpyxl.load_workbook(saved)
        self.assertEqual(wb.sheetnames, ["Sheet1"])
        self.assertEqual(wb["Sheet1"]["D4"].value, 30)  # the solution is kept all the same


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
