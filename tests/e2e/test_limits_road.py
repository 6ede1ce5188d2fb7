"""The Limits report on the road a user takes: Ambrel32.xll registered, a macro that solves and asks
for the report in its finish line (`ReportArray:=Array(3)`, the LP engine's third report) run by
`xlhost run`, the saved workbook read back with openpyxl and `xlhost show`. Each limit and the
target's value there are compared with two LPs per variable solved by hand with GLPK, the other
variables fixed at the optimum (limits_glpk.json, written by make_limits_glpk.py). Checked too: the
layout, the outline of two variable blocks (whose limits prove the second block was out of each
limit model), a model without target cell, the names and values left as the keep or restore choice
gives them, and a limit solve stopped by the user.

    test_limits_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import json
import os
import sys
import unittest

import openpyxl

from test_macro_solve_road import cell_values, names_of
from test_sensitivity_road import lp_book, lp_model
from xlhost_road import RoadCase, write_book

EXAMPLES = None
HERE = os.path.dirname(os.path.abspath(__file__))


class LimitsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve_with_report(self, book, keep=1, extra=(), finish="ReportArray:=Array(3)", options=()):
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True", *extra,
                                                f"SolverFinish KeepFinal:={keep}, {finish}"], *options)
        return out, err, saved

    def show(self, book, area):
        rc, out, err = self.run_xlhost("show", book, area)
        self.assertEqual(rc, 0, err)
        return cell_values(out), names_of(out)

    @staticmethod
    def row(ws, r, columns="BCDEFGHIJ"):
        return [round(v, 9) if isinstance(v, float) else v for v in (ws[f"{c}{r}"].value for c in columns)]

    def assertNear(self, got, want, what):
        self.assertIsInstance(got, (int, float), what)
        self.assertAlmostEqual(got, want, delta=1e-6 * max(1, abs(want)), msg=what)

    def test_the_product_mix_report_layout_and_what_it_leaves(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        _, names_before = self.show(book, "A1")
        out, err, saved = self.solve_with_report(book)
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        wb = openpyxl.load_workbook(saved)
        self.assertEqual(wb.sheetnames, ["Limits Report 1", "Sheet1"])
        self.assertEqual(wb.active.title, "Sheet1")
        ws = wb["Limits Report 1"]
        self.assertTrue(ws["A1"].value.startswith("Microsoft Excel ") and ws["A1"].value.endswith(" Limits Report"))
        self.assertRegex(ws["A1"].value, r"^Microsoft Excel \S+ Limits Report$")
        self.assertEqual(ws["A2"].value, "Worksheet: [product-mix.xlsx]Sheet1")
        self.assertTrue(ws["A3"].value.startswith("Report Created: "))
        self.assertEqual(self.row(ws, 6, "BCD"), [None, "Target", None])
        self.assertEqual(self.row(ws, 7, "BCD"), ["Cell", "Name", "Value"])
        self.assertEqual(self.row(ws, 8, "BCD"), ["$F$12", "Profit Available", 1425])
        self.assertEqual(self.row(ws, 11), [None, "Adjustable", None, None, "Lower", "Target", None, "Upper", "Target"])
        self.assertEqual(self.row(ws, 12), ["Cell", "Name", "Value", None, "Limit", "Result", None, "Limit", "Result"])
        # Tables: x2 and x3 move between 0 and their optimum alone; x1 cannot move.
        self.assertEqual(self.row(ws, 13), ["$B$4", "Quantity Tables", 0, None, 0, 1425, None, 0, 1425])
        self.assertEqual(self.row(ws, 14), ["$C$4", "Quantity Chairs", 15, None, 0, 1050, None, 15, 1425])
        self.assertEqual(self.row(ws, 15), ["$D$4", "Quantity Desks", 30, None, 0, 375, None, 30, 1425])
        self.assertTrue(all(v is None for v in self.row(ws, 16, "ABCDEFGHIJ")))
        # The solution is kept as the solve left it, and the names are those from before the report.
        values, names_after = self.show(saved, "B4:D4")
        self.assertEqual([float(values[c]) for c in ("B4", "C4", "D4")], [0, 15, 30])
        self.assertEqual(names_after, names_before)

    def test_restore_after_the_report_gives_back_the_values_from_before_the_solve(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        out, err, saved = self.solve_with_report(book, keep=2)
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        values, _ = self.show(saved, "B4:F12")
        self.assertEqual([float(values[c]) for c in ("B4", "C4", "D4", "F12")], [10, 10, 10, 800])
        self.assertIn("Limits Report 1", openpyxl.load_workbook(saved).sheetnames)

    def test_limits_equal_those_glpk_finds_with_the_other_variables_fixed(self):
        with open(os.path.join(HERE, "limits_glpk.json")) as f:
            models = json.load(f)
        for model in models:
            with self.subTest(model=model["name"]):
                book = os.path.join(self.folder.name, model["name"] + ".xlsx")
                lp_book(book, model)
                out, err, saved = self.solve_with_report(book)
                self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
                ws = openpyxl.load_workbook(saved)["Limits Report 1"]
                want = model["glpk"]
                self.assertNear(ws["D8"].value, want["target"], f"{model['name']} target")
                for j, v in enumerate(want["variables"]):
                    got = self.row(ws, 13 + j)
                    what = f"{model['name']} variable {j + 1}"
                    self.assertEqual(got[1], f"Quantity {model['variables'][j]}")
                    self.assertNear(got[2], v["final"], what + " final")
                    for column, key in ((4, "lower"), (5, "lower_target"), (7, "upper"), (8, "upper_target")):
                        if v[key] is not None:  # unbounded: the engine's last point, not a limit
                            self.assertNear(got[column], v[key], f"{what} {key}")
                # Every variable is back at the optimum after its two limit solves.
                values, _ = self.show(saved, "A1:F2")
                for j, v in enumerate(want["variables"]):
                    self.assertNear(float(values[f"{chr(ord('B') + j)}2"]), v["final"], f"{model['name']} kept {j + 1}")

    def two_block_book(self, path, target=True):
        """The product mix with its variables in solver_adj (B2:C2) and solver_adj1 (D2), commented;
        GLPK's limits of the product mix."""
        with open(os.path.join(HERE, "limits_glpk.json")) as f:
            product_mix = next(m for m in json.load(f) if m["name"] == "product-mix")
        cells, names = lp_model(product_mix)
        names = [n for n in names if n[0] not in ("solver_adj", "solver_opt")]
        names += [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_adj1", 0, "Model!$D$2"),
                  ("solver_var", 0, '"First"'), ("solver_var1", 0, '"Second"')]
        if target:
            names.append(("solver_opt", 0, "Model!$E$3"))
        write_book(path, [("Model", cells)], names)
        return product_mix["glpk"]

    def test_two_outlined_blocks_with_the_second_block_out_of_each_limit_model(self):
        book = os.path.join(self.folder.name, "blocks.xlsx")
        want = self.two_block_book(book)
        _, names_before = self.show(book, "A1")
        out, err, saved = self.solve_with_report(book, finish="ReportArray:=Array(3), OutlineReports:=True")
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Limits Report 1"]
        self.assertEqual([ws[f"B{r}"].value for r in range(13, 21)],
                         ["$B$2:$C$2   First", "$B$2", "$C$2", None, "$D$2   Second", "$D$2", None, None])
        for row, v in zip((14, 15, 18), want["variables"]):
            got = self.row(ws, row)
            for column, key in ((2, "final"), (4, "lower"), (5, "lower_target"), (7, "upper"), (8, "upper_target")):
                self.assertNear(got[column], v[key], f"row {row} {key}")
        _, names_after = self.show(saved, "A1")
        self.assertEqual(names_after["solver_adj1"], "=Model!$D$2")
        self.assertEqual(names_after, names_before)

    def test_a_model_without_target_gets_empty_target_columns_and_keeps_no_target_name(self):
        book = os.path.join(self.folder.name, "feasible.xlsx")
        want = self.two_block_book(book, target=False)
        out, err, saved = self.solve_with_report(book)
        self.assertEqual(out[0], "SolverSolve\t0", err)
        ws = openpyxl.load_workbook(saved)["Limits Report 1"]
        self.assertEqual(self.row(ws, 8, "BCD"), ["None", None, None])
        final = [ws[f"D{r}"].value for r in (13, 14, 15)]
        for r in (13, 14, 15):
            self.assertIsInstance(ws[f"F{r}"].value, (int, float))
            self.assertIsInstance(ws[f"I{r}"].value, (int, float))
            self.assertEqual((ws[f"G{r}"].value, ws[f"J{r}"].value), (None, None))
            self.assertLessEqual(ws[f"F{r}"].value, ws[f"D{r}"].value + 1e-9)
            self.assertGreaterEqual(ws[f"I{r}"].value, ws[f"D{r}"].value - 1e-9)
        _, names_after = self.show(saved, "A1")
        self.assertNotIn("solver_opt", names_after)
        values, _ = self.show(saved, "B2:D2")
        self.assertEqual([float(values[c]) for c in ("B2", "C2", "D2")], final)

    def test_a_limit_solve_stopped_by_the_user_removes_the_sheet_and_leaves_the_names(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        _, names_before = self.show(book, "A1")
        # Trial solutions are shown from the limit solves on; the first pause is answered Stop.
        out, err, saved = self.solve_with_report(book, extra=["SolverOptions StepThru:=True"],
                                                 options=["--stop-at-pause"])
        self.assertEqual(out[0], "SolverSolve\t0", err)
        self.assertIn('dialog "Show Trial Solution"', err)
        self.assertEqual(openpyxl.load_workbook(saved).sheetnames, ["Sheet1"])
        values, names_after = self.show(saved, "B4:D4")
        self.assertEqual([float(values[c]) for c in ("B4", "C4", "D4")], [0, 15, 30])
        names_before["solver_sho"] = names_after.get("solver_sho")
        self.assertEqual(names_after, names_before)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
