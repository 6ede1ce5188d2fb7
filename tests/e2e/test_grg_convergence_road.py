#!/usr/bin/python3
"""GRG's Convergence on the road a user takes: Wood's function (HS038) from (-3, -1, -3, -1), solved by
`xlhost solve` with Ambrel32.xll on the interpreter and recalculation roads with the options
SolverReset writes and Convergence (`solver_cvg`) from 1E-2 to the default 1E-5. Iterations are
counted as the pauses of Show Iteration Results (`solver_sho` 1), one a line search.

- A looser Convergence ends the run in no more iterations than a tighter one, and 1E-2 in far fewer
  than the default.
- The default reaches the optimum: 0 at (1, 1, 1, 1) (Hock and Schittkowski, problem 38).

    test_grg_convergence_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from test_grg_phase_one_road import RESET
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
WOOD = ("=100*(A2-A1^2)^2+(1-A1)^2+90*(A4-A3^2)^2+(1-A3)^2"
        "+10.1*((A2-1)^2+(A4-1)^2)+19.8*(A2-1)*(A4-1)")
START = {"A1": -3, "A2": -1, "A3": -3, "A4": -1}
# Convergence, loosest first; the last is what SolverReset writes.
CONVERGENCE = ("0.01", "0.001", "0.0001", "0.00001")
PAUSE = 'dialog "Show Trial Solution"'


class GrgConvergenceRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve_wood(self, road, convergence):
        """Result code, objective, point and the number of iterations of one solve."""
        names = [o for o in RESET if o[0] not in ("solver_cvg", "solver_sho")]
        names += [("solver_cvg", convergence), ("solver_sho", "1"), ("solver_adj", "S!$A$1:$A$4"),
                  ("solver_opt", "S!$C$1"), ("solver_typ", "2"), ("solver_neg", "2"), ("solver_num", "0")]
        path = os.path.join(self.folder.name, "wood.xlsx")
        write_book(path, [("S", dict(START, C1=WOOD))], [(n, 0, v) for n, v in names + ROADS[road]])
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        point = [values[f"S!$A${k}"] for k in range(1, 5)]
        return result, values["S!$C$1"], point, err.count(PAUSE)

    def test_a_looser_convergence_ends_sooner_and_the_default_reaches_the_optimum(self):
        for road in ROADS:
            runs = {}
            for convergence in CONVERGENCE:
                with self.subTest(road=road, convergence=convergence):
                    result, objective, point, iterations = self.solve_wood(road, convergence)
                    self.assertIn(result, (0, 1, 2))
                    self.assertGreater(iterations, 0)
                    runs[convergence] = (objective, iterations, point)
            with self.subTest(road=road, runs=runs):
                counts = [runs[c][1] for c in CONVERGENCE]
                self.assertEqual(counts, sorted(counts))
                self.assertLess(2 * counts[0], counts[-1])
                # The loosest stops short of the optimum, the default reaches it.
                self.assertGreater(runs[CONVERGENCE[0]][0], 1e-3)
                objective, _, point = runs[CONVERGENCE[-1]]
                self.assertLess(objective, 1e-5)
                for x in point:
                    self.assertAlmostEqual(x, 1, delta=1e-3)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
