#!/usr/bin/python3
"""Branch and bound with GRG prunes only on bounds a solve certified, solved by `xlhost solve` with
Ambrel32.xll on the interpreter and recalculation roads, integer tolerance 0.

- Generalised assignments with side rows (jobs to machines: each job on one machine, at most a few
  jobs a machine, hours within each machine's capacity, two pairs of jobs that may not share a
  machine, one job that only a certified machine may take, written `=B12-INDEX(Cert,1)` <= 0 as
  users write it). The optima come from scipy's milp, computed once by make_assignment_milp.py and
  kept in integer_trust_milp.json. A subproblem whose GRG solve ends without optimality (a vertex
  where it cannot improve) is solved again from other points; its objective is never a bound. The
  run either finds the optimum or does not say "optimality conditions are satisfied".
- Cutting stock: rolls of 10,000 mm cut by the maximal patterns of four widths, integer counts of
  each pattern, min the rolls used, with automatic scaling on and off; the optimum from milp too.

    test_integer_trust_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import json
import os
import sys
import time
import unittest

from test_grg_phase_one_road import RESET
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
LE, EQ, GE, INT, BIN = "1", "2", "3", "4", "5"


def column(k):
    """The letters of column k, from 0 (A)."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return letters[k] if k < 26 else letters[k // 26 - 1] + letters[k % 26]


def assignment_book(p):
    """The workbook of one assignment: assignments B2 onwards (a row a job, a column a machine)."""
    jobs, machines = p["jobs"], p["machines"]
    first, last = column(1), column(machines)
    cost0, hours0 = jobs + 6, 2 * jobs + 8  # first rows of the cost and hours blocks
    cells = {}
    for j in range(jobs):
        for m in range(machines):
            c = column(1 + m)
            cells[f"{c}{2 + j}"] = 0
            cells[f"{c}{cost0 + j}"] = p["cost"][j][m]
            cells[f"{c}{hours0 + j}"] = p["hours"][j][m]
        cells[f"{column(machines + 1)}{2 + j}"] = f"=SUM({first}{2 + j}:{last}{2 + j})"
    count, used, cap, cert = jobs + 2, jobs + 3, 3 * jobs + 9, 3 * jobs + 10
    rows = [(f"${column(machines + 1)}$2:${column(machines + 1)}${jobs + 1}", EQ, "1")]
    pair_rows = []
    for m in range(machines):
        c = column(1 + m)
        cells[f"{c}{count}"] = f"=SUM({c}2:{c}{jobs + 1})"
        cells[f"{c}{used}"] = f"=SUMPRODUCT({c}2:{c}{jobs + 1},{c}{hours0}:{c}{hours0 + jobs - 1})"
        cells[f"{c}{cap}"] = p["capacity"][m]
        cells[f"{c}{cert}"] = p["cert"][m]
        for k, (a, b) in enumerate(p["pairs"]):
            cells[f"{c}{jobs + 4 + k}"] = f"={c}{2 + a}+{c}{2 + b}"
        job = 2 + p["certified_job"]
        cells[f"{c}{3 * jobs + 12}"] = f"={c}{job}-INDEX(Cert,{m + 1})"
    rows += [(f"${first}${count}:${last}${count}", LE, str(p["most"])),
             (f"${first}${used}:${last}${used}", LE, f"${first}${cap}:${last}${cap}"),
             (f"${first}${jobs + 4}:${last}${jobs + 5}", LE, "1"),
             (f"${first}${3 * jobs + 12}:${last}${3 * jobs + 12}", LE, "0"),
             (f"${first}$2:${last}${jobs + 1}", BIN, "binary")]
    cells["A1"] = f"=SUMPRODUCT({first}2:{last}{jobs + 1},{first}{cost0}:{last}{cost0 + jobs - 1})"
    return cells, rows, f"${first}${cert}:${last}${cert}", f"${first}$2:${last}${jobs + 1}"


def cutting_stock_book(c):
    """Widths A3 down, demands B3 down, the patterns' counts from C3 (a column a pattern), below
    them the number of rolls cut by each pattern (from 0), what is cut in the column after the
    patterns, and below that the rolls used."""
    cells, k, end = {}, len(c["patterns"]), 2 + len(c["widths"])
    first, last, cut, x = column(2), column(1 + k), column(2 + k), end + 2
    for i, (width, demand) in enumerate(zip(c["widths"], c["demands"])):
        cells[f"A{3 + i}"], cells[f"B{3 + i}"] = width, demand
        for j, pattern in enumerate(c["patterns"]):
            cells[f"{column(2 + j)}{3 + i}"] = pattern[i]
        cells[f"{cut}{3 + i}"] = f"=SUMPRODUCT({first}{3 + i}:{last}{3 + i},${first}${x}:${last}${x})"
    for j in range(k):
        cells[f"{column(2 + j)}{x}"] = 0
    cells[f"{cut}{x}"] = f"=SUM({first}{x}:{last}{x})"
    rows = [(f"${cut}$3:${cut}${end}", GE, f"$B$3:$B${end}"), (f"${first}${x}:${last}${x}", INT, "integer")]
    return cells, rows, f"${first}${x}:${last}${x}", f"${cut}${x}"


def model_names(sheet, variables, rows, objective="$A$1"):
    on_sheet = lambda ref: f"{sheet}!{ref}"  # noqa: E731
    names = [("solver_adj", on_sheet(variables)), ("solver_opt", f"{sheet}!{objective}"), ("solver_typ", "2"),
             ("solver_neg", "1"), ("solver_num", str(len(rows))), ("solver_tol", "0")]
    for k, (lhs, relation, rhs) in enumerate(rows, 1):
        rhs = on_sheet(rhs) if rhs.startswith("$") else rhs
        names += [(f"solver_lhs{k}", on_sheet(lhs)), (f"solver_rel{k}", relation), (f"solver_rhs{k}", rhs)]
    return names


class IntegerTrustRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, sheets, names, workbook_names=()):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, sheets, [(n, 0, v) for n, v in names], workbook_names)
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def test_assignments_with_side_rows_reach_the_optimum_or_say_it_is_not_proven(self):
        with open(os.path.join(HERE, "integer_trust_milp.json")) as f:
            instances = json.load(f)["assignments"]
        for k, p in enumerate(instances):
            cells, rows, cert, variables = assignment_book(p)
            for road, options in ROADS.items():
                with self.subTest(instance=k, size=f"{p['jobs']}x{p['machines']}", road=road):
                    names = RESET + options + model_names("S", variables, rows)
                    result, values, out = self.solve([("S", cells)], names, [("Cert", f"S!{cert}")])
                    self.assertIn(result, (0, 2), out)
                    self.assertAlmostEqual(values["S!$A$1"], p["optimum"], delta=1e-6, msg=out)
                    # Where optimality is not proven the message does not claim it.
                    self.assertEqual(out.splitlines()[0].split("\t")[1] == FOUND, result == 0, out)

    def test_cutting_stock_finishes_at_the_fewest_rolls_with_scaling_on_and_off(self):
        with open(os.path.join(HERE, "integer_trust_milp.json")) as f:
            c = json.load(f)["cutting_stock"]
        cells, rows, variables, rolls = cutting_stock_book(c)
        for scaling in ("0", "1"):
            for road, options in ROADS.items():
                with self.subTest(scaling=scaling, road=road):
                    names = [o for o in RESET if o[0] != "solver_scl"] + [("solver_scl", scaling)] + options
                    result, values, out = self.solve([("S", cells)], names + model_names("S", variables, rows, rolls))
                    self.assertIn(result, (0, 2), out)
                    self.assertAlmostEqual(values[f"S!{rolls}"], c["optimum"], delta=1e-6, msg=out)
                    self.assertEqual(out.splitlines()[0].split("\t")[1] == FOUND, result == 0, out)

    def test_a_relaxation_within_one_step_of_the_incumbent_ends_the_search(self):
        # min A1 + A2 over integers in [0, 1E7] with A1 + A2 >= r: every subproblem's relaxation
        # is r, split between the two variables, so only the objective's step of 1 ends the search:
        # no integer point lies between r and the next whole number, the optimum (by hand).
        for r, optimum in ((1234567.4, 1234568), (12.4, 13)):
            cells = {"A1": 0, "A2": 0, "A3": "=A1+A2", "A4": "=A1+A2"}
            rows = [("$A$4", GE, str(r)), ("$A$1:$A$2", LE, "10000000"), ("$A$1:$A$2", INT, "integer")]
            for precision in ("1E-08", "1E-06"):
                for road, options in ROADS.items():
                    with self.subTest(r=r, precision=precision, road=road):
                        names = [o for o in RESET if o[0] != "solver_pre"] + [("solver_pre", precision)] + options
                        names += model_names("S", "$A$1:$A$2", rows, "$A$3")
                        start = time.monotonic()
                        result, values, out = self.solve([("S", cells)], names)
                        self.assertLess(time.monotonic() - start, 60, out)
                        self.assertEqual(result, 0, out)
                        self.assertEqual(values["S!$A$3"], optimum, out)
                        for v in ("S!$A$1", "S!$A$2"):
                            self.assertEqual(values[v], round(values[v]), out)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
