#!/usr/bin/python3
"""GRG's phase one on models in the thousands to billions, solved by `xlhost solve` with
Ambrel32.xll on the interpreter road and the recalculation road, with the options SolverReset
writes (automatic scaling off, precision 1E-8): rows violated at the start whose derivatives are
small beside their values make phase one's line search double its step many times while the sum
of violations falls slowly; that is a short direction, not an unbounded objective, and the run
reaches the optimum rather than ending with "Solver could not find a feasible solution."

- min A1 + 2 A2 with A1 + A2 = 1E9, non-negative, from 0: the cheaper A1 takes it all, 1E9 at
  (1E9, 0).
- Six assets B1:G1 of 1E6 in all from an equal split, returns 0.02 to 0.09, risks 1 to 6, the
  average risk SUMPRODUCT(B1:G1,B3:G3)/A30 <= 3 (A30 = SUM(B1:G1) = 1E6), each share B1/A30 <= 0.3;
  maximise the return. The first five assets return 0.005 + 0.015 x risk, the sixth less than
  that line, so the return is at most 0.005 x 1E6 + 0.015 x 3E6 = 50000, reached by any mix of the
  first five whose average risk is 3 (for instance 0.3, 0.05, 0.3, 0.05, 0.3 of the budget).
- The same portfolio at budgets from 1E-6 to 1E11: the return is 0.05 x the budget and the sum
  meets the budget to the precision relative to it. The equal split violates the average risk;
  phase one meets it from amounts of 1E10 as from amounts of 1E5, and a sum of 1E-6 is not let
  off by an absolute 1E-8 (a 1% miss). And at 1E9 and 1E11 from the whole budget in the first
  asset with automatic scaling, where the other assets (scaled by 1 from 0) moved by steps of the
  precision in the engine's units, lost beside amounts of 1E8.
- A refinery in barrels a day: three crudes (50000 each at the start) and the feeds of a reformer
  and a cracker (0), fuel oil / crude <= 0.36 and jet / (jet + diesel) >= 0.33 written as those
  ratios; both are violated at the start. The optimum, 554183.59 at crudes (73043.5, 80000,
  6956.5), reformer 32765.2 and cracker 17319.2, is the best vertex of the rows multiplied out,
  found below in exact fractions (the enumeration of examples/make_examples.py).
- The same from 1 barrel of each crude, where after phase one a search starts with a step far
  short of the bound its direction meets (31 doublings are not enough to reach it), and from
  150000 of each.

And the check of a stopped run's point on a row whose terms vanish there: from (1, 49.5), min
A1 + A2 with A2 + 1E15*(A1-1)^2 >= 50 (and with IF(A1>0.5,A2,1E15) in the second term's place),
GRG stopped at its first iteration: the row is short of 50, so not all constraints are
satisfied; a term that is 0 at the point explains no miss.

    test_grg_phase_one_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest
from fractions import Fraction

from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
from make_examples import lp_vertices  # noqa: E402  (vertex enumeration in exact fractions)

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
NOT_ALL = "Result 3\tStop chosen when the maximum iteration limit was reached. Not all constraints are satisfied."
# GRG with the options SolverReset writes (automatic scaling off); each road then sets its own.
RESET = [("solver_eng", "1"), ("solver_tim", "1000"), ("solver_itr", "1000"), ("solver_pre", "0.00000001"),
         ("solver_cvg", "0.00001"), ("solver_scl", "0"), ("solver_drv", "1"), ("solver_est", "1"),
         ("solver_nwt", "1"), ("solver_lva", "0"), ("solver_msl", "0"), ("solver_sho", "0")]

# The refinery. Per crude: column, yields of naphtha, kerosene, gasoil, residue, cost, most a day.
CRUDES = (("B", ("0.24", "0.13", "0.33", "0.30"), 82, 90000),
          ("C", ("0.18", "0.12", "0.30", "0.40"), 76, 80000),
          ("D", ("0.12", "0.09", "0.26", "0.53"), 68, 60000))
DISTILLATION = 160000
# Units fed from naphtha (reformer) and gasoil (cracker): column, most a day, cost per barrel.
REFORMER, CRACKER = ("E", 35000, 4), ("F", 30000, 6)
REFORMATE, CRACKED_GASOLINE, LIGHT_CYCLE_OIL = "0.86", "0.52", "0.43"
# Product prices: gasoline, jet, diesel, fuel oil, naphtha.
PRICES = (108, 104, 98, 58, 78)
FUEL_OIL_SHARE, JET_SHARE = "0.36", "0.33"


def refinery_optimum():
    """The best vertex of the refinery with its ratio rows multiplied out: (profit, point)."""
    f = Fraction
    yields = [[f(y) for y in crude[1]] for crude in CRUDES]
    gasoil_lost = 1 - f(LIGHT_CYCLE_OIL)  # a barrel of cracker feed takes that much from diesel
    rows = [([1 if j == i else 0 for j in range(5)], "<=", crude[3]) for i, crude in enumerate(CRUDES)]
    rows += [([1, 1, 1, 0, 0], "<=", DISTILLATION), ([0, 0, 0, 1, 0], "<=", REFORMER[1]),
             ([0, 0, 0, 0, 1], "<=", CRACKER[1]),
             ([y[2] for y in yields] + [0, -gasoil_lost], ">=", 0),  # diesel
             ([y[0] for y in yields] + [-1, 0], ">=", 0),  # naphtha sold
             ([y[3] - f(FUEL_OIL_SHARE) for y in yields] + [0, 0], "<=", 0),
             ([y[1] - f(JET_SHARE) * (y[1] + y[2]) for y in yields] + [0, f(JET_SHARE) * gasoil_lost], ">=", 0)]

    def profit(x):
        crude, reformer, cracker = x[:3], x[3], x[4]
        made = [sum(y[k] * v for y, v in zip(yields, crude)) for k in range(4)]
        products = (f(REFORMATE) * reformer + f(CRACKED_GASOLINE) * cracker, made[1], made[2] - gasoil_lost * cracker,
                    made[3], made[0] - reformer)
        return (sum(p * q for p, q in zip(PRICES, products)) - sum(c[2] * v for c, v in zip(CRUDES, crude))
                - REFORMER[2] * reformer - CRACKER[2] * cracker)

    value, x = lp_vertices(rows, 5, profit)
    return float(value), tuple(float(v) for v in x)


def refinery():
    """Crude runs B1:D1 and feeds E1:F1; yields in rows 2-5, costs in row 6, limits in row 7; the
    products in H1:H5, the ratios in J1:J2, the profit in K1."""
    cells = {"A1": 0}
    for column, yields, cost, most in CRUDES:
        cells[f"{column}1"] = 50000
        for row, y in enumerate(yields, 2):
            cells[f"{column}{row}"] = float(y)
        cells[f"{column}6"], cells[f"{column}7"] = cost, most
    for column, most, cost in (REFORMER, CRACKER):
        cells[f"{column}1"], cells[f"{column}6"], cells[f"{column}7"] = 0, cost, most
    made = {row: f"SUMPRODUCT($B$1:$D$1,B{row}:D{row})" for row in range(2, 6)}
    cells.update({
        "H1": f"={REFORMATE}*E1+{CRACKED_GASOLINE}*F1",  # gasoline
        "H2": f"={made[3]}",  # jet
        "H3": f"={made[4]}-F1+{LIGHT_CYCLE_OIL}*F1",  # diesel
        "H4": f"={made[5]}",  # fuel oil
        "H5": f"={made[2]}-E1",  # naphtha sold
        "G1": "=SUM(B1:D1)",
        "J1": "=H4/G1", "J2": "=H2/(H2+H3)",
        "K1": "=" + "+".join(f"{p}*H{k}" for k, p in enumerate(PRICES, 1)) + "-SUMPRODUCT(B1:F1,B6:F6)",
    })
    rows = [("Model!$B$1:$F$1", "1", "Model!$B$7:$F$7"), ("Model!$G$1", "1", str(DISTILLATION)),
            ("Model!$H$3", "3", "0"), ("Model!$H$5", "3", "0"),
            ("Model!$J$1", "1", FUEL_OIL_SHARE), ("Model!$J$2", "3", JET_SHARE)]
    return cells, model_names("Model!$B$1:$F$1", "Model!$K$1", "1", rows)


def portfolio(budget=1e6):
    """Amounts B1:G1 (an equal split of `budget`), returns in row 2, risks in row 3, shares in row 4;
    the total in A30."""
    returns = (0.02, 0.035, 0.05, 0.065, 0.08, 0.09)
    cells = {"A30": "=SUM(B1:G1)", "H1": "=SUMPRODUCT(B1:G1,B2:G2)", "H3": "=SUMPRODUCT(B1:G1,B3:G3)/A30"}
    for k, column in enumerate("BCDEFG"):
        cells[f"{column}1"], cells[f"{column}2"], cells[f"{column}3"] = budget / 6, returns[k], k + 1
        cells[f"{column}4"] = f"={column}1/$A$30"
    rows = [("Model!$A$30", "2", repr(float(budget))), ("Model!$H$3", "1", "3"), ("Model!$B$4:$G$4", "1", "0.3")]
    return cells, model_names("Model!$B$1:$G$1", "Model!$H$1", "1", rows)


def model_names(variables, objective, goal, rows):
    names = [("solver_adj", variables), ("solver_opt", objective), ("solver_typ", goal), ("solver_neg", "1"),
             ("solver_num", str(len(rows)))]
    for k, (lhs, relation, rhs) in enumerate(rows, 1):
        names += [(f"solver_lhs{k}", lhs), (f"solver_rel{k}", relation), (f"solver_rhs{k}", rhs)]
    return names


class GrgPhaseOneRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, cells, names, options, *flags):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + options])
        rc, out, err = self.run_xlhost("solve", path, "--quiet", *flags)
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def assert_found(self, cells, names, objective_cell, objective, point=None, delta=1e-6):
        """Solved on both roads to `objective` (and `point`, cell: value), each within delta x its size."""
        for road, settings in ROADS.items():
            with self.subTest(road=road):
                result, values, out = self.solve(cells, names, RESET + settings)
                self.assertEqual(result, 0, out)
                self.assertEqual(out.splitlines()[0].split("\t")[1], FOUND)
                self.assertAlmostEqual(values[objective_cell], objective, delta=delta * abs(objective), msg=out)
                for cell, value in (point or {}).items():
                    self.assertAlmostEqual(values[cell], value, delta=delta * max(1, abs(value)), msg=out)
                yield values, out

    def test_an_equality_of_a_billion_from_zero(self):
        cells = {"A1": 0, "A2": 0, "B1": "=A1+2*A2", "C1": "=A1+A2"}
        names = model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$C$1", "2", "1000000000")])
        for _ in self.assert_found(cells, names, "Model!$B$1", 1e9, {"Model!$A$1": 1e9, "Model!$A$2": 0}):
            pass

    def test_a_portfolio_of_a_million(self):
        cells, names = portfolio()
        for values, out in self.assert_found(cells, names, "Model!$H$1", 50000):
            amounts = [values[f"Model!${c}$1"] for c in "BCDEFG"]
            self.assertAlmostEqual(sum(amounts), 1e6, delta=1e-3, msg=out)
            self.assertLessEqual(sum(a * (k + 1) for k, a in enumerate(amounts)), 3e6 * (1 + 1e-9), out)
            for a in amounts:
                self.assertLessEqual(a, 3e5 * (1 + 1e-9), out)

    def assert_portfolio_rows(self, values, budget, out):
        """The portfolio's rows at a solved point: the budget spent, the average risk at most 3, no
        asset above 30%."""
        amounts = [values[f"Model!${c}$1"] for c in "BCDEFG"]
        total = sum(amounts)
        self.assertAlmostEqual(total, budget, delta=1e-8 * budget, msg=out)
        risk = sum(a * (k + 1) for k, a in enumerate(amounts))
        self.assertLessEqual(risk / total, 3 * (1 + 1e-8), out)
        for a in amounts:
            self.assertLessEqual(a / total, 0.3 + 1e-8, out)

    def test_a_portfolio_at_any_budget(self):
        for budget in (1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e11):
            with self.subTest(budget=budget):
                cells, names = portfolio(budget)
                for values, out in self.assert_found(cells, names, "Model!$H$1", 0.05 * budget):
                    self.assert_portfolio_rows(values, budget, out)

    def test_a_portfolio_from_one_asset_with_scaling(self):
        for budget in (1e9, 1e11):
            cells, names = portfolio(budget)
            cells.update({"B1": budget, "C1": 0, "D1": 0, "E1": 0, "F1": 0, "G1": 0})
            options = [(n, "1" if n == "solver_scl" else v) for n, v in RESET]
            for road, settings in ROADS.items():
                with self.subTest(budget=budget, road=road):
                    result, values, out = self.solve(cells, names, options + settings)
                    self.assertIn(result, (0, 1, 2), out)
                    self.assertAlmostEqual(values["Model!$H$1"], 0.05 * budget, delta=1e-6 * 0.05 * budget, msg=out)
                    self.assert_portfolio_rows(values, budget, out)

    def test_a_refinery_in_barrels(self):
        profit, point = refinery_optimum()
        self.assertAlmostEqual(profit, 554183.59, places=2)
        expected = dict(zip((f"Model!${c}$1" for c in "BCDEF"), point))
        # From 50000 of each crude both ratio rows are violated. From 1 barrel of each, once the
        # rows hold, a search of phase two starts far short of the bound it doubles towards.
        for start in (50000, 1, 150000):
            with self.subTest(start=start):
                cells, names = refinery()
                cells.update({f"{column}1": start for column, *_ in CRUDES})
                for _ in self.assert_found(cells, names, "Model!$K$1", profit, expected, delta=1e-6):
                    pass

    def test_a_stop_short_of_a_row_whose_terms_vanish_at_its_point(self):
        for row in ("=A2+1E15*(A1-1)^2", "=IF(A1>0.5,A2,1E15)", "=A2+(A1-1)^2"):
            cells = {"A1": 1, "A2": 49.5, "B1": "=A1+A2", "C1": row}
            names = model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$C$1", "3", "50")])
            for road, settings in ROADS.items():
                with self.subTest(row=row, road=road):
                    options = [o for o in RESET if o[0] != "solver_itr"] + settings + [("solver_itr", "1")]
                    result, values, out = self.solve(cells, names, options, "--stop-at-pause")
                    self.assertEqual(result, 3, out)
                    self.assertEqual(out.splitlines()[0], NOT_ALL)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
