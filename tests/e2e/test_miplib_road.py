#!/usr/bin/python3
"""Small MIPLIB problems through xlhost: each MPS file becomes a workbook with mps_to_workbook (integer
columns as `int` constraints, integer gap 0, limits off), the simplex engine solves it under the
host's branch and bound with the integer aids all off and all on (solver_dua, solver_scl,
solver_pro, solver_ofx, solver_ibd, solver_phr), and both reach the published optimum with result 0
(at an integral point where every column is an integer one).

    test_miplib_road.py XLHOST AMBREL32_XLL MPS_TO_WORKBOOK MIPLIB_DIR
"""
import os
import re
import subprocess
import sys
import unittest

from xlhost_road import RoadCase

CONVERTER = MIPLIB = None

# Published optimal objective values (MIPLIB 3, minimisation).
OPTIMA = {"p0033": 3089, "flugpl": 1201500, "stein27": 18, "rgn": 82.1999992}
ALL_INTEGER = ("p0033", "stein27")
AIDS = ("solver_dua", "solver_scl", "solver_pro", "solver_ofx", "solver_ibd", "solver_phr")


class MiplibRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, name, aids):
        path = os.path.join(self.folder.name, f"{name}-{aids}.xlsx")
        settings = ["--integer-gap", "0", "--nodes", "1e9", "--integer-solutions", "1e9", "--iterations", "1e9"]
        for aid in AIDS:
            settings += ["--set", f"{aid}={aids}"]
        p = subprocess.run([CONVERTER, os.path.join(MIPLIB, name + ".mps"), path] + settings, capture_output=True,
                           text=True, timeout=self.timeout)
        self.assertEqual(p.returncode, 0, p.stderr)
        return path

    def test_aids_off_and_on_reach_the_published_optimum(self):
        for name, optimum in OPTIMA.items():
            for aids in (0, 1):
                with self.subTest(name=name, aids=aids):
                    rc, out, err = self.run_xlhost("solve", self.book(name, aids), "--quiet")
                    self.assertEqual(rc, 0, err)
                    self.assertEqual(int(re.search(r"^Result (-?\d+)", out, re.M).group(1)), 0, out)
                    objective = float(re.search(r"^Objective\t\S+\t(\S+)", out, re.M).group(1))
                    self.assertLess(abs(objective - optimum) / max(1, abs(optimum)), 1e-6, out)
                    for line in out.splitlines() if name in ALL_INTEGER else ():
                        parts = line.split("\t")
                        if parts[0] == "Variable" and len(parts) == 3:
                            value = float(parts[2])
                            self.assertAlmostEqual(value, round(value), delta=1e-6, msg=line)

    def test_general_integers_reach_the_published_optimum_with_the_aids_on(self):
        # gt2's general integers: the search's descent finds no integer point early, so with the
        # primal heuristic on the tree dives from the root for its first incumbent (without the
        # aids the search does not finish within a minute).
        rc, out, err = self.run_xlhost("solve", self.book("gt2", 1), "--quiet")
        self.assertEqual(rc, 0, err)
        self.assertEqual(int(re.search(r"^Result (-?\d+)", out, re.M).group(1)), 0, out)
        objective = float(re.search(r"^Objective\t\S+\t(\S+)", out, re.M).group(1))
        self.assertLess(abs(objective - 21166) / 21166, 1e-6, out)
        for line in out.splitlines():
            parts = line.split("\t")
            if parts[0] == "Variable" and len(parts) == 3:
                self.assertAlmostEqual(float(parts[2]), round(float(parts[2])), delta=1e-6, msg=line)


if __name__ == "__main__":
    RoadCase.xlhost, RoadCase.addin, CONVERTER, MIPLIB = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
