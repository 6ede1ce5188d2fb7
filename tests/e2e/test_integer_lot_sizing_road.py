"""Branch and bound with GRG on the lot-sizing plan in other units, on the road a user takes:
Ambrel32.xll registered and `xlhost solve BOOK` on a workbook with the names SolverReset writes.

The plan (three products over eight weeks, binary setups; test_grg_units_road.py) with demand,
capacity and setup hours times 1E6 and the holding costs divided by 1E6, so that the cost is the
same: its optimum is 5025, the optimum the simplex engine finds on the plan in units (a second
method) and the one CBC and scipy's milp give for the proving ground at every factor.

With scaling and precision 1E-8 a subproblem called infeasible, solved again from the root's point,
once ran GRG's first phase for ever: its sum of violations had stalled at 9.5E7 and moved by one
unit in the last place every few steps, which restarted the convergence count each time (past the
iteration limit, whose pause xlhost answers Continue, the run never ended).

    test_integer_lot_sizing_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from test_grg_units_road import WEEKS, lot_sizing
from xlhost_road import RoadCase, write_book

FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
# What SolverReset writes, and the two roads as the dialogs leave them.
RESET = [("solver_tim", "1000"), ("solver_itr", "1000"), ("solver_pre", "0.00000001"), ("solver_cvg", "0.00001"),
         ("solver_ssz", "0"), ("solver_mrt", "0.075"), ("solver_rbv", "1"), ("solver_sho", "0"),
         ("solver_scl", "0"), ("solver_rep", "0"), ("solver_neg", "0"), ("solver_loc", "4"), ("solver_fns", "0"),
         ("solver_nod", "8000"), ("solver_mip", "1000"), ("solver_mni", "30"), ("solver_tol", "0"),
         ("solver_rlx", "0"), ("solver_drv", "1"), ("solver_lva", "0"), ("solver_msl", "0"), ("solver_tms", "0"),
         ("solver_est", "1"), ("solver_nwt", "1"), ("solver_mda", "4"), ("solver_ntr", "0"), ("solver_rtr", "0"),
         ("solver_rdp", "0"), ("solver_mod", "5"), ("solver_int", "1"), ("solver_dia", "5"), ("solver_sel", "1"),
         ("solver_irs", "0"), ("solver_ifs", "0"), ("solver_ism", "0"), ("solver_iao", "0"), ("solver_vol", "0"),
         ("solver_zym", "0"), ("solver_val", "0"), ("solver_ver", "7")]
ROADS = {"interpreter": [], "recalculation": [("solver_int", "2"), ("solver_dia", "1")]}

OPTIMUM = 5025


def plan(factor):
    """The plan with quantities times `factor` (demand C1:J3, make C5:J7, setups C10:J12, cost L1),
    every variable cell written 0."""
    cells, _ = lot_sizing(factor)
    for p in range(3):
        for week in WEEKS:
            cells[f"{week}{5 + p}"] = cells[f"{week}{10 + p}"] = 0
    return cells


def names(road, scaling, precision):
    rows = [("$C$5:$J$7", "3", "0"), ("$C$15:$J$17", "3", "0"), ("$C$20:$J$22", "3", "Model!$C$5:$J$7"),
            ("$C$25:$J$25", "1", "Model!$C$26:$J$26"), ("$C$10:$J$12", "5", "")]
    chosen = dict(RESET)
    chosen.update(ROADS[road])
    chosen.update({"solver_scl": scaling, "solver_pre": precision, "solver_typ": "2", "solver_eng": "1",
                   "solver_lin": "2", "solver_opt": "Model!$L$1", "solver_num": str(len(rows)),
                   "solver_adj": "Model!$C$5:$J$7,Model!$C$10:$J$12"})
    for k, (lhs, relation, rhs) in enumerate(rows, 1):
        chosen[f"solver_lhs{k}"], chosen[f"solver_rel{k}"] = f"Model!{lhs}", relation
        if rhs:
            chosen[f"solver_rhs{k}"] = rhs
    return [(name, 0, value) for name, value in chosen.items()]


class IntegerLotSizingRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def test_the_plan_in_millions_ends_at_its_optimum(self):
        # (road, scaling, precision): the run that never ended, and its twin on the other road.
        for road, scaling, precision in (("interpreter", "1", "0.00000001"), ("recalculation", "1", "0.00000001")):
            with self.subTest(road=road, scaling=scaling, precision=precision):
                path = os.path.join(self.folder.name, f"plan-{road}.xlsx")
                write_book(path, [("Model", plan(1e6))], names(road, scaling, precision))
                rc, out, err = self.run_xlhost("solve", path, "--quiet")
                self.assertEqual(rc, 0, err)
                result, values = self.solved(out)
                self.assertEqual(result, 0, out)
                self.assertEqual(out.splitlines()[0].split("\t")[1], FOUND)
                self.assertAlmostEqual(values["Model!$L$1"], OPTIMUM, delta=1e-6 * OPTIMUM, msg=out)
                setups = [values[f"Model!${week}${10 + p}"] for p in range(3) for week in WEEKS]
                for s in setups:
                    self.assertAlmostEqual(s, round(s), delta=1e-6, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
