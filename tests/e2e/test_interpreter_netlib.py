#!/usr/bin/python3
"""Small Netlib LPs through xlhost on the interpreter road (solver_int 1, solver_mda 1, solver_dia 2)
and on the recalculation road (solver_int 2, solver_dia 1): each MPS file becomes a workbook with
mps_to_workbook (rows as SUMPRODUCT formulas over the variable cells), the simplex engine solves it
on both roads, and both reach the published optimum with the same result code and the same values
in every variable cell.

    test_interpreter_netlib.py XLHOST AMBREL32_XLL MPS_TO_WORKBOOK NETLIB_DIR
"""
import os
import re
import subprocess
import sys
import unittest

from xlhost_road import RoadCase

CONVERTER = NETLIB = None

# Published optimal objective values (minimisation).
OPTIMA = {"afiro": -464.7531429, "sc50a": -64.57507706, "sc50b": -70, "kb2": -1749.90013, "blend": -30.81214985}

ROADS = {
    "interpreter": ["solver_int=1", "solver_mda=1", "solver_dia=2"],
    "recalculation": ["solver_int=2", "solver_mda=1", "solver_dia=1"],
}


class InterpreterNetlib(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, name, road):
        path = os.path.join(self.folder.name, f"{name}-{road}.xlsx")
        settings = []
        for s in ROADS[road]:
            settings += ["--set", s]
        p = subprocess.run([CONVERTER, os.path.join(NETLIB, name + ".mps"), path] + settings, capture_output=True,
                           text=True, timeout=self.timeout)
        self.assertEqual(p.returncode, 0, p.stderr)
        return path

    def solve(self, book):
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err)
        result = int(re.search(r"^Result (-?\d+)", out, re.M).group(1))
        values = {}
        for line in out.splitlines():
            parts = line.split("\t")
            if parts[0] in ("Objective", "Variable") and len(parts) == 3:
                values[parts[1]] = float(parts[2])
        objective = float(re.search(r"^Objective\t\S+\t(\S+)", out, re.M).group(1))
        return result, objective, values, out

    def test_both_roads_reach_the_published_optimum(self):
        for name, optimum in OPTIMA.items():
            with self.subTest(name):
                solved = {road: self.solve(self.book(name, road)) for road in ROADS}
                (ir, io, iv, iout), (cr, co, cv, cout) = solved["interpreter"], solved["recalculation"]
                self.assertEqual(ir, cr, iout + cout)
                self.assertEqual(ir, 0, iout)
                for objective in (io, co):
                    self.assertLess(abs(objective - optimum) / max(1, abs(optimum)), 1e-7, iout + cout)
                self.assertEqual(sorted(iv), sorted(cv))
                for cell, value in cv.items():
                    self.assertAlmostEqual(iv[cell], value, delta=1e-6 * max(1, abs(value)), msg=cell)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin, CONVERTER, NETLIB = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
