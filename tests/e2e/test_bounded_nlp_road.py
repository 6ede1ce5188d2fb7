#!/usr/bin/python3
"""Nonlinear models that are undefined beyond their variables' bounds, solved by GRG through
`xlhost solve` with Ambrel32.xll on the interpreter road (solver_int 1) and the recalculation road
(solver_int 2): LN and SQRT written plainly, the bounds as constants and as cells. The optima come
from make_bounded_nlp_values.py (KKT conditions solved with mpmath), kept in bounded_nlp_values.json.

- The maximum-entropy die, the SQRT budget from x = 0 and Cobb-Douglas with x >= 0.01 reach their
  optima, from starts inside and outside the bounds.
- A trap proves that the recalculation road never evaluates below a bound: a circular counter cell
  that the workbook iterates once per recalculation adds 1 whenever a variable lies below its
  bound; beside it a second counter adds 1 at every recalculation, to show that the trap runs.
- A model that errors inside part of its box (LN(x - 1) on [0, 10]) survives the trials that meet
  the error and ends at its optimum; an error at the start point still ends the run, with 12 and
  the cell named on both roads.
- The simplex engine given such a model answers 7 with its message on both roads.

    test_bounded_nlp_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import json
import os
import sys
import unittest

from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bounded_nlp_values.json")) as f:
    VALUES = json.load(f)

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION,
         # Difference steps on each road: central differences through recalculation, and the
         # interpreter's derivatives checked against forward differences.
         "recalculation-central": RECALCULATION + [("solver_drv", "2")],
         "interpreter-checked": INTERPRETER + [("solver_drf", "2")]}
# The workbook computes each circular chain once per recalculation: a counter.
COUNTING = {"iterate": "1", "iterateCount": "1", "iterateDelta": "0.001"}
MESSAGE_7 = "The linearity conditions required by this Solver engine are not satisfied."


def model_names(variables, objective, goal, constraints, engine="1"):
    names = [("solver_adj", f"Model!{variables}"), ("solver_opt", f"Model!{objective}"), ("solver_typ", goal),
             ("solver_eng", engine), ("solver_neg", "2"), ("solver_num", str(len(constraints)))]
    for k, (left, relation, right) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", f"Model!{left}"), (f"solver_rel{k}", relation), (f"solver_rhs{k}", right)]
    return names


def bound(constant, cell):
    """The right side of a bound: the constant itself, or a reference to the cell that holds it."""
    return (str(constant), {}) if cell is None else (f"Model!{cell}", {cell: constant})


def entropy_die(start, bound_cell=None):
    """max -SUMPRODUCT(p, LN(p)) over p in B2:B7, SUM(p) = 1, SUMPRODUCT(faces, p) = 4.5, p >= 0.01."""
    right, extra = bound(VALUES["entropy_die"]["floor"], bound_cell)
    cells = {f"A{r}": r - 1 for r in range(2, 8)}
    cells.update({f"B{r}": start for r in range(2, 8) if start is not None})
    cells.update({"D2": "=-SUMPRODUCT(B2:B7,LN(B2:B7))", "D3": "=SUM(B2:B7)", "D4": "=SUMPRODUCT(A2:A7,B2:B7)"})
    cells.update(extra)
    constraints = [("$D$3", "2", "1"), ("$D$4", "2", "4.5"), ("$B$2:$B$7", "3", right)]
    return cells, model_names("$B$2:$B$7", "$D$2", "1", constraints)


def sqrt_budget(bound_cell=None):
    """max SUMPRODUCT(a, SQRT(x)) with SUMPRODUCT(c, x) <= 12 and x >= 0, from x = 0."""
    v = VALUES["sqrt_budget"]
    right, extra = bound(0, bound_cell)
    cells = {}
    for k in range(3):
        cells.update({f"A{k + 2}": v["weights"][k], f"B{k + 2}": 0, f"C{k + 2}": v["prices"][k]})
    cells.update({"D2": "=SUMPRODUCT(A2:A4,SQRT(B2:B4))", "D3": "=SUMPRODUCT(C2:C4,B2:B4)"})
    cells.update(extra)
    constraints = [("$D$3", "1", str(v["budget"])), ("$B$2:$B$4", "3", right)]
    return cells, model_names("$B$2:$B$4", "$D$2", "1", constraints)


def cobb_douglas(start, bound_cell=None):
    """max SUMPRODUCT(alpha, LN(x)) with SUMPRODUCT(p, x) <= 100 and x >= 0.01."""
    v = VALUES["cobb_douglas"]
    right, extra = bound(v["floor"], bound_cell)
    cells = {}
    for k in range(3):
        cells.update({f"A{k + 2}": v["shares"][k], f"B{k + 2}": start, f"C{k + 2}": v["prices"][k]})
    cells.update({"D2": "=SUMPRODUCT(A2:A4,LN(B2:B4))", "D3": "=SUMPRODUCT(C2:C4,B2:B4)"})
    cells.update(extra)
    constraints = [("$D$3", "1", str(v["income"])), ("$B$2:$B$4", "3", right)]
    return cells, model_names("$B$2:$B$4", "$D$2", "1", constraints)


def log_shifted(start):
    """min x - 2 LN(x - 1) over x in [0, 10]: undefined for x <= 1, inside the box."""
    cells = {"B2": start, "D2": "=B2-2*LN(B2-1)"}
    return cells, model_names("$B$2", "$D$2", "2", [("$B$2", "3", "0"), ("$B$2", "1", "10")])


def with_trap(cells, names, variables, floor):
    """The model with two circular counters beside it: H1 counts the recalculations at which some
    variable lies below the floor, H2 every recalculation."""
    trapped = dict(cells)
    trapped["H1"] = f"=H1+IF(MIN({variables})<{floor},1,0)"
    trapped["H2"] = f"=H2+1+0*SUM({variables})"
    return trapped, names


class BoundedNlpRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def run_solve(self, cells, names, road, calculation=None, save=False):
        """xlhost solve of the model on the road: (its output, the path of the saved book)."""
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + road], calculation=calculation)
        args = ["solve", path, "--quiet"]
        saved = os.path.join(self.folder.name, "solved.xlsx")
        if save:
            args += ["--save", saved]
        rc, out, err = self.run_xlhost(*args)
        self.assertEqual(rc, 0, err)
        return out, saved

    def solve(self, cells, names, road, calculation=None, save=False):
        out, saved = self.run_solve(cells, names, road, calculation, save)
        result, values = self.solved(out)
        return result, {cell.split("!")[-1]: value for cell, value in values.items()}, out, saved

    def assert_optimum(self, result, values, out, expected, cells, places=5):
        self.assertIn(result, (0, 1, 2), out)
        self.assertAlmostEqual(values["$D$2"], expected["objective"], places=places, msg=out)
        point = expected["p"] if "p" in expected else expected["x"]
        for k, want in enumerate(point):
            self.assertAlmostEqual(values[cells[k]], want, places=places - 2, msg=out)

    def test_maximum_entropy_die(self):
        expected = VALUES["entropy_die"]
        cells = [f"$B${r}" for r in range(2, 8)]
        # Starts: the uniform die, and empty cells (0, below the bound: taken onto it first).
        for road in ROADS:
            for start in (1 / 6, None):
                for bound_cell in (None, "F2"):
                    with self.subTest(road=road, start=start, bound=bound_cell):
                        result, values, out, _ = self.solve(*entropy_die(start, bound_cell), ROADS[road])
                        self.assert_optimum(result, values, out, expected, cells)
                        self.assertGreaterEqual(min(values[c] for c in cells), expected["floor"] - 1e-12)

    def test_sqrt_budget_from_zero(self):
        expected = VALUES["sqrt_budget"]
        for road in ROADS:
            for bound_cell in (None, "F2"):
                with self.subTest(road=road, bound=bound_cell):
                    result, values, out, _ = self.solve(*sqrt_budget(bound_cell), ROADS[road])
                    self.assert_optimum(result, values, out, expected, ["$B$2", "$B$3", "$B$4"], places=4)
                    self.assertGreaterEqual(min(values[c] for c in ("$B$2", "$B$3", "$B$4")), 0)

    def test_cobb_douglas_above_its_floor(self):
        expected = VALUES["cobb_douglas"]
        for road in ROADS:
            for start in (0.01, 1):
                for bound_cell in (None, "F2"):
                    with self.subTest(road=road, start=start, bound=bound_cell):
                        result, values, out, _ = self.solve(*cobb_douglas(start, bound_cell), ROADS[road])
                        self.assert_optimum(result, values, out, expected, ["$B$2", "$B$3", "$B$4"], places=4)

    def test_trap_counts_no_recalculation_below_a_bound(self):
        models = {
            "entropy": (entropy_die(1 / 6, "F2"), "B2:B7", VALUES["entropy_die"]["floor"]),
            "sqrt": (sqrt_budget("F2"), "B2:B4", 0),
            "cobb-douglas": (cobb_douglas(0.01), "B2:B4", VALUES["cobb_douglas"]["floor"]),
        }
        for label, ((cells, names), variables, floor) in models.items():
            for road in ("recalculation", "recalculation-central"):
                with self.subTest(model=label, road=road):
                    trapped, names = with_trap(cells, names, variables, floor)
                    result, _, out, saved = self.solve(trapped, names, ROADS[road], COUNTING, save=True)
                    self.assertIn(result, (0, 1, 2), out)
                    rc, shown, err = self.run_xlhost("show", saved, "H1:H2")
                    self.assertEqual(rc, 0, err)
                    # Cells print as address, value, formula.
                    counts = {line.split("\t")[0]: float(line.split("\t")[1]) for line in shown.splitlines()
                              if line.startswith("Model!H")}
                    self.assertGreater(counts["Model!H2"], 10, shown)  # the counters ran at every recalculation
                    self.assertEqual(counts["Model!H1"], 0, shown)

    def test_errors_inside_the_box_are_failed_trials(self):
        expected = VALUES["log_shifted"]
        for road in ROADS:
            with self.subTest(road=road):
                result, values, out, _ = self.solve(*log_shifted(5), ROADS[road])
                self.assert_optimum(result, values, out, expected, ["$B$2"])

    def test_an_error_at_the_start_point_ends_the_run(self):
        # No step avoids an error at the start: the run ends, and both roads name the cell (12).
        for road in ROADS:
            with self.subTest(road=road):
                out, _ = self.run_solve(*log_shifted(0.5), ROADS[road])
                first = out.splitlines()[0]
                self.assertRegex(first, r"^Result 12\t.* at cell \$D\$2\.$", out)
                self.assertIn("Variable\tModel!$B$2\t0.5", out)

    def test_simplex_answers_7_on_a_nonlinear_model(self):
        # The engine's probes meet LN(0) (an error value) or find SQRT curved: either way the model
        # is not linear, and the variable cells keep the values they had.
        cases = {"entropy": (entropy_die(1 / 6), "$B$2", 1 / 6), "sqrt": (sqrt_budget(), "$B$2", 0),
                 "cobb-douglas": (cobb_douglas(1), "$B$2", 1)}
        for label, ((cells, names), cell, start) in cases.items():
            names = [(n, "2" if n == "solver_eng" else v) for n, v in names]
            for road in ("interpreter", "recalculation"):
                with self.subTest(model=label, road=road):
                    result, values, out, _ = self.solve(cells, names, ROADS[road])
                    self.assertEqual(out.splitlines()[0], "Result 7\t" + MESSAGE_7, out)
                    self.assertAlmostEqual(values[cell], start, places=12, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
