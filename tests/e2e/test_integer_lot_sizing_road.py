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

from test_grg_units_road import CAPACITY, DEMAND, PRODUCTS, WEEKS  # the plan in units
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
    """The plan's cells with quantities times `factor`: demand C1:J3, make C5:J7, setups C10:J12,
    stock C15:J17, the demand still to come times the setup C20:J22, hours C25:J25, cost L1."""
    cells = {}
    for p, (hours, setup_hours, setup_cost, holding) in enumerate(PRODUCTS):
        cells[f"A{5 + p}"], cells[f"A{10 + p}"], cells[f"B{10 + p}"], cells[f"B{15 + p}"] = (
            hours, setup_hours * factor, setup_cost, holding / factor)
        for w, week in enumerate(WEEKS):
            cells[f"{week}{1 + p}"] = DEMAND[p][w] * factor
            cells[f"{week}{5 + p}"] = 0
            cells[f"{week}{10 + p}"] = 0
            before = f"{WEEKS[w - 1]}{15 + p}+" if w else ""
            cells[f"{week}{15 + p}"] = f"={before}{week}{5 + p}-{week}{1 + p}"
            cells[f"{week}{20 + p}"] = f"=SUM({week}{1 + p}:$J{1 + p})*{week}{10 + p}"
        cells[f"K{10 + p}"] = f"=B{10 + p}*SUM(C{10 + p}:J{10 + p})"
        cells[f"K{15 + p}"] = f"=B{15 + p}*SUM(C{15 + p}:J{15 + p})"
    for w, week in enumerate(WEEKS):
        cells[f"{week}25"] = f"=SUMPRODUCT($A$5:$A$7,{week}5:{week}7)+SUMPRODUCT($A$10:$A$12,{week}10:{week}12)"
        cells[f"{week}26"] = CAPACITY[w] * factor
    cells["L1"] = "=SUM(K10:K12)+SUM(K15:K17)"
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
