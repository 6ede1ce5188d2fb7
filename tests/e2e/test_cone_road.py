#!/usr/bin/python3
"""Cone constraints through xlhost solve with Ambrel32.xll. On the interpreter road (solver_int 1,
solver_mda 1, solver_dia 2) GRG solves second-order cone programs whose optima are computed by hand,
and the final point lies in each cone; on the recalculation road no built-in engine reads cones, so
such a model is refused (7) with its cells unchanged; cones sharing a cell give 22 on both roads.

    test_cone_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import math
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")]
RECALCULATION = [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")]
SOC, ROTATED = "7", "8"


def cone_model(sheet, objective, goal, constraints, start, engine="1", negative="2"):
    """A GRG model over A1:A3 of one sheet: the objective formula in B1 (goal 1 max, 2 min) and
    constraints [(left, relation, right)] with references on that sheet."""
    quoted = "'" + sheet.replace("'", "''") + "'!"
    names = [("solver_adj", quoted + "$A$1:$A$3"), ("solver_opt", quoted + "$B$1"), ("solver_typ", goal),
             ("solver_eng", engine), ("solver_neg", negative), ("solver_num", str(len(constraints)))]
    for k, (left, relation, right) in enumerate(constraints, 1):
        names += [(f"solver_lhs{k}", quoted + left), (f"solver_rel{k}", relation), (f"solver_rhs{k}", right)]
    cells = {"A1": start[0], "A2": start[1], "A3": start[2], "B1": objective, "B2": "=A2+A3"}
    return [(sheet, cells)], names


# min x0 with (x0, x1, x2) in the second-order cone and x1 + x2 = 2, the variables free:
# x0 = sqrt(2) at x1 = x2 = 1.
SECOND_ORDER = dict(objective="=A1", goal="2", start=(3, 0.5, 2),
                    constraints=[("$B$2", "2", "2"), ("$A$1:$A$3", SOC, '"conic"')])
# min x0 + x1 with 2 x0 x1 >= x2^2 and x2 >= 2, x0 and x1 at most 10: x0 = x1 = sqrt(2), x2 = 2.
ROTATED_CONE = dict(objective="=A1+A2", goal="2", start=(3, 1, 2.5),
                    constraints=[("$A$3", "3", "2"), ("$A$1:$A$2", "1", "10"), ("$A$1:$A$3", ROTATED, '"conic-r"')])


class ConeRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, model, road, sheet="Sheet1", **changes):
        given = dict(model, **changes)
        sheets, names = cone_model(sheet, given["objective"], given["goal"], given["constraints"], given["start"],
                                   given.get("engine", "1"), given.get("negative", "2"))
        path = os.path.join(self.folder.name, "cones.xlsx")
        write_book(path, sheets, [(n, 0, v) for n, v in names + road])
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, {cell.split("!")[-1]: value for cell, value in values.items()}, out

    def point(self, values):
        return [values["$A$1"], values["$A$2"], values["$A$3"]]

    def test_second_order_cone_optimum_on_the_interpreter_road(self):
        # The sheet's apostrophe is doubled in the cone's formula; a plain name reads the same.
        for sheet in ("Sheet1", "O'Hara"):
            with self.subTest(sheet):
                result, values, out = self.solve(SECOND_ORDER, INTERPRETER, sheet)
                self.assertIn(result, (0, 1, 2), out)
                x = self.point(values)
                self.assertAlmostEqual(x[0], math.sqrt(2), places=5, msg=out)
                # The objective is flat to second order along x1 + x2 = 2: x1 and x2 to 3 places.
                self.assertAlmostEqual(x[1], 1, places=3, msg=out)
                self.assertAlmostEqual(x[2], 1, places=3, msg=out)
                self.assertAlmostEqual(values["$B$1"], math.sqrt(2), places=5)
                # In the cone (not its mirror image) within the precision.
                self.assertGreaterEqual(x[0] - math.hypot(x[1], x[2]), -1e-6)
                self.assertGreaterEqual(x[0], 0)

    def test_mirror_image_of_the_cone_is_no_solution(self):
        # Maximising -x0 from a start with x0 below -||(x1, x2)||: the cone's row alone holds there
        # and would let x0 fall without limit. The point found is in the cone, or none is (5).
        result, values, out = self.solve(SECOND_ORDER, INTERPRETER, objective="=-A1", goal="1", start=(-3, 0.5, 2))
        x = self.point(values)
        if result in (0, 1, 2):
            self.assertAlmostEqual(x[0], math.sqrt(2), places=5, msg=out)
            self.assertGreaterEqual(x[0] - math.hypot(x[1], x[2]), -1e-6)
        else:
            self.assertEqual(result, 5, out)
            self.assertGreater(x[0], -1e3, out)

    def test_rotated_cone_optimum_on_the_interpreter_road(self):
        result, values, out = self.solve(ROTATED_CONE, INTERPRETER)
        self.assertIn(result, (0, 1, 2), out)
        x = self.point(values)
        self.assertAlmostEqual(x[0], math.sqrt(2), places=4, msg=out)
        self.assertAlmostEqual(x[1], math.sqrt(2), places=4, msg=out)
        self.assertAlmostEqual(x[2], 2, places=5, msg=out)
        self.assertAlmostEqual(values["$B$1"], 2 * math.sqrt(2), places=5)
        self.assertGreaterEqual(2 * x[0] * x[1] - x[2] ** 2, -1e-6)
        self.assertGreaterEqual(min(x[0], x[1]), 0)

    def test_rotated_cone_of_two_cells_is_an_error_in_the_model(self):
        two_cells = [("$A$3", "3", "2"), ("$A$1:$A$2", ROTATED, '"conic-r"')]
        result, values, out = self.solve(ROTATED_CONE, INTERPRETER, constraints=two_cells)
        self.assertEqual(result, 13, out)
        self.assertEqual(self.point(values), [3, 1, 2.5])

    def test_recalculation_road_refuses_cones_its_engines_cannot_read(self):
        # Simplex, GRG and the evolutionary engine read no cones: each refuses (7) and nothing is
        # written; the cone ignored, GRG would answer x0 unbounded and the others a wrong point.
        for engine in ("1", "2", "3"):
            with self.subTest(engine=engine):
                result, values, out = self.solve(SECOND_ORDER, RECALCULATION, engine=engine)
                self.assertEqual(result, 7, out)
                self.assertIn("The linearity conditions required by this Solver engine are not satisfied.", out)
                self.assertEqual(self.point(values), [3, 0.5, 2])
        # Without its cone the same model solves on that road.
        result, values, out = self.solve(SECOND_ORDER, RECALCULATION, objective="=A2*A2+A3*A3",
                                         constraints=SECOND_ORDER["constraints"][:1])
        self.assertIn(result, (0, 1, 2), out)
        self.assertAlmostEqual(values["$B$1"], 2, places=5, msg=out)

    def test_cones_sharing_a_cell_keep_result_22(self):
        # The model check refuses before any solve: the macro answers 13 and the last result, 22,
        # gives the message.
        shared = [("$B$2", "2", "2"), ("$A$1:$A$3", SOC, '"conic"'), ("$A$3", SOC, '"conic"')]
        for road in (INTERPRETER, RECALCULATION):
            with self.subTest(road=road[0][1]):
                result, values, out = self.solve(SECOND_ORDER, road, constraints=shared)
                self.assertEqual(result, 13, out)
                self.assertIn("Variable appears in more than one cone constraint.", out)
                self.assertEqual(self.point(values), [3, 0.5, 2])

if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
