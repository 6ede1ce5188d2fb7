#!/usr/bin/python3
"""Small MIPLIB problems through xlhost: each MPS file becomes a workbook with mps_to_workbook (integer
columns as `int` constraints, integer gap 0, limits off), the simplex engine solves it under the
host's branch and bound with the integer aids all off and all on (solver_dua, solver_scl,
solver_pro, solver_ofx, solver_ibd, solver_phr), and both reach the published optimum with result 0
(at an integral point where every column is an integer one). noswot, which is not proved within
minutes, runs to a subproblem limit, and the point kept is checked against the file's rows.

    test_miplib_road.py XLHOST AMBREL32_XLL MPS_TO_WORKBOOK MIPLIB_DIR
"""
import os
import re
import subprocess
import sys
import unittest

from xlhost_road import RoadCase, read_mps

CONVERTER = MIPLIB = None

# Published optimal objective values (MIPLIB 3, minimisation).
OPTIMA = {"p0033": 3089, "flugpl": 1201500, "stein27": 18, "rgn": 82.1999992}
ALL_INTEGER = ("p0033", "stein27")
AIDS = ("solver_dua", "solver_scl", "solver_pro", "solver_ofx", "solver_ibd", "solver_phr")


def variable_cells(count):
    """The variable cells mps_to_workbook lays out: row 5 from column E on, one per MPS column."""
    def letters(k):
        text = ""
        while k >= 0:
            text = chr(ord("A") + k % 26) + text
            k = k // 26 - 1
        return text
    return [f"Model!${letters(4 + j)}$5" for j in range(count)]


class MiplibRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, name, aids, limits=("--nodes", "1e9")):
        path = os.path.join(self.folder.name, f"{name}-{aids}.xlsx")
        settings = ["--integer-gap", "0", *limits, "--integer-solutions", "1e9", "--iterations", "1e9"]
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

    def test_a_search_past_a_node_the_dual_method_gives_up_on_keeps_a_feasible_point(self):
        # noswot's degenerate vertices make the dual simplex give up re-optimising its twelfth node
        # from its parent's basis; that node is solved cold and the search goes on from snapshots
        # (with the root's cuts in some nodes and not in others) until the subproblem limit stops it.
        # The point kept must be an integer point that meets every row, by the file's own rows, and
        # no better than the published optimum -41.
        book = self.book("noswot", 1, ["--nodes", "1000"])
        rc, out, err = self.run_xlhost("solve", book, "--quiet", "--stop-at-pause")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        self.assertEqual(result, 16, out)
        self.assertTrue(out.splitlines()[0].endswith(" All constraints are satisfied."), out)
        columns, integer, rows, lower, upper = read_mps(os.path.join(MIPLIB, "noswot.mps"))
        x = {name: values[cell] for name, cell in zip(columns, variable_cells(len(columns)))}
        for name in columns:
            self.assertGreaterEqual(x[name], lower[name] - 1e-6, name)
            self.assertLessEqual(x[name], upper[name] + 1e-6, name)
            if name in integer:
                self.assertAlmostEqual(x[name], round(x[name]), delta=1e-6, msg=name)
        objective = None
        for row, (kind, terms, rhs) in rows.items():
            value = sum(a * x[name] for name, a in terms)
            scale = 1 + sum(abs(a * x[name]) for name, a in terms) + abs(rhs)
            if kind == "N":
                objective = value
            elif kind in "LE":
                self.assertLessEqual(value, rhs + 1e-6 * scale, row)
            if kind in "GE":
                self.assertGreaterEqual(value, rhs - 1e-6 * scale, row)
        self.assertAlmostEqual(values["Model!$B$2"], objective, delta=1e-6)
        self.assertAlmostEqual(objective, round(objective), delta=1e-6)
        self.assertGreaterEqual(round(objective), -41)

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
