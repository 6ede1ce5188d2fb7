#!/usr/bin/python3
"""The object model's answers checked against independent ones, on the road a user takes: object
lines run by `xlhost run` declare a model through the Variables and Functions collections (or take
the sheet's model), solve it through the Solver and print what the blocks read back.

- LP duals and ranges: each constraint block's DualValue equals the Sensitivity report's shadow
  price (macro road, `ReportArray:=Array(2)`, on the same sheet) and GLPK's row dual, its
  DualLower/DualUpper the ends of GLPK's right side range; the variable block's DualValue equals
  GLPK's reduced cost and its DualLower/DualUpper the ends of GLPK's objective coefficient ranges
  (sensitivity_glpk.json, written by make_sensitivity_glpk.py).
- IISFind on an infeasible LP gives the set the Feasibility report lists (feasibility_glpk.json).
- A small NLP (GRG) and an integer model declared through the blocks reach the optimum the macro
  road reaches on the same sheet.
- DependCheck on an LP converted from an MPS file gives AllGradDepend with the 0/1 pattern of the
  file's constraint matrix, read from the file here.

    test_object_model_checks_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL MPS_TO_WORKBOOK NETLIB_DIR
"""
import json
import os
import subprocess
import sys
import unittest

import openpyxl

import test_feasibility_road as feasibility  # the module, so that its cases are not run here
from test_sensitivity_road import column, lp_book, lp_model
from xlhost_road import RoadCase, read_mps, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
INF = 1e30
CONVERTER = NETLIB = None
PROBLEM = ['Set p = CreateObject("Ambrel32.Problem")', "p.Init", 'Set c = CreateObject("Ambrel32.Constants")']
BOUND_TEXT = {INF: "c.PINF", -INF: "c.MINF"}


def number(text):
    return float(text.replace(",", "."))


def block_lines(name, kind, cells, lower, upper):
    """Object lines that make block `name` of ProgID Ambrel32.`kind` over `cells` with element bounds."""
    lines = [f'Set {name} = CreateObject("Ambrel32.{kind}")', f'{name}.Init "{cells}"']
    for i, (lo, up) in enumerate(zip(lower, upper)):
        lines.append(f"{name}.LowerBound.Item({i}) = {BOUND_TEXT.get(lo, repr(lo))}")
        lines.append(f"{name}.UpperBound.Item({i}) = {BOUND_TEXT.get(up, repr(up))}")
    return lines


def side_bounds(relation, rhs):
    return {"<=": (-INF, rhs), ">=": (rhs, INF), "=": (rhs, rhs)}[relation]


def objective_lines(cell, sense):
    return ['Set o = CreateObject("Ambrel32.Function")', f'o.Init "{cell}"', "o.FunctionType = 4",
            f"p.Solver.SolverType = {2 if sense == 'max' else 1}", "p.Functions.Add o"]


def mps_pattern(path):
    """The constraint rows of an MPS file in order and, per row, the set of columns (in order of
    first appearance) with a nonzero coefficient."""
    columns, _, rows, _, _ = read_mps(path)
    index = {name: j for j, name in enumerate(columns)}
    constraints = [row for row, (kind, _, _) in rows.items() if kind != "N"]
    return constraints, len(columns), [{index[c] for c, a in rows[row][1] if a != 0} for row in constraints]


class ObjectModelChecksRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def run_lines(self, book, lines, save=None):
        script = os.path.join(self.folder.name, "objects.bas")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        args = ["run", book, script] + (["--save", save] if save else [])
        rc, out, err = self.run_xlhost(*args)
        self.assertEqual(rc, 0, err)
        return out.splitlines()

    def assertClose(self, got, want, what, tolerance=1e-6):
        if abs(want) >= INF:
            self.assertGreaterEqual(abs(got), INF, what)
            self.assertEqual(got > 0, want > 0, what)
        else:
            self.assertAlmostEqual(got, want, delta=tolerance * max(1, abs(want)), msg=what)

    # ---- LP duals and cost ranges ------------------------------------------------------------------

    def lp_by_objects(self, model):
        """The LP's sheet without hidden names, declared through the blocks and solved with the simplex
        engine: (status, per variable [final, reduced cost, cost range's lower and upper end], per row
        [shadow price, right side range's lower and upper end])."""
        cells, _ = lp_model(model)
        book = os.path.join(self.folder.name, model["name"] + "-objects.xlsx")
        write_book(book, [("Model", cells)], [])
        nv = len(model["variables"])
        used = column(nv + 1)
        lines = PROBLEM + block_lines("x", "Variable", f"Model!$B$2:${column(nv)}$2", [0] * nv, [INF] * nv)
        lines += ["p.Variables.Add x"] + objective_lines(f"Model!${used}$3", model["sense"])
        for i, (_, _, relation, rhs) in enumerate(model["rows"]):
            lower, upper = side_bounds(relation, rhs)
            lines += block_lines(f"f{i}", "Function", f"Model!${used}${5 + i}", [lower], [upper])
            lines.append(f"p.Functions.Add f{i}")
        lines += ["p.Engine = p.Engines.Item(1)", "p.Solver.Optimize", "Print p.Solver.OptimizeStatus"]
        lines += [f"Print x.FinalValue.Item({j}), x.DualValue.Item({j}), x.DualLower.Item({j}), x.DualUpper.Item({j})"
                  for j in range(nv)]
        lines += [f"Print f{i}.DualValue.Item(0), f{i}.DualLower.Item(0), f{i}.DualUpper.Item(0)"
                  for i in range(len(model["rows"]))]
        out = self.run_lines(book, lines)
        self.assertEqual(len(out), 1 + nv + len(model["rows"]), out)
        figures = [[number(t) for t in line.split("\t")] for line in out[1:]]
        return int(out[0]), figures[:nv], figures[nv:]

    def shadow_prices_by_macro(self, model):
        book = os.path.join(self.folder.name, model["name"] + "-macro.xlsx")
        lp_book(book, model)
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True",
                                                "SolverFinish KeepFinal:=1, ReportArray:=Array(2)"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved)["Sensitivity Report 1"]
        first = 12 + len(model["variables"]) + 4
        return [ws[f"E{first + i}"].value for i in range(len(model["rows"]))]

    def test_lp_duals_equal_the_sensitivity_report_and_glpk(self):
        with open(os.path.join(HERE, "sensitivity_glpk.json")) as f:
            models = json.load(f)
        for model in models:
            with self.subTest(model=model["name"]):
                glpk = model["glpk"]
                status, variables, rows = self.lp_by_objects(model)
                self.assertEqual(status, 0)
                for j, v in enumerate(glpk["variables"]):
                    self.assertClose(variables[j][0], v["final"], f"final {j}")
                    self.assertClose(variables[j][1], v["reduced"], f"reduced cost {j}")
                    self.assertClose(variables[j][2], self.end(v["coefficient"], -v["decrease"]), f"cost low {j}", 1e-4)
                    self.assertClose(variables[j][3], self.end(v["coefficient"], v["increase"]), f"cost high {j}", 1e-4)
                report = self.shadow_prices_by_macro(model)
                for i, c in enumerate(glpk["constraints"]):
                    self.assertClose(rows[i][0], c["shadow"], f"row {i} against GLPK")
                    self.assertClose(rows[i][0], report[i], f"row {i} against the report")
                    self.assertClose(rows[i][1], self.end(c["rhs"], -c["decrease"]), f"rhs low {i}", 1e-4)
                    self.assertClose(rows[i][2], self.end(c["rhs"], c["increase"]), f"rhs high {i}", 1e-4)

    @staticmethod
    def end(value, amount):
        """A range's end: the value moved by an allowable amount, unlimited at 1E+30."""
        return amount if abs(amount) >= INF else value + amount

    # ---- infeasible subset ---------------------------------------------------------------------------

    def test_iis_equals_the_feasibility_report(self):
        with open(os.path.join(HERE, "feasibility_glpk.json")) as f:
            models = json.load(f)
        for model in models:
            with self.subTest(model=model["name"]):
                book = os.path.join(self.folder.name, model["name"] + ".xlsx")
                items = feasibility.feasibility_book(book, model)
                out = self.run_lines(book, PROBLEM + [
                    "Set s = p.Solver", "s.Optimize", "Print s.OptimizeStatus", "s.IISFind", "Set iis = s.OptIIS",
                    "Print iis.NumConstraints, iis.NumBounds",
                    "For i = 0 To iis.NumConstraints - 1", "Print iis.ConstraintIndex.Item(i)", "Next i",
                    "For i = 0 To iis.NumBounds - 1", "Print iis.BoundIndex.Item(i), iis.BoundStatus.Item(i)", "Next i",
                ])
                self.assertEqual(out[0], "5")
                rows, bounds = (int(t) for t in out[1].split("\t"))
                self.assertEqual(len(out), 2 + rows + bounds, out)
                found = 0
                for line in out[2:2 + rows]:
                    found |= 1 << int(line)
                for line in out[2 + rows:]:
                    variable, status = (int(t) for t in line.split("\t"))
                    # 0 lower, 1 both, 2 upper
                    relations = {0: {">="}, 1: {">=", "<="}, 2: {"<="}}[status]
                    cell = f"${column(variable + 1)}$2"
                    for index, item in items.items():
                        if item[0] == cell and item[1] in relations:
                            found |= 1 << index
                self.assertIn(found, set(model["infeasible"]), f"{found:b} is feasible")
                report = self.feasibility_report_mask(book, items)
                self.assertEqual(found, report, f"{found:b} against the report's {report:b}")

    def feasibility_report_mask(self, book, items):
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True",
                                                'SolverFinish KeepFinal:=1, ReportDesc:=Array("Feasibility")'],
                                         saved_name="feasibility.xlsx")
        self.assertEqual(out, ["SolverSolve\t5", "SolverFinish\t0"], err)
        rows, _ = feasibility.FeasibilityRoad.listed(openpyxl.load_workbook(saved)["Feasibility Report 1"])
        return feasibility.FeasibilityRoad.mask_of(self, rows, items)

    # ---- NLP and integer model -----------------------------------------------------------------------

    def optimum_by_macro(self, book, cells):
        out, err, saved = self.run_macro(book, ["SolverSolve UserFinish:=True", "SolverFinish KeepFinal:=1"])
        self.assertEqual(out, ["SolverSolve\t0", "SolverFinish\t0"], err)
        ws = openpyxl.load_workbook(saved, data_only=True)["Model"]
        return [ws[c].value for c in cells]

    def test_grg_and_integer_models_reach_the_macro_roads_optimum(self):
        # min (x-1)^2 + (y-2)^2 with x + y <= 2: (0.5, 1.5), 0.5.
        # max 5x + 4y with 6x + 4y <= 24, x + 2y <= 6, x, y integer: (4, 0), 20 (the LP's is 21).
        cases = [
            ("nlp", "min", {"B2": 0, "C2": 0, "D2": "=(B2-1)^2+(C2-2)^2", "D4": "=B2+C2"},
             [("Model!$D$4", "<=", 2)], 0, 0, [0.5, 1.5, 0.5], 1e-4),
            ("integer", "max", {"B2": 0, "C2": 0, "D2": "=5*B2+4*C2", "D4": "=6*B2+4*C2", "D5": "=B2+2*C2"},
             [("Model!$D$4", "<=", 24), ("Model!$D$5", "<=", 6)], 1, 1, [4, 0, 20], 1e-6),
        ]
        for name, sense, cells, rows, engine, integer, optimum, tolerance in cases:
            with self.subTest(model=name):
                book = os.path.join(self.folder.name, name + "-objects.xlsx")
                write_book(book, [("Model", cells)], [])
                lines = PROBLEM + block_lines("x", "Variable", "Model!$B$2:$C$2", [0, 0], [INF, INF])
                if integer:
                    lines += ["x.IntegerType.Item(0) = 1", "x.IntegerType.Item(1) = 1"]
                lines += ["p.Variables.Add x"] + objective_lines("Model!$D$2", sense)
                for i, (cell, relation, rhs) in enumerate(rows):
                    lines += block_lines(f"f{i}", "Function", cell, *map(list, zip(side_bounds(relation, rhs))))
                    lines.append(f"p.Functions.Add f{i}")
                saved = os.path.join(self.folder.name, name + "-solved.xlsx")
                out = self.run_lines(book, lines + [f"p.Engine = p.Engines.Item({engine})", "p.Solver.Optimize",
                                                    "Print p.Solver.OptimizeStatus"], save=saved)
                self.assertEqual(out, ["0"])
                ws = openpyxl.load_workbook(saved, data_only=True)["Model"]
                by_objects = [ws[c].value for c in ("B2", "C2", "D2")]
                # The macro road on the same sheet, with the model the object lines stored.
                by_macro = self.optimum_by_macro(saved, ("B2", "C2", "D2"))
                for k, want in enumerate(optimum):
                    self.assertAlmostEqual(by_objects[k], want, delta=tolerance, msg=f"objects {k}")
                    self.assertAlmostEqual(by_macro[k], by_objects[k], delta=tolerance, msg=f"macro {k}")

    # ---- dependency pattern of an MPS model ------------------------------------------------------------

    def constraint_rows(self, book):
        """The MPS row of each model constraint in the model's order: the converter writes row i of the
        file on sheet row 11 + i and one constraint per row (equalities first)."""
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        names = dict(line.split("\t", 1) for line in out.splitlines() if line.startswith("solver_"))
        order = []
        for k in range(1, int(names["solver_num"].lstrip("=")) + 1):
            first = names[f"solver_lhs{k}"].split("!")[1].split(":")[0]
            order.append(int(first.split("$")[2]) - 11)
        return order

    def test_depend_check_gives_the_mps_constraint_pattern(self):
        for name in ("afiro", "sc50a"):
            with self.subTest(model=name):
                self.check_mps_pattern(name)

    def check_mps_pattern(self, name):
        source = os.path.join(NETLIB, name + ".mps")
        rows, ncolumns, pattern = mps_pattern(source)
        book = os.path.join(self.folder.name, name + ".xlsx")
        p = subprocess.run([CONVERTER, source, book, "--constraint-per-row"], capture_output=True, text=True,
                           timeout=self.timeout)
        self.assertEqual(p.returncode, 0, p.stderr)
        out = self.run_lines(book, PROBLEM + [
            "Set m = p.Model", "m.DependCheck 0, 2", "Print p.ProblemType, p.ProblemConvex",
            "Set d = m.AllGradDepend(8)", "Print d.Rows, d.Columns, d.NumElements",
            "For r = 0 To d.Rows - 1", "For k = 0 To d.Columns - 1", "Print d.Value(r, k)", "Next k", "Next r",
        ])
        self.assertEqual(out[0], "1\t1")  # the check's text "LP Convex": Problem_Type_OptLP, Convex_Type_Convex
        nrows, ncols, elements = (int(t) for t in out[1].split("\t"))
        self.assertEqual((nrows, ncols), (len(rows), ncolumns))
        values = [number(t) != 0 for t in out[2:]]
        self.assertEqual(len(values), nrows * ncols)
        got = [{k for k in range(ncols) if values[r * ncols + k]} for r in range(nrows)]
        for r, i in enumerate(self.constraint_rows(book)):
            self.assertEqual(got[r], pattern[i], rows[i])
        self.assertEqual(elements, sum(len(s) for s in pattern))

if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin, CONVERTER, NETLIB = sys.argv[1:6]
    RoadCase.addin = os.path.abspath(RoadCase.addin)
    unittest.main(argv=sys.argv[:1], verbosity=2)
