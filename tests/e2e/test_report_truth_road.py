"""Reports and answers that tell the truth, on the roads a user takes (Ambrel32.xll registered;
macro lines and object lines through `xlhost run`, the saved workbook read back with openpyxl):

- right sides on other sheets, by reference and by formula: the Sensitivity report's right sides,
  prices and ranges equal GLPK's (other_sheet_glpk.json, written by make_other_sheet_glpk.py), the
  Answer report names each right side on its own sheet, the object model's bounds, values and duals
  agree (also for a right side over the variables, which moves with them);
- the Sensitivity report of a GRG solve with exact derivatives equals hand values to rounding;
- the Answer report of an integer model gives the slack of its bounds at the final point and the
  run's incumbent count;
- "Not all constraints are satisfied." only where the kept point breaks a constraint;
- reports the engine of the last solve does not offer are refused by name and write no sheet
  (skipped by SolverFinish, whose answer stays 0);
- the Limits report says "No limit" where a variable is unbounded;
- the Feasibility report right after IISFind;
- a solve whose objective is an error value where it is probed leaves the variable cells as they
  were, ending with 12 (its cell named) where no probe gives a value and 7 (not linear) where some
  do; an objective that is an error value at the start point is named with its error (12); Check
  Model in the dialog names a formula's error and cell;
- every engine's reports on the dialog, macro and object roads (the evolutionary engine's run
  answered Stop when it asks whether to go on).

    test_report_truth_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import json
import os
import sys
import unittest

import openpyxl

from xlhost_road import RoadCase, find_row, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
INF = 1e30
EXAMPLES = None


def column(k):
    return chr(ord("A") + k)


def other_sheet_book(path, model, decoy=99):
    """The model on sheet Model: variables in row 2 under their labels, the objective in D3, one
    constraint row each from row 5 (label in A, left side in E). Each right side lies where the
    model's "places" say: a cell of sheet Data, a formula over a cell of sheet Other, or a constant.
    Model!A1 and Model!B2 hold a decoy, the cells a right side read on the wrong sheet would give."""
    nv = len(model["variables"])
    cells = {"A1": decoy, "A2": '="Quantity"', "A3": '="Objective"'}
    for j, name in enumerate(model["variables"]):
        cells[f"{column(j + 1)}1"] = f'="{name}"'
        cells[f"{column(j + 1)}2"] = 0
    cells["D3"] = "=" + "+".join(f"{c}*{column(j + 1)}2" for j, c in enumerate(model["objective"]))
    data, other = {}, {}
    names = [("solver_adj", 0, f"Model!$B$2:${column(nv)}$2"), ("solver_opt", 0, "Model!$D$3"),
             ("solver_typ", 0, "1" if model["sense"] == "max" else "2"), ("solver_eng", 0, "2"),
             ("solver_neg", 0, "1"), ("solver_num", 0, str(len(model["rows"])))]
    for i, ((label, coeffs, rel, rhs), place) in enumerate(zip(model["rows"], model["places"])):
        r = 5 + i
        cells[f"A{r}"] = f'="{label}"'
        cells[f"E{r}"] = "=" + "+".join(f"{c}*{column(j + 1)}2" for j, c in enumerate(coeffs))
        if place == "Data!A1":
            data["A1"] = rhs
            right = "Data!$A$1"
        elif place == "=Other!B2*2":
            other["B2"] = rhs / 2
            right = "Other!$B$2*2"
        else:
            right = repr(rhs)
        names += [(f"solver_lhs{i + 1}", 0, f"Model!$E${r}"), (f"solver_rel{i + 1}", 0, str({"<=": 1, "=": 2, ">=": 3}[rel])),
                  (f"solver_rhs{i + 1}", 0, right)]
    write_book(path, [("Model", cells), ("Data", data), ("Other", other)], names)


def shown_right_side(place, rhs):
    return {"Data!A1": "Data!$A$1", "=Other!B2*2": "Other!$B$2*2"}.get(place, f"{rhs:g}")


def integer_book(path):
    """max x + y + z over integers with x + z <= 20, x <= 12, y <= H2 (19.5) and x, y, z >= 0 as
    bounds: by hand the optimum is (12, 19, 8), value 39."""
    names = [("solver_adj", 0, "Model!$B$2:$D$2"), ("solver_opt", 0, "Model!$F$3"), ("solver_typ", 0, "1"),
             ("solver_eng", 0, "2"), ("solver_neg", 0, "2"), ("solver_num", 0, "5"),
             ("solver_lhs1", 0, "Model!$F$5"), ("solver_rel1", 0, "1"), ("solver_rhs1", 0, "20"),
             ("solver_lhs2", 0, "Model!$B$2"), ("solver_rel2", 0, "1"), ("solver_rhs2", 0, "12"),
             ("solver_lhs3", 0, "Model!$C$2"), ("solver_rel3", 0, "1"), ("solver_rhs3", 0, "Model!$H$2"),
             ("solver_lhs4", 0, "Model!$B$2:$D$2"), ("solver_rel4", 0, "3"), ("solver_rhs4", 0, "0"),
             ("solver_lhs5", 0, "Model!$B$2:$D$2"), ("solver_rel5", 0, "4"), ("solver_rhs5", 0, '"integer"')]
    write_book(path, [("Model", {"B2": 0, "C2": 0, "D2": 0, "H2": 19.5, "F3": "=B2+C2+D2", "F5": "=B2+D2"})], names)


# The interpreter's road: the engines get exact derivatives, not differences through the cells.
INTERPRETER = [("solver_int", 0, "1"), ("solver_mda", 0, "1"), ("solver_dia", 0, "2")]


def small_book(path, cells, objective="Model!$D$2", variables="Model!$B$2", rows=(), engine=2, sense="1", options=()):
    """A one-sheet model: the cells, the objective and variable references, rows of (left side,
    relation code, right side), maximised (sense "1") or minimised ("2") by the engine (1 GRG,
    2 simplex, 3 evolutionary), with further hidden names in options."""
    names = [("solver_adj", 0, variables), ("solver_opt", 0, objective), ("solver_typ", 0, sense),
             ("solver_eng", 0, str(engine)), ("solver_neg", 0, "1"), ("solver_num", 0, str(len(rows))), *options]
    for i, (lhs, rel, rhs) in enumerate(rows, 1):
        names += [(f"solver_lhs{i}", 0, lhs), (f"solver_rel{i}", 0, str(rel)), (f"solver_rhs{i}", 0, rhs)]
    write_book(path, [("Model", cells)], names)


MENU = "menu Ambre&lite..."
TITLES = ["Answer", "Sensitivity", "Limits", "Scaling", "Population", "Linearity", "Feasibility",
          "Feasibility-Bounds", "Solutions"]
REFUSAL = "The {} report is not available for the engine and result of the last solve."


def table_of_models(folder):
    """(name, workbook path, the reports the engine's list offers after its result, and those it may
    offer besides): the list of the
    built-in engines by their report codes: an LP or QP solved to optimality by the simplex engine
    (codes 3 and 1) and a smooth model by the GRG engine (2 and 1) offer the Answer, Sensitivity and
    Limits reports; an integer run (1), an unbounded LP (3 with result 4) only the Answer report; the
    evolutionary engine (10) Answer and Population; an infeasible LP (0 and 5) both Feasibility
    reports. The evolutionary engine's population may leave two stored solutions, and with them the
    Solutions report, or not."""
    def path(name):
        return os.path.join(folder, name + ".xlsx")
    models = []
    two = {"B1": '="x"', "C1": '="y"', "B2": 0, "C2": 0}
    small_book(path("lp"), {**two, "D2": "=3*B2+2*C2", "E4": "=B2+C2", "E5": "=B2+3*C2"}, variables="Model!$B$2:$C$2",
               rows=[("Model!$E$4", 1, "4"), ("Model!$E$5", 1, "6")])
    models.append(("LP", path("lp"), ["Answer", "Sensitivity", "Limits"], []))
    integer_book(path("milp"))
    models.append(("MILP", path("milp"), ["Answer"], []))
    small_book(path("qp"), {**two, "D2": "=-(B2-1)*(B2-1)-(C2-2)*(C2-2)", "E4": "=B2+C2"},
               variables="Model!$B$2:$C$2", rows=[("Model!$E$4", 1, "2")])
    models.append(("QP", path("qp"), ["Answer", "Sensitivity", "Limits"], []))
    small_book(path("nlp"), {**two, "D2": "=-(B2-1)*(B2-1)-(C2-2)*(C2-2)", "E4": "=B2+C2"},
               variables="Model!$B$2:$C$2", rows=[("Model!$E$4", 1, "2")], engine=1)
    models.append(("NLP", path("nlp"), ["Answer", "Sensitivity", "Limits"], []))
    small_book(path("nsp"), {"B2": 1, "D2": "=-ABS(B2-3)"},
               rows=[("Model!$B$2", 1, "10"), ("Model!$B$2", 3, "0")], engine=3)
    models.append(("non-smooth", path("nsp"), ["Answer", "Population"], ["Solutions"]))
    small_book(path("infeasible"), {**two, "D2": "=B2+C2", "E4": "=B2+C2", "E5": "=B2", "E6": "=C2"},
               variables="Model!$B$2:$C$2", rows=[("Model!$E$4", 3, "10"), ("Model!$E$5", 1, "3"), ("Model!$E$6", 1, "3")])
    models.append(("infeasible", path("infeasible"), ["Feasibility", "Feasibility-Bounds"], []))
    small_book(path("unbounded"), {**two, "D2": "=B2+C2", "E4": "=B2-C2"}, variables="Model!$B$2:$C$2",
               rows=[("Model!$E$4", 1, "1")])
    models.append(("unbounded", path("unbounded"), ["Answer"], []))
    return models


class ReportTruthRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def macro(self, book, lines, *options, expect_rc=0):
        out, err, saved = self.run_macro(book, lines, *options, expect_rc=expect_rc)
        return out, err, openpyxl.load_workbook(saved)

    def objects(self, book, lines, expect_rc=0):
        script = os.path.join(self.folder.name, "objects.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        saved = os.path.join(self.folder.name, "objects.xlsx")
        rc, out, err = self.run_xlhost("run", book, script, "--save", saved)
        self.assertEqual(rc, expect_rc, err)
        return out.splitlines(), err, openpyxl.load_workbook(saved)

    @staticmethod
    def row(ws, r, columns):
        return [ws[f"{c}{r}"].value for c in columns]

    find = staticmethod(find_row)

    def assertAmount(self, got, want, what):
        if want >= INF:
            self.assertGreaterEqual(got, INF, what)
        else:
            self.assertAlmostEqual(got, want, delta=1e-4 * max(1, abs(want)), msg=what)

    # ---- right sides on other sheets ----------------------------------------------------------------

    def test_right_sides_on_other_sheets_are_read_on_their_own_sheet(self):
        with open(os.path.join(HERE, "other_sheet_glpk.json")) as f:
            models = json.load(f)
        for model in models:
            with self.subTest(model=model["name"]):
                book = os.path.join(self.folder.name, model["name"] + ".xlsx")
                other_sheet_book(book, model)
                out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True",
                                                 "SolverFinish KeepFinal:=1, ReportArray:=Array(1,2)"])
                self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
                glpk = model["glpk"]
                nv, nc = len(model["variables"]), len(model["rows"])

                ws = wb["Sensitivity Report 1"]
                first = self.find(ws, "Constraints") + 3
                for i, want in enumerate(glpk["constraints"]):
                    got = self.row(ws, first + i, "BDEFGH")
                    self.assertEqual(got[0], f"$E${5 + i}")
                    for k, key in enumerate(["final", "shadow", "rhs", "increase", "decrease"]):
                        self.assertAmount(got[1 + k], want[key], f"constraint {i + 1} {key}")
                first = self.find(ws, "Adjustable Cells") + 3
                for j, want in enumerate(glpk["variables"]):
                    got = self.row(ws, first + j, "DEFGH")
                    for k, key in enumerate(["final", "reduced", "coefficient", "increase", "decrease"]):
                        self.assertAmount(got[k], want[key], f"variable {j + 1} {key}")

                ws = wb["Answer Report 1"]
                first = self.find(ws, "Constraints") + 2
                for i, ((_, _, rel, rhs), place) in enumerate(zip(model["rows"], model["places"])):
                    cell, formula, status, slack = self.row(ws, first + i, "BEFG")
                    self.assertEqual(cell, f"$E${5 + i}")
                    self.assertEqual(formula, f"$E${5 + i}{rel}{shown_right_side(place, rhs)}")
                    gap = abs(glpk["constraints"][i]["final"] - rhs)
                    self.assertEqual(status, "Binding" if gap < 1e-9 else "Not Binding", formula)
                    self.assertAlmostEqual(slack, gap, delta=1e-6)

    def test_object_model_bounds_values_and_duals_of_right_sides_on_other_sheets(self):
        with open(os.path.join(HERE, "other_sheet_glpk.json")) as f:
            models = json.load(f)
        for model in models:
            with self.subTest(model=model["name"]):
                book = os.path.join(self.folder.name, model["name"] + "-objects.xlsx")
                other_sheet_book(book, model)
                nc = len(model["rows"])
                shown = [f"f{i}.LowerBound.Item(0), f{i}.UpperBound.Item(0), f{i}.Value.Item(0)" for i in range(nc)]
                lines = ['Set p = CreateObject("Ambrel32.Problem")', "p.Init"]
                lines += [f"Set f{i} = p.Functions.Item({i})" for i in range(nc)]
                lines += [f"Print {s}" for s in shown]
                lines += ["p.Solver.Optimize", "Print p.Solver.OptimizeStatus"]
                lines += [f"Print {s}, f{i}.FinalValue.Item(0), f{i}.DualValue.Item(0), f{i}.DualLower.Item(0), "
                          f"f{i}.DualUpper.Item(0)" for i, s in enumerate(shown)]
                out, err, _ = self.objects(book, lines)
                self.assertEqual(out[nc], "0", err)
                for i, ((_, _, rel, rhs), want) in enumerate(zip(model["rows"], model["glpk"]["constraints"])):
                    # The constraint as written: the right side's value as its limit, the left side
                    # as its value (0 at the start point, GLPK's activity at the optimum).
                    lower, upper = {"<=": (-INF, rhs), ">=": (rhs, INF)}[rel]
                    before = [float(t) for t in out[i].split("\t")]
                    self.assertEqual(before, [lower, upper, 0], f"row {i + 1} before the solve")
                    low, high, value, final, dual, dual_low, dual_high = (float(t) for t in out[nc + 1 + i].split("\t"))
                    self.assertEqual((low, high), (lower, upper), f"row {i + 1}")
                    self.assertAlmostEqual(value, want["final"], delta=1e-6, msg=f"row {i + 1}")
                    self.assertAlmostEqual(final, want["final"], delta=1e-6, msg=f"row {i + 1}")
                    self.assertAlmostEqual(dual, want["shadow"], delta=1e-6, msg=f"row {i + 1}")
                    if want["shadow"] != 0:  # a binding row: its right side's range
                        self.assertAlmostEqual(dual_low, want["rhs"] - want["decrease"], delta=1e-4, msg=f"row {i + 1}")
                        self.assertAlmostEqual(dual_high, want["rhs"] + want["increase"], delta=1e-4, msg=f"row {i + 1}")

    def test_object_model_limits_of_a_right_side_that_follows_the_variables(self):
        # max x + y with x <= y + 1 (a formula over the variable y) and y <= 3: by hand (4, 3). The
        # first row's limit is its right side's value, 1 at the start point (0, 0) and 4 at the end.
        book = os.path.join(self.folder.name, "follows.xlsx")
        small_book(book, {"B2": 0, "C2": 0, "D2": "=B2+C2", "E4": "=B2"}, variables="Model!$B$2:$C$2",
                   rows=[("Model!$E$4", 1, "Model!$C$2+1"), ("Model!$C$2", 1, "3")])
        shown = "f.LowerBound.Item(0), f.UpperBound.Item(0), f.Value.Item(0)"
        out, err, wb = self.objects(book, ['Set p = CreateObject("Ambrel32.Problem")', "p.Init",
                                           "Set f = p.Functions.Item(0)", f"Print {shown}", "p.Solver.Optimize",
                                           "Print p.Solver.OptimizeStatus", f"Print {shown}, f.FinalValue.Item(0)"])
        self.assertEqual(out, ["-1E+30\t1\t0", "0", "-1E+30\t4\t4\t4"], err)
        self.assertEqual((wb["Model"]["B2"].value, wb["Model"]["C2"].value), (4, 3))

    # ---- the precision of the Sensitivity report ---------------------------------------------------

    def sensitivity(self, book):
        """The Sensitivity report of a solve: {cell: (final value, reduced gradient or multiplier)}."""
        out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1, ReportArray:=Array(2)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = wb["Sensitivity Report 1"]
        rows = range(self.find(ws, "Adjustable Cells"), ws.max_row + 1)
        return {ws[f"B{r}"].value: (ws[f"D{r}"].value, ws[f"E{r}"].value) for r in rows
                if str(ws[f"B{r}"].value).startswith("$")}

    def test_the_sensitivity_figures_of_a_grg_solve_keep_double_precision(self):
        # With exact derivatives the figures agree with the hand values to rounding; a single-
        # precision Jacobian misses them by about 1e-8 (-1.79999995 for -1.8).
        def close(got, want, what):
            self.assertAlmostEqual(got, want, delta=1e-12 * max(1, abs(want)), msg=what)

        # An LP: max 0.7x + 0.6y + 0.2z with 1.1x + 0.9y + 0.5z <= 10 and 0.6x + 1.3y + 0.4z <= 8.
        # Both rows bind: their multipliers solve [1.1 0.6; 0.9 1.3] u = [0.7; 0.6], so u = (0.55,
        # 0.03) / 0.89, and z stays at 0 with the reduced gradient 0.2 - (0.5, 0.4) u.
        book = os.path.join(self.folder.name, "lp-grg.xlsx")
        small_book(book, {"B2": 0, "C2": 0, "D2": 0, "F2": "=0.7*B2+0.6*C2+0.2*D2", "E4": "=1.1*B2+0.9*C2+0.5*D2",
                          "E5": "=0.6*B2+1.3*C2+0.4*D2"}, objective="Model!$F$2", variables="Model!$B$2:$D$2",
                   rows=[("Model!$E$4", 1, "10"), ("Model!$E$5", 1, "8")], engine=1, options=INTERPRETER)
        got = self.sensitivity(book)
        u = (0.55 / 0.89, 0.03 / 0.89)
        close(got["$E$4"][1], u[0], "first multiplier")
        close(got["$E$5"][1], u[1], "second multiplier")
        close(got["$D$2"][1], 0.2 - (0.5 * u[0] + 0.4 * u[1]), "reduced gradient of z")
        self.assertEqual(got["$D$2"][0], 0)

        # An NLP: min (x - 3)^2 + (y + 0.3)^2 with x + y/3 <= 2.1 and y >= 0 ends at (2.1, 0). At
        # the final point (x, y) the report shows the row's multiplier 2(x - 3) and y's reduced
        # gradient 2(y + 0.3) - 2(x - 3)/3.
        book = os.path.join(self.folder.name, "nlp-grg.xlsx")
        small_book(book, {"B2": 0, "C2": 0, "D2": "=(B2-3)^2+(C2+0.3)^2", "E4": "=B2+C2/3"}, variables="Model!$B$2:$C$2",
                   rows=[("Model!$E$4", 1, "2.1")], engine=1, sense="2", options=INTERPRETER)
        got = self.sensitivity(book)
        x, y = got["$B$2"][0], got["$C$2"][0]
        self.assertAlmostEqual(x, 2.1, delta=1e-6)
        self.assertEqual(y, 0)
        close(got["$E$4"][1], 2 * (x - 3), "multiplier")
        close(got["$C$2"][1], 2 * (y + 0.3) - 2 * (x - 3) / 3, "reduced gradient of y")

    # ---- integer models -----------------------------------------------------------------------------

    def test_the_answer_report_of_an_integer_model_tells_its_final_point(self):
        book = os.path.join(self.folder.name, "integer.xlsx")
        integer_book(book)
        out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1, ReportArray:=Array(1)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = wb["Answer Report 1"]
        self.assertGreaterEqual(int(ws["A9"].value.split(": ")[1]), 1, ws["A9"].value)  # "Incumbent Solutions: n"
        first = self.find(ws, "Constraints") + 2
        rows = {ws[f"E{r}"].value: (ws[f"D{r}"].value, ws[f"F{r}"].value, ws[f"G{r}"].value)
                for r in range(first, ws.max_row + 1) if ws[f"E{r}"].value}
        self.assertEqual(rows, {
            "$F$5<=20": (20, "Binding", 0), "$B$2<=12": (12, "Binding", 0), "$C$2<=$H$2": (19, "Not Binding", 0.5),
            "$B$2>=0": (12, "Not Binding", 12), "$C$2>=0": (19, "Not Binding", 19), "$D$2>=0": (8, "Not Binding", 8),
            "$B$2=integer": (12, "Binding", 0), "$C$2=integer": (19, "Binding", 0), "$D$2=integer": (8, "Binding", 0)})

    def test_a_search_stopped_at_its_node_limit_counts_its_incumbents_and_meets_the_constraints(self):
        book = self.copy_book(os.path.join(EXAMPLES, "knapsack.xlsx"))
        for limit, code in ((1, 16), (2, 16), (100, 0)):
            with self.subTest(limit=limit):
                out, err, wb = self.macro(book, [f"SolverIntOptions MaxSubproblems:={limit}", "SolverSolve UserFinish:=True",
                                                 "SolverFinish KeepFinal:=1, ReportArray:=Array(1)"], "--stop-at-pause")
                self.assertEqual(out[1], f"SolverSolve\t{code}", err)
                ws = wb["Answer Report 1"]
                self.assertNotIn("Not all constraints are satisfied.", ws["A4"].value)
                if code == 16:
                    self.assertTrue(ws["A4"].value.endswith(" All constraints are satisfied."), ws["A4"].value)
                model = wb["Sheet1"]
                weight = sum(model[f"B{r}"].value * model[f"D{r}"].value for r in range(4, 10))
                self.assertLessEqual(weight, 15)  # the kept point does meet the weight limit
                self.assertGreaterEqual(int(ws["A9"].value.split(": ")[1]), 1, ws["A9"].value)
                if code == 0:  # the published optimum: A, B, C and D, value 30
                    self.assertEqual([model[f"D{r}"].value for r in range(4, 10)], [1, 1, 1, 1, 0, 0])

    # ---- reports an engine cannot fill ----------------------------------------------------------

    def test_reports_the_last_solve_does_not_offer_are_refused_by_name(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        lines = ['Set p = CreateObject("Ambrel32.Problem")', "p.Init", "p.Solver.Optimize",
                 "Print p.Solver.OptimizeStatus", "On Error Resume Next"]
        for name in ("Population", "Linearity", "Answer", "Sensitivity"):
            lines += [f'p.Solver.Report , "{name}"', "Print Err.Number, Err.Description", "Err.Clear"]
        out, err, wb = self.objects(book, lines)
        self.assertEqual(out[0], "0", err)
        refusal = "The {} report is not available for the engine and result of the last solve."
        self.assertEqual(out[1].split("\t")[1], refusal.format("Population"))
        self.assertEqual(out[2].split("\t")[1], refusal.format("Linearity"))
        self.assertEqual(out[3:5], ["0\t", "0\t"])
        self.assertEqual(sorted(wb.sheetnames), ["Answer Report 1", "Sensitivity Report 1", "Sheet1"])

    def test_a_finish_asking_for_reports_the_engine_does_not_offer_skips_them_and_answers_0(self):
        book = os.path.join(self.folder.name, "integer.xlsx")
        integer_book(book)
        # An integer run offers the Answer report only: positions 2 to 5 and the named Population
        # report are skipped, which is no failure of the finish.
        for finish, sheets in (("ReportArray:=Array(1,2,3,4,5)", ["Answer Report 1"]),
                               ('ReportDesc:=Array("Answer", "Population")', ["Answer Report 1"]),
                               ("ReportArray:=Array(1)", ["Answer Report 1"])):
            with self.subTest(finish=finish):
                out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True", f"SolverFinish KeepFinal:=1, {finish}"])
                self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
                self.assertEqual(wb.sheetnames, sheets + ["Model"])
                self.assertEqual(wb["Model"]["C2"].value, 19)  # kept all the same

    def test_the_results_dialog_names_the_asked_reports_it_cannot_offer(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True",
                                         'SolverFinishDialog KeepFinal:=1, ReportDesc:=Array("Answer", "Population")'])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinishDialog\t0"], err)
        self.assertIn("Not written, as the engine and result of the last solve do not offer them: Population.", err)
        self.assertEqual(wb.sheetnames, ["Answer Report 1", "Sheet1"])

    # ---- limits, feasibility, errors ------------------------------------------------------------

    def test_a_limit_that_does_not_exist_reads_no_limit(self):
        # max B2 with B2 <= 4; C2 is free upwards and does not move the objective.
        book = os.path.join(self.folder.name, "open.xlsx")
        small_book(book, {"B2": 0, "C2": 2, "D2": "=B2+0*C2", "E4": "=B2"}, variables="Model!$B$2:$C$2",
                   rows=[("Model!$E$4", 1, "4")])
        out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1, ReportArray:=Array(3)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = wb["Limits Report 1"]
        self.assertEqual(self.row(ws, 13, "BDFGIJ"), ["$B$2", 4, 0, 0, 4, 4])
        self.assertEqual(self.row(ws, 14, "BFGIJ"), ["$C$2", 0, 4, "No limit", None])

    def test_the_feasibility_report_right_after_iisfind(self):
        book = os.path.join(self.folder.name, "infeasible.xlsx")
        small_book(book, {"B2": 0, "C2": 0, "D2": "=B2+C2", "E4": "=B2+C2", "E5": "=B2", "E6": "=C2", "E7": "=B2+2*C2"},
                   variables="Model!$B$2:$C$2",
                   rows=[("Model!$E$4", 3, "10"), ("Model!$E$5", 1, "3"), ("Model!$E$6", 1, "3"), ("Model!$E$7", 1, "100")])
        out, err, wb = self.objects(book, ['Set p = CreateObject("Ambrel32.Problem")', "p.Init", "p.Solver.Optimize",
                                           "Print p.Solver.OptimizeStatus", "p.Solver.IISFind",
                                           "Print p.Solver.OptimizeStatus", 'p.Solver.Report , "Feasibility"'])
        self.assertEqual(out, ["5", "5"], err)
        ws = wb["Feasibility Report 1"]
        first = self.find(ws, "Cell", "B") + 1
        # x + y >= 10 cannot hold with x <= 3 and y <= 3; the fourth row is not part of the conflict.
        self.assertEqual([ws[f"E{r}"].value for r in range(first, first + 4)], ["$E$4>=10", "$E$5<=3", "$E$6<=3", None])

    def test_a_solve_ending_with_an_error_value_leaves_the_cells_as_they_were(self):
        # The simplex engine's probes write the cell. An objective with no value anywhere it is
        # probed is an error value, named with its cell (12, as the interpreter names it); one with
        # a value at some of the points (here at 0 and at the start) is not linear (7). Either way
        # the cell keeps its value.
        for formula, result in (("=IF(B2>=0,NA(),B2)", 12), ("=IF(B2>0.5,NA(),B2)", 7)):
            with self.subTest(formula=formula):
                book = os.path.join(self.folder.name, "error.xlsx")
                small_book(book, {"B2": 0.25, "D2": formula}, rows=[("Model!$B$2", 1, "5")])
                out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"])
                self.assertEqual(out, [f"SolverSolve\t{result}", "SolverFinish\t0"], err)
                self.assertEqual(wb["Model"]["B2"].value, 0.25)

    def test_an_objective_that_is_an_error_value_at_the_start_is_named_with_its_error(self):
        book = os.path.join(self.folder.name, "start.xlsx")
        small_book(book, {"A1": 0, "B2": 1, "D2": "=1/A1+B2"})  # without constraints, as the fault needed
        out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True"])
        self.assertEqual(out, ["SolverSolve\t12"], err)
        self.assertIn("The objective cell $D$2 holds the error value #DIV/0! at the start point.", err)
        self.assertNotIn("No model defined.", err)
        self.assertEqual(wb["Model"]["B2"].value, 1)

    def test_check_model_names_the_formula_error_on_the_dialog_road(self):
        # Check Model in the Solver Model dialog with a constraint cell the interpreter cannot build
        # (result 12): the box tells the formula's error and its cell.
        for formula, text in (("=B2+NOSUCHFUNCTION(B2)", "Excel error value returned: NOSUCHFUNCTION at cell $E$4."),
                              ("=SUM(B2", "Invalid expression at cell $E$4.")):
            with self.subTest(formula=formula):
                book = os.path.join(self.folder.name, "check.xlsx")
                small_book(book, {"B2": 1, "D2": "=B2*2", "E4": formula}, rows=[("Model!$E$4", 1, "10")], engine=1)
                script = os.path.join(self.folder.name, "check.txt")
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join([MENU, "click Model", "answer OK", 'click "Check Model"', "click Close",
                                       "click Close"]) + "\n")
                rc, out, err = self.run_xlhost("ui", book, script)
                self.assertEqual(rc, 0, err + out)
                self.assertEqual(self.boxes(out), [f'message box "Ambrel V7.0": {text} -> OK'])

    # ---- how a saved report looks ---------------------------------------------------------------

    def test_a_saved_report_keeps_its_captions_widths_gridlines_and_groups(self):
        book = self.copy_book(os.path.join(EXAMPLES, "product-mix.xlsx"))
        out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True",
                                         "SolverFinish KeepFinal:=1, ReportArray:=Array(1), OutlineReports:=True"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        # Saved once more after opening again: what the file held comes back and is written again.
        resaved = os.path.join(self.folder.name, "resaved.xlsx")
        rc, _, err = self.run_xlhost("eval", os.path.join(self.folder.name, "out.xlsx"), "=1", "--save", resaved)
        self.assertEqual(rc, 0, err)
        for workbook in (wb, openpyxl.load_workbook(resaved)):
            ws = workbook["Answer Report 1"]
            self.assertFalse(ws.sheet_view.showGridLines)
            self.assertIsNot(workbook["Sheet1"].sheet_view.showGridLines, False)
            self.assertTrue(all(ws[f"A{r}"].font.b for r in range(1, 10)))  # the bold header column
            self.assertEqual(ws.column_dimensions["A"].width, 1.5)
            # Columns B to G fitted to their widest text: wider than the default where texts are long.
            self.assertGreater(ws.column_dimensions["B"].width, len("$E$8:$E$10<=$F$8:$F$10"))
            title = self.find(ws, "$B$4:$D$4   ", "B")
            self.assertTrue(ws[f"B{title}"].font.b)
            self.assertEqual(ws[f"B{title}"].alignment.horizontal, "left")
            self.assertEqual(ws[f"B{title - 1}"].border.bottom.style, "thin")  # under the headings
            # Each block's rows are one group, folded to its title row.
            levels = [(ws.row_dimensions[r].outlineLevel, bool(ws.row_dimensions[r].hidden)) for r in range(title, title + 5)]
            self.assertEqual(levels, [(0, False), (1, True), (1, True), (1, True), (0, False)])
            self.assertEqual(ws.sheet_format.outlineLevelRow, 1)

    # ---- every report of every engine on the three roads -----------------------------------------

    def test_each_engine_offers_its_reports_and_refuses_the_others_on_every_road(self):
        for name, book, offered, maybe in table_of_models(self.folder.name):
            with self.subTest(model=name, road="dialog"):
                # The evolutionary engine stops at its limit of feasible solutions and asks whether
                # to go on: the user answers Stop, and the Solver Results dialog follows.
                evolutionary = ["click Stop"] if name == "non-smooth" else []
                script = os.path.join(self.folder.name, "ui.txt")
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join([MENU, "click Solve"] + evolutionary + [f"select 1044 {t}" for t in offered]
                                      + ["click OK"]) + "\n")
                saved = os.path.join(self.folder.name, "ui.xlsx")
                rc, out, err = self.run_xlhost("ui", book, script, "--save", saved)
                self.assertEqual(rc, 0, err + out)
                self.assertEqual(len(self.renderings(out, "Show Trial Solution")), 2 * len(evolutionary), out)
                listed = [line for line in self.renderings(out, "Solver Results")[0][1] if line.startswith("list 1044")]
                self.assertEqual(len(listed), 1, out)
                items = listed[0].removeprefix("list 1044 items ")[1:-1].split('" "')
                self.assertEqual([t for t in items if t not in maybe], offered)
                self.assertEqual(self.boxes(out), [])
                written = [n for n in openpyxl.load_workbook(saved).sheetnames if n != "Model"]
                self.assertEqual(len(written), len(offered), written)
            with self.subTest(model=name, road="macro"):
                asked = ", ".join(f'"{t}"' for t in TITLES)
                out, err, wb = self.macro(book, ["SolverSolve UserFinish:=True",
                                                 f"SolverFinish KeepFinal:=1, ReportDesc:=Array({asked})"])
                self.assertEqual(out[1], "SolverFinish\t0", err)  # those not offered are skipped
                written = [n for n in wb.sheetnames if n != "Model"]
                extra = [n for n in written if n.split(" ")[0] in maybe]
                self.assertEqual(len(written) - len(extra), len(offered), written)
            with self.subTest(model=name, road="objects"):
                lines = ['Set p = CreateObject("Ambrel32.Problem")', "p.Init", "p.Solver.Optimize", "On Error Resume Next"]
                kinds = [t for t in TITLES if t != "Feasibility-Bounds"]
                for t in kinds:
                    lines += [f'p.Solver.Report , "{t}"', "Print Err.Description", "Err.Clear"]
                out, err, wb = self.objects(book, lines)
                answers = dict(zip(kinds, out))
                for t in kinds:
                    if t in offered:
                        self.assertEqual(answers[t], "", t)
                    elif t in maybe:
                        self.assertIn(answers[t], ("", REFUSAL.format(t)), t)
                    else:
                        self.assertEqual(answers[t], REFUSAL.format(t), t)
                written = [n for n in wb.sheetnames if n != "Model"]
                extra = [n for n in written if n.split(" ")[0] in maybe]
                self.assertEqual(len(written) - len(extra), len([t for t in kinds if t in offered]), written)


if __name__ == "__main__":
    RoadCase.xlhost, EXAMPLES, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
