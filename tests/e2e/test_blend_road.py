#!/usr/bin/python3
"""A convex blend solved by GRG through `xlhost solve` with Ambrel32.xll on the interpreter road
and the recalculation road, without automatic scaling (solver_scl 2): the run reaches the optimum
rather than ending with "Solver cannot improve the current solution" at a point from which moving
material still lowers the cost.

Four materials B1:E1, B/4 kg each at the start, costs B2:E2 = 0.32, 0.48, 0.22, 0.70 and fibre shares
B3:E3 = 0.05, 0.07, 0.10, 0.01; G1 = SUM(B1:E1) = B, D1 <= 300, the fibre share
H3 = SUMPRODUCT(B1:E1,B3:E3)/G1 <= 0.06; minimise SUMPRODUCT(B1:E1,B2:E2) with non-negative materials.
The share row's derivatives are about 1E-5, so the engine's basis makes its slack basic and the
step to the slack's bound is below 1E-6 while it carries the materials across hundreds of
kilograms: a step, not a degenerate one.

The optimum, worked out by hand: multiplied by G1 = B the share row is linear. Against the share,
each material's fibre exceeds 0.06 by e = (-0.01, 0.01, 0.04, -0.05). The second material costs
more than the first and carries more fibre, so it is never used.
- B <= 1500: the first and the third share the batch with the share row binding:
  -0.01 x1 + 0.04 x3 = 0 and x1 + x3 = B give (0.8 B, 0, 0.2 B, 0), cost 0.256 B + 0.044 B = 0.3 B.
  The prices y of the batch row and z of the share row solve 0.32 = y - 0.01 z, 0.22 = y + 0.04 z:
  z = -2, y = 0.30; the reduced costs 0.48 - 0.30 - 0.01 z = 0.20 and 0.70 - 0.30 + 0.05 z = 0.30
  are positive, so the point is optimal (x3 = 0.2 B <= 300 while B <= 1500).
- B > 1500: the third is held at 300 and the first makes up the rest, whose fibre then lies under
  the share (0.01 (B - 300) >= 0.04 x 300 = 12): (B - 300, 0, 300, 0), cost 0.32 B - 30. With the
  share row slack y = 0.32; the third's reduced cost 0.22 - 0.32 < 0 sits on its upper bound, the
  second's 0.16 and the fourth's 0.38 are positive.
At B = 1500 the two agree (450) and both rows bind.

The full blend adds protein shares 0.10, 0.20, 0.08, 0.30 in row 4 and fat shares 0.04, 0.06, 0.02,
0.08 in row 5, each written as a ratio like the fibre share (H4, H5): protein >= 0.14, fat <= 0.05, fibre
<= 0.06. Its optimum is found here by a second method: multiplied by B the rows are linear, the
feasible set (a slice of the simplex x >= 0, sum x = B) is bounded, and every vertex lies where
the batch row and three more of the eight others (D1 = 300, the three shares, x_j = 0) hold with
equality; the cheapest feasible one of those systems, solved in exact fractions (the enumeration of
examples/make_examples.py), is the optimum.

    test_blend_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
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
COSTS = ("0.32", "0.48", "0.22", "0.70")
MATERIALS = ("B", "C", "D", "E")
THIRD_MOST = 300
# (row of the sheet, shares per material, relation: 1 <=, 3 >=, limit)
FIBRE = (3, ("0.05", "0.07", "0.10", "0.01"), "1", "0.06")
PROTEIN = (4, ("0.10", "0.20", "0.08", "0.30"), "3", "0.14")
FAT = (5, ("0.04", "0.06", "0.02", "0.08"), "1", "0.05")


def optimum(batch):
    """The cheapest blend of the batch and its cost, as worked out above."""
    if batch <= 1500:
        return 0.3 * batch, (0.8 * batch, 0, 0.2 * batch, 0)
    return 0.32 * batch - 30, (batch - 300, 0, 300, 0)


def vertex_optimum(batch, shares):
    """The cheapest vertex of the blend with the share rows multiplied out: (cost, point)."""
    rows = [([1, 1, 1, 1], "=", batch), ([0, 0, 1, 0], "<=", THIRD_MOST)]
    for _, values, relation, limit in shares:
        rows.append(([Fraction(v) - Fraction(limit) for v in values], {"1": "<=", "3": ">="}[relation], 0))
    value, x = lp_vertices(rows, len(MATERIALS), lambda x: -sum(Fraction(c) * v for c, v in zip(COSTS, x)))
    return float(-value), tuple(float(v) for v in x)


def blend(batch, shares):
    cells = {"F1": "=SUMPRODUCT(B1:E1,B2:E2)", "G1": "=SUM(B1:E1)"}
    for column, cost in zip(MATERIALS, COSTS):
        cells[f"{column}1"], cells[f"{column}2"] = batch / 4, float(cost)
    names = [("solver_adj", "Model!$B$1:$E$1"), ("solver_opt", "Model!$F$1"), ("solver_typ", "2"),
             ("solver_eng", "1"), ("solver_neg", "1"), ("solver_scl", "2"), ("solver_num", str(2 + len(shares))),
             ("solver_lhs1", "Model!$G$1"), ("solver_rel1", "2"), ("solver_rhs1", repr(batch)),
             ("solver_lhs2", "Model!$D$1"), ("solver_rel2", "1"), ("solver_rhs2", str(THIRD_MOST))]
    for k, (row, values, relation, limit) in enumerate(shares, 3):
        for column, value in zip(MATERIALS, values):
            cells[f"{column}{row}"] = float(value)
        cells[f"H{row}"] = f"=SUMPRODUCT(B1:E1,B{row}:E{row})/G1"
        names += [(f"solver_lhs{k}", f"Model!$H${row}"), (f"solver_rel{k}", relation), (f"solver_rhs{k}", limit)]
    return cells, names


class BlendRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def assert_cheapest(self, batch, shares, cost, point):
        for road, settings in ROADS.items():
            with self.subTest(batch=batch, rows=2 + len(shares), road=road):
                cells, names = blend(batch, shares)
                path = os.path.join(self.folder.name, "blend.xlsx")
                write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + settings])
                rc, out, err = self.run_xlhost("solve", path, "--quiet")
                self.assertEqual(rc, 0, err)
                result, values = self.solved(out)
                self.assertEqual(result, 0, out)
                self.assertEqual(out.splitlines()[0].split("\t")[1], FOUND)
                self.assertAlmostEqual(values["Model!$F$1"], cost, delta=1e-6 * cost, msg=out)
                for column, amount in zip(MATERIALS, point):
                    self.assertAlmostEqual(values[f"Model!${column}$1"], amount, delta=1e-5 * batch, msg=out)

    def test_grg_reaches_the_cheapest_blend_without_scaling(self):
        # Batches on both sides of the corner at 1500 kg where both rows bind; beyond it the bound
        # of D1 holds. The interpreter road stalled from 800 kg to 2000 kg of these.
        for batch in (570, 800, 1000, 1200, 1500, 2000, 2500, 10000):
            cost, point = optimum(batch)
            self.assertAlmostEqual(vertex_optimum(batch, [FIBRE])[0], cost, delta=1e-9 * cost)
            self.assert_cheapest(batch, [FIBRE], cost, point)

    def test_grg_reaches_the_cheapest_full_blend_without_scaling(self):
        # Protein, fat and fibre shares each a ratio; the interpreter road stalled at 1000 kg, the
        # recalculation road at 10,000 kg.
        for batch in (600, 1000, 2000, 10000):
            cost, point = vertex_optimum(batch, [PROTEIN, FAT, FIBRE])
            self.assert_cheapest(batch, [PROTEIN, FAT, FIBRE], cost, point)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
