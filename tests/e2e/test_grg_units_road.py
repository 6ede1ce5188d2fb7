#!/usr/bin/python3
"""GRG judged in the user's units, solved by `xlhost solve` with Ambrel32.xll on the interpreter road
and the recalculation road: models whose numbers run from units to billions, with automatic
scaling (solver_scl 1), end at their optimum, not at a point that only looked optimal or feasible
in the engine's scaled units.

- A three-variable LP with a start of 0 beside starts of 10000 (the zero start keeps scale 1):
  max 3 B1 + 7 B2 - 6 B3, 0 <= B <= (80000, 60000, 30000), 0.3 B1 + 0.26 B2 - 0.57 B3 >= 0,
  -0.02 B1 - 0.025 B2 + 0.19 B3 >= 0. B3 is held only by the second row, at
  (0.02 B1 + 0.025 B2) / 0.19; through it a unit of B1 gains 3 - 6 x 0.02 / 0.19 = 2.37 and of B2
  7 - 6 x 0.025 / 0.19 = 6.21, so both go to their bounds: (80000, 60000, 16315.789...),
  562105.263...; the first row is then 30300 >= 0.
- The same LP written in other units, every value and bound 1E-10 times as large (variables of a
  millionth; with and without automatic scaling), 1E6 and 1E9 times (with automatic scaling) and
  1E11 times (without), with the options SolverReset writes: 562105.263... times the unit, with B1
  and B2 on their bounds. Beside rows and an objective of 1E14 and more, a difference step from
  B1 = 0 is lost in their rounding and is taken again, long enough to show B1's derivative.
- min 2 A1 + 3 A2 with A1 + A2 >= 50, from A1 = A2 = 1E9 and 3E7: A2 costs more, so (50, 0), 100. A
  row that starts at 2E9 is held to the precision of its bound, not of its start.
- min A1 + A2 with A1 A2 >= 50 from (1E5, 1E5): on the hyperbola A1 = A2 = sqrt 50, 14.1421...;
  with integers the least whole A1 + A2 with A1 A2 >= 50 is 15 (A1 + A2 = 14 gives at most
  7 x 7 = 49).
- A lot-sizing plan, three products over eight weeks with binary setups and integer tolerance 0:
  5025, the optimum the simplex engine finds on the same workbook (a second method).
- A refinery written in barrels: 554183.59, the best vertex of its rows multiplied out (exact
  fractions, as the blend test finds its optimum).

    test_grg_units_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest
from fractions import Fraction

from test_grg_phase_one_road import RESET
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
from make_examples import lp_vertices  # noqa: E402  (vertex enumeration in exact fractions)

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
# Relations of solver_rel: <=, =, >=, integer, binary.
LE, EQ, GE, INT, BIN = "1", "2", "3", "4", "5"


def names_of(sheet, variables, objective, goal, rows, engine="1", scaling="1", extra=()):
    """The hidden names of a model on `sheet`: rows [(lhs, relation, rhs)], references without the sheet."""
    on_sheet = lambda ref: ",".join(f"{sheet}!{area}" for area in ref.split(","))  # noqa: E731
    names = [("solver_adj", on_sheet(variables)), ("solver_opt", f"{sheet}!{objective}"), ("solver_typ", goal),
             ("solver_eng", engine), ("solver_neg", "1"), ("solver_scl", scaling), ("solver_num", str(len(rows)))]
    for k, (lhs, relation, rhs) in enumerate(rows, 1):
        rhs = rhs if relation in (INT, BIN) or not rhs.startswith("$") else on_sheet(rhs)
        names += [(f"solver_lhs{k}", on_sheet(lhs)), (f"solver_rel{k}", relation), (f"solver_rhs{k}", rhs)]
    return names + list(extra)


# The three-variable LP.
LP3_CELLS = {"B1": 10000, "B2": 10000, "B3": 0, "C1": 80000, "C2": 60000, "C3": 30000,
             "D1": "=3*B1+7*B2-6*B3", "E1": "=0.3*B1+0.26*B2-0.57*B3", "E2": "=-0.02*B1-0.025*B2+0.19*B3"}
LP3_ROWS = [("$B$1:$B$3", LE, "$C$1:$C$3"), ("$E$1", GE, "0"), ("$E$2", GE, "0")]


def lp3_optimum():
    rows = [([1, 0, 0], "<=", 80000), ([0, 1, 0], "<=", 60000), ([0, 0, 1], "<=", 30000),
            (["0.3", "0.26", "-0.57"], ">=", 0), (["-0.02", "-0.025", "0.19"], ">=", 0)]
    value, x = lp_vertices(rows, 3, lambda x: 3 * x[0] + 7 * x[1] - 6 * x[2])
    return float(value), [float(v) for v in x]


# The lot-sizing plan: demand C1:J3, make C5:J7, setups C10:J12, stock C15:J17, the demand still to
# come times the setup C20:J22 (at least the make), hours C25:J25 against the capacity C26:J26.
DEMAND = ((40, 60, 0, 80, 50, 70, 30, 60), (30, 0, 50, 40, 0, 60, 45, 20), (20, 25, 20, 0, 35, 30, 0, 40))
CAPACITY = (160, 150, 120, 160, 150, 140, 150, 130)
# Per product: hours per unit, setup hours, setup cost, holding cost.
PRODUCTS = ((1, 10, 300, 2), (1.5, 15, 400, 3), (0.8, 12, 250, 1.5))
WEEKS = "CDEFGHIJ"


def lot_sizing(factor=1):
    """The plan's cells and rows; with quantities times `factor` (demand, capacity, setup hours) and the
    holding costs divided by it, the cost is the same."""
    cells = {}
    for p, (hours, setup_hours, setup_cost, holding) in enumerate(PRODUCTS):
        cells[f"A{5 + p}"], cells[f"A{10 + p}"], cells[f"B{10 + p}"], cells[f"B{15 + p}"] = (
            hours, setup_hours * factor, setup_cost, holding / factor)
        for w, week in enumerate(WEEKS):
            cells[f"{week}{1 + p}"] = DEMAND[p][w] * factor
            before = f"{WEEKS[w - 1]}{15 + p}+" if w else ""
            cells[f"{week}{15 + p}"] = f"={before}{week}{5 + p}-{week}{1 + p}"
            cells[f"{week}{20 + p}"] = f"=SUM({week}{1 + p}:$J{1 + p})*{week}{10 + p}"
        cells[f"K{10 + p}"] = f"=B{10 + p}*SUM(C{10 + p}:J{10 + p})"
        cells[f"K{15 + p}"] = f"=B{15 + p}*SUM(C{15 + p}:J{15 + p})"
    for w, week in enumerate(WEEKS):
        cells[f"{week}25"] = f"=SUMPRODUCT($A$5:$A$7,{week}5:{week}7)+SUMPRODUCT($A$10:$A$12,{week}10:{week}12)"
        cells[f"{week}26"] = CAPACITY[w] * factor
    cells["L1"] = "=SUM(K10:K12)+SUM(K15:K17)"
    rows = [("$C$15:$J$17", GE, "0"), ("$C$20:$J$22", GE, "$C$5:$J$7"), ("$C$25:$J$25", LE, "$C$26:$J$26"),
            ("$C$10:$J$12", BIN, "binary")]
    return cells, rows


# The refinery: per crude the yields of naphtha, kerosene, gasoil and residue, the cost and the
# most it may run (bbl/d); the plan runs the crudes B1:B3, the reformer B4 and the cracker B5.
CRUDES = (("Brent", ".24", ".13", ".33", ".30", 82, 90000), ("Urals", ".18", ".12", ".30", ".40", 76, 80000),
          ("Maya", ".12", ".09", ".26", ".53", 68, 60000))
DISTILLATION, REFORMER, CRACKER = 160000, 35000, 30000


def refinery():
    assay = {"B1": "naphtha", "C1": "kerosene", "D1": "gasoil", "E1": "residue", "F1": "cost"}
    for i, (name, *yields, cost, _) in enumerate(CRUDES, 2):
        assay[f"A{i}"] = name
        for column, value in zip("BCDE", yields):
            assay[f"{column}{i}"] = float(value)
        assay[f"F{i}"] = cost
    plan = {"B1": 50000, "B2": 50000, "B3": 50000, "B4": 0, "B5": 0,
            "D5": "=SUM(B1:B3)", "E4": REFORMER, "E5": CRACKER, "E6": DISTILLATION,
            "F1": "=0.86*B4+0.52*B5", "F2": "=D2", "F3": "=D3-B5+0.43*B5", "F4": "=D4", "F5": "=D1-B4",
            "G1": "=F4/D5", "G2": "=F2/(F2+F3)",
            "H1": "=108*F1+104*F2+98*F3+58*F4+78*F5-SUMPRODUCT(B1:B3,Assay!F2:F4)-4*B4-6*B5"}
    for k, column in enumerate("BCDE", 1):
        plan[f"D{k}"] = f"=SUMPRODUCT($B$1:$B$3,Assay!{column}2:{column}4)"
    for i, crude in enumerate(CRUDES, 1):
        plan[f"C{i}"] = crude[6]
    rows = [("$B$1:$B$3", LE, "$C$1:$C$3"), ("$B$4:$B$5", LE, "$E$4:$E$5"), ("$D$5", LE, "$E$6"),
            ("$F$3", GE, "0"), ("$F$5", GE, "0"), ("$G$1", LE, "0.36"), ("$G$2", GE, "0.33")]
    return [("Plan", plan), ("Assay", assay)], rows


def refinery_optimum():
    """The best vertex of the refinery's rows multiplied out: fuel oil <= 0.36 crude, jet >= 0.33 (jet + diesel)."""
    y = [[Fraction(v) for v in crude[1:5]] for crude in CRUDES]
    crude_part = lambda k: [y[c][k] for c in range(3)]  # noqa: E731
    diesel = crude_part(2) + [0, Fraction("-0.57")]
    rows = [([1, 0, 0, 0, 0], "<=", 90000), ([0, 1, 0, 0, 0], "<=", 80000), ([0, 0, 1, 0, 0], "<=", 60000),
            ([0, 0, 0, 1, 0], "<=", REFORMER), ([0, 0, 0, 0, 1], "<=", CRACKER), ([1, 1, 1, 0, 0], "<=", DISTILLATION),
            (diesel, ">=", 0), (crude_part(0) + [-1, 0], ">=", 0),
            ([r - Fraction("0.36") for r in crude_part(3)] + [0, 0], "<=", 0),
            ([Fraction("0.67") * k - Fraction("0.33") * d for k, d in zip(crude_part(1) + [0, 0], diesel)], ">=", 0)]

    def margin(x):
        naphtha, kerosene, gasoil, residue = (sum(y[c][k] * x[c] for c in range(3)) for k in range(4))
        gasoline = Fraction("0.86") * x[3] + Fraction("0.52") * x[4]
        return (108 * gasoline + 104 * kerosene + 98 * (gasoil - Fraction("0.57") * x[4]) + 58 * residue +
                78 * (naphtha - x[3]) - sum(crude[5] * x[c] for c, crude in enumerate(CRUDES)) - 4 * x[3] - 6 * x[4])

    value, x = lp_vertices(rows, 5, margin)
    return float(value), [float(v) for v in x]


class GrgUnitsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, sheets, names, road):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, sheets, [(n, 0, v) for n, v in names + ROADS[road]])
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def assert_found(self, sheets, names, road, objective_cell, objective, delta, point=None, point_delta=0):
        result, values, out = self.solve(sheets, names, road)
        self.assertEqual(result, 0, out)
        self.assertEqual(out.splitlines()[0].split("\t")[1], FOUND)
        self.assertAlmostEqual(values[objective_cell], objective, delta=delta, msg=out)
        for cell, value in (point or {}).items():
            self.assertAlmostEqual(values[cell], value, delta=point_delta, msg=out)

    def test_lp_with_a_zero_start_beside_large_ones_reaches_its_optimum_with_scaling(self):
        objective, x = lp3_optimum()
        self.assertAlmostEqual(objective, 562105.263157, places=5)
        self.assertAlmostEqual(x[2], 16315.789473, places=5)
        for road in ROADS:
            with self.subTest(road=road):
                names = names_of("S", "$B$1:$B$3", "$D$1", "1", LP3_ROWS)
                self.assert_found([("S", LP3_CELLS)], names, road, "S!$D$1", objective, 1e-6 * objective,
                                  {f"S!$B${j}": v for j, v in enumerate(x, 1)}, 1e-3)

    def test_lp_in_other_units_reaches_its_optimum_with_b1_and_b2_on_their_bounds(self):
        objective, x = lp3_optimum()
        for unit, scaling in ((1e-10, "0"), (1e-10, "1"), (1e6, "1"), (1e9, "1"), (1e11, "0")):
            cells = {cell: value * unit if isinstance(value, int) else value for cell, value in LP3_CELLS.items()}
            for road in ROADS:
                with self.subTest(unit=unit, scaling=scaling, road=road):
                    names = names_of("S", "$B$1:$B$3", "$D$1", "1", LP3_ROWS, scaling=scaling)
                    reset = [o for o in RESET if o[0] != "solver_scl"]
                    self.assert_found([("S", cells)], reset + names, road, "S!$D$1", objective * unit,
                                      1e-6 * objective * unit,
                                      {"S!$B$1": x[0] * unit, "S!$B$2": x[1] * unit}, 1e-8 * x[1] * unit)

    def test_a_row_starting_at_billions_is_held_to_its_bound_with_scaling(self):
        rows = [("$B$1", GE, "50")]
        for start in (1e9, 3e7):
            for road in ROADS:
                with self.subTest(start=start, road=road):
                    cells = {"A1": start, "A2": start, "C1": "=2*A1+3*A2", "B1": "=A1+A2"}
                    names = names_of("Model", "$A$1:$A$2", "$C$1", "2", rows)
                    self.assert_found([("Model", cells)], names, road, "Model!$C$1", 100, 1e-4,
                                      {"Model!$A$1": 50, "Model!$A$2": 0}, 1e-4)

    def test_a_product_row_from_a_far_start_with_scaling(self):
        root = 50 ** 0.5
        for integer in (False, True):
            for road in ROADS:
                with self.subTest(integer=integer, road=road):
                    cells = {"A1": 1e5, "A2": 1e5, "C1": "=A1+A2", "B1": "=A1*A2"}
                    rows = [("$B$1", GE, "50")] + ([("$A$1:$A$2", INT, "integer")] if integer else [])
                    names = names_of("Model", "$A$1:$A$2", "$C$1", "2", rows, extra=[("solver_tol", "0")])
                    if integer:
                        self.assert_found([("Model", cells)], names, road, "Model!$C$1", 15, 1e-6)
                    else:
                        self.assert_found([("Model", cells)], names, road, "Model!$C$1", 2 * root, 1e-5,
                                          {"Model!$A$1": root, "Model!$A$2": root}, 1e-2)

    def test_wood_s_function_from_far_above_its_optimum(self):
        # From f = 19192 the objective falls tenfold a step near its optimum 0 at (1, 1, 1, 1): steps
        # that are tiny beside the gain since the start have not converged while they still do that.
        wood = ("=100*(A2-A1^2)^2+(1-A1)^2+90*(A4-A3^2)^2+(1-A3)^2+10.1*((A2-1)^2+(A4-1)^2)"
                "+19.8*(A2-1)*(A4-1)")
        cells = {"A1": -3, "A2": -1, "A3": -3, "A4": -1, "B1": wood}
        rows = [("$A$1:$A$4", GE, "-10"), ("$A$1:$A$4", LE, "10")]
        for scaling in ("1", "2"):
            for road in ROADS:
                with self.subTest(scaling=scaling, road=road):
                    names = [(n, "2" if n == "solver_neg" else v)  # the bounds are the rows'
                             for n, v in names_of("Model", "$A$1:$A$4", "$B$1", "2", rows, scaling=scaling)]
                    result, values, out = self.solve([("Model", cells)], names, road)
                    self.assertIn(result, (0, 1, 2), out)
                    self.assertLess(values["Model!$B$1"], 1e-5, out)
                    for k in range(1, 5):
                        self.assertAlmostEqual(values[f"Model!$A${k}"], 1, delta=1e-3, msg=out)

    def test_lot_sizing_at_integer_tolerance_0(self):
        cells, rows = lot_sizing()
        for engine, scaling, roads in (("2", "2", ("interpreter",)), ("1", "2", tuple(ROADS))):
            for road in roads:
                with self.subTest(engine=engine, road=road):
                    names = names_of("Plan", "$C$5:$J$7,$C$10:$J$12", "$L$1", "2", rows, engine=engine,
                                     scaling=scaling, extra=[("solver_tol", "0")])
                    self.assert_found([("Plan", cells)], names, road, "Plan!$L$1", 5025, 1e-6)

    def test_refinery_in_barrels_with_scaling(self):
        objective, x = refinery_optimum()
        self.assertAlmostEqual(objective, 554183.59, places=2)
        sheets, rows = refinery()
        for road in ROADS:
            with self.subTest(road=road):
                names = names_of("Plan", "$B$1:$B$5", "$H$1", "1", rows)
                self.assert_found(sheets, names, road, "Plan!$H$1", objective, 1e-6 * objective,
                                  {f"Plan!$B${j}": v for j, v in enumerate(x, 1)}, 0.5)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
