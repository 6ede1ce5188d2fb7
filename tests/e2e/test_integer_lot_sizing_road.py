"""Branch and bound with GRG on the lot-sizing plan in other units, on the road a user takes:
Ambrel32.xll registered and `xlhost solve BOOK` on a workbook with the names SolverReset writes.

The plan (three products over eight weeks, binary setups; test_grg_units_road.py) with demand,
capacity and setup hours times 1E6 and the holding costs divided by 1E6, so that the cost is the
same: its optimum is 5025, the optimum the simplex engine finds on the plan in units (a second
method) and the one CBC and scipy's milp give for the proving ground at every factor.

A subproblem of that plan as branch and bound hands it to GRG (setups fixed or freed in [0, 1], the
start the parent's optimum, which the node's bounds cut off) is an LP: "optimal" is right only at its
optimum (scipy's linprog; tests/engines/grg/make_lot_sizing_node.py). In the first of NODES, with
scaling on the recalculation road, phase one left a quantity that starts at 0 (its rows size it at
1E8) at 1.5E-8; sized by that value its rate of -6.5E-6 a unit passed the optimality test, and the
run answered 0 at 5101.06 where 4928.788075526507 is optimal; the others say what they show.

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

# Subproblems: setups by product (rows) and week (columns), 1 or 0 fixed, -1 free in [0, 1]; the
# start, quantities then setups, each by product and week; the LP optimum
# (tests/engines/grg/make_lot_sizing_node.py: its first, fourth, fifth and sixth nodes); the scaling
# (solver_scl) the node was answered wrongly with.
NODES = (
    (((1, 1, -1, 1, 1, 1, 1, -1), (1, 0, 1, 1, -1, 0, 1, -1), (-1, 0, -1, -1, -1, 1, 0, 0)),
     (40000000, 98938518.518518537, 0, 41061481.481481455, 108000000, 14500000.000000024,
      27499999.999999989, 60000000, 30000000, 0, 58053333.333333328, 62625679.012345694, 0,
      29320987.654320974, 65000000, 0, 45000000, 0, 20000000, 0, 35000000.000000007, 70000000, 0, 0,
      1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0.2345679012345678, 1, 0,
      0.26470588235294118, 0, 0.15999999999999995, 0, 0.33333333333333337, 1, 0, 0),
     4928.788075526507, "1"),
    # A quantity that starts at 0 takes its size from the capacity row it enters (1.2E8); moved to
    # 3.5E4, it lost that size to its own value, and so sized its rate of -2.4E-7 a unit passed the
    # optimality test: 0 at 4285.88 with scaling on the recalculation road.
    (((1, 1, -1, 1, 0, 0, 1, -1), (-1, 1, -1, -1, -1, 0, -1, -1), (-1, 0, -1, -1, -1, -1, -1, -1)),
     (40000000, 60000000, 0, 80000000, 79717647.05882353, 40282352.941176474, 30000000, 60000000,
      30000000, 0, 50000000, 40000000, 0, 60000000, 65000000, 0, 20000000, 25000000, 20000000, 0, 65000000, 0, 0,
      40000000, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1),
     4274.0105619688475, "1"),
    # A quantity a parent left at 5.4 beside a capacity of 1E8 was sized by that value, and so sized
    # its rate of -3E-6 a unit passed the optimality test: 0 at 5248.65 with scaling on the
    # recalculation road.
    (((1, 1, -1, 1, 1, 1, 1, -1), (1, 1, 1, 0, -1, 0, 1, -1), (-1, 1, -1, -1, -1, 1, -1, -1)),
     (40000000, 60000000, 0, 91935294.11764698, 42800000.000000015, 67764705.882353, 27500000.00000002,
      59999999.99999999, 49999994.608034104, 5.391965892488179, 70000000, 0, 60000000, 0, 65000000, 0,
      20000000, 45000000, 2.7541712002127883e-14, 35000000.00000001, 4.903141151802984e-09,
      69999999.99999996, 0, 0, 1, 1, 0, 1, 1, 0.42352941176470615, 1, 0.9999999999999999, 1, 1, 1, 0, 0.48,
      0, 1, 0, 0.11764705882352941, 1, 0, 0.3333333333333334, 0, 1, 0, 0),
     5214.645098039215, "1"),
    # A quantity at 0 whose holding cost of 1.5E-6 a unit, differenced over a step of 1E-6, moved an
    # objective of 4940 by 2 places of its rounding and read 1.82E-6: across its size of 1.16E7 the
    # optimality test passed 3.7 above the optimum, 0 at 4940.825 unscaled on the recalculation road.
    (((1, 1, 0, 0, 1, 1, 0, 1), (1, -1, 1, 1, -1, 0, -1, -1), (1, -1, 1, -1, 1, -1, -1, -1)),
     (40000000, 140000000, 0, 0, 50000000, 130000000, 0, 29999999.999999996, 30000000, 0, 51333333.33333333,
      96666666.66666667, 1999999.9999999914, 0, 65000000, 1.1249464901275097e-14, 45000000, 0, 20000000, 0,
      93450000.00000001, 0, 0, 11549999.999999974, 1, 1, 0, 0, 1, 1, 0, 0.49999999999999994, 1, 0, 1, 1,
      0.01599999999999993, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0.28874999999999934),
     4937.112499999999, "0"),
)


def plan(factor):
    """The plan with quantities times `factor` (demand C1:J3, make C5:J7, setups C10:J12, cost L1),
    every variable cell written 0."""
    cells, _ = lot_sizing(factor)
    for p in range(3):
        for week in WEEKS:
            cells[f"{week}{5 + p}"] = cells[f"{week}{10 + p}"] = 0
    return cells


def names(road, scaling, precision, setups=None):
    """The names of the plan; with `setups` (NODE_SETUPS' form) the subproblem's bounds in place of
    the binary row."""
    rows = [("$C$5:$J$7", "3", "0"), ("$C$15:$J$17", "3", "0"), ("$C$20:$J$22", "3", "Model!$C$5:$J$7"),
            ("$C$25:$J$25", "1", "Model!$C$26:$J$26"), ("$C$10:$J$12", "5", "")]
    if setups:
        rows = rows[:-1] + [("$C$10:$J$12", "3", "0"), ("$C$10:$J$12", "1", "1")]
        rows += [(f"${week}${10 + p}", "2", str(setups[p][w])) for p in range(3) for w, week in enumerate(WEEKS)
                 if setups[p][w] >= 0]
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
    # Branch and bound over the whole plan takes minutes under the sanitizers on a busy machine.
    timeout = 900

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

    def test_a_subproblem_ends_optimal_only_at_its_optimum(self):
        for number, (setups, start, optimum, scaling) in enumerate(NODES, 1):
            cells = plan(1e6)
            for k, value in enumerate(start):
                row = 5 + k // 8 if k < 24 else 10 + (k - 24) // 8
                cells[f"{WEEKS[k % 8]}{row}"] = value
            for road in ROADS:
                with self.subTest(node=number, road=road):
                    path = os.path.join(self.folder.name, f"node{number}-{road}.xlsx")
                    write_book(path, [("Model", cells)], names(road, scaling, "0.00000001", setups))
                    rc, out, err = self.run_xlhost("solve", path, "--quiet")
                    self.assertEqual(rc, 0, err)
                    result, values = self.solved(out)
                    self.assertIn(result, (0, 1, 2), out)
                    self.assertAlmostEqual(values["Model!$L$1"], optimum, delta=1e-6 * optimum, msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
