"""The LP engine on models whose coefficients and right sides spread over 1e-8 ... 1e9, on the road a
user takes: each model of wide_lp_glpk.json written as a workbook and solved by `xlhost solve` with
Ambrel32.xll registered, with the default options, with scaling asked off (solver_scl = 0) and on
(solver_scl = 1). The verdict must be GLPK's exact one (make_wide_lp_glpk.py): the optimum's objective
and a point that keeps every row and bound, "do not converge" for an unbounded model, "could not find
a feasible solution" for an infeasible one.

    test_wide_lp_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import json
import os
import sys
import unittest

from test_sensitivity_road import column, lp_model
from xlhost_road import RoadCase, write_book

MODELS = json.load(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "wide_lp_glpk.json")))
RESULT = {"optimal": 0, "unbounded": 4, "infeasible": 5}


def book_of(path, model, scaling):
    n = len(model["objective"])
    cells, names = lp_model({"variables": [f"x{j + 1}" for j in range(n)], "objective": model["objective"],
                             "sense": model["sense"],
                             "rows": [(f"r{i + 1}", *row) for i, row in enumerate(model["rows"])]})
    if scaling is not None:
        names.append(("solver_scl", 0, str(scaling)))
    write_book(path, [("Model", cells)], names)


def violation(model, x):
    """Largest violation of a row or of x >= 0, each relative to the row's terms and right side."""
    worst = max(max(-v, 0.0) / (abs(v) + 1) for v in x)
    for coeffs, rel, rhs in model["rows"]:
        activity = sum(c * v for c, v in zip(coeffs, x))
        size = sum(abs(c * v) for c, v in zip(coeffs, x)) + abs(rhs)
        miss = {"<=": activity - rhs, ">=": rhs - activity, "=": abs(activity - rhs)}[rel]
        worst = max(worst, max(miss, 0.0) / (size or 1))
    return worst


class WideLpRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def check(self, scaling):
        for model in MODELS:
            with self.subTest(model=model["name"], scaling=scaling):
                book = os.path.join(self.folder.name, "wide.xlsx")
                book_of(book, model, scaling)
                rc, out, err = self.run_xlhost("solve", book)
                self.assertEqual(rc, 0, err)
                result, values = self.solved(out)
                want = model["glpk"]
                self.assertEqual(result, RESULT[want["verdict"]], out)
                if want["verdict"] != "optimal":
                    continue
                n = len(model["objective"])
                x = [values[f"Model!${column(j + 1)}$2"] for j in range(n)]
                self.assertLess(violation(model, x), 1e-9, out)
                objective = sum(c * v for c, v in zip(model["objective"], x))
                self.assertAlmostEqual(objective / want["objective"] if want["objective"] else objective,
                                       1.0 if want["objective"] else 0.0, delta=1e-9, msg=out)

    def test_default_options(self):
        self.check(None)

    def test_scaling_off(self):
        self.check(0)

    def test_scaling_on(self):
        self.check(1)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
