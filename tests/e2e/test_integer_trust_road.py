#!/usr/bin/python3
"""Branch and bound with GRG prunes only on bounds a solve certified, solved by `xlhost solve` with
Ambrel32.xll on the interpreter and recalculation roads, integer tolerance 0.

- Generalised assignments with side rows (jobs to machines: each job on one machine, at most a few
  jobs a machine, hours within each machine's capacity, two pairs of jobs that may not share a
  machine, one job that only a certified machine may take, written `=B12-INDEX(Cert,1)` <= 0 as
  users write it). The optima come from scipy's milp, computed once by make_assignment_milp.py and
  kept in assignment_milp.json. A subproblem whose GRG solve ends without optimality (a vertex
  where it cannot improve) is solved again from other points; its objective is never a bound. The
  run either finds the optimum or does not say "optimality conditions are satisfied".

    test_integer_trust_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import json
import os
import sys
import unittest

from test_grg_phase_one_road import RESET
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

HERE = os.path.dirname(os.path.abspath(__file__))
ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
FOUND = "Solver found a solution.  All constraints and optimality conditions are satisfied."
LE, EQ, BIN = "1", "2", "5"


def column(k):
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k]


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


def model_names(sheet, variables, rows):
    on_sheet = lambda ref: f"{sheet}!{ref}"  # noqa: E731
    names = [("solver_adj", on_sheet(variables)), ("solver_opt", f"{sheet}!$A$1"), ("solver_typ", "2"),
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
        with open(os.path.join(HERE, "assignment_milp.json")) as f:
            instances = json.load(f)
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


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin = sys.argv[1], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
