"""Integer models stopped by a limit, on the road a user takes: Ambrel32.xll registered and
`xlhost solve BOOK`. A stop keeps the best integer point found, and the message's last sentence ("All
constraints are satisfied." or "Not all ...") is true of the cells kept: each case checks the kept
cells against the rows and the integer constraints with its own arithmetic.

The model: maximise 8x + 5y over integers x, y >= 0 with 9x + 5y <= 45 and x + y <= 6 (relaxation
x = 3.75, y = 2.25; integer optimum x = 5, y = 0, objective 40, found by hand over the 28 integer
points), written with the first row's coefficients times 1000 so that the engine's scaling (when
asked) scales that row. Limits stand in for the time limit: they stop the search at the same
places (between subproblems, or inside one) and, unlike time, always at the same point.

    test_integer_stops_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

ALL_SATISFIED = "All constraints are satisfied."
NOT_ALL_SATISFIED = "Not all constraints are satisfied."


def integer_book(path, start=(0, 0), options=(), at_least_one=False):
    """The model above on sheet Model: x, y in B2:C2, objective D2, rows E2 <= F2 and E3 <= F3, and
    with at_least_one also E4 = x + y >= 1 (which the start point 0, 0 breaks)."""
    cells = {"B2": start[0], "C2": start[1], "D2": "=8*B2+5*C2",
             "E2": "=9000*B2+5000*C2", "F2": 45000, "E3": "=B2+C2", "F3": 6, "E4": "=B2+C2", "F4": 1}
    rows = [("$E$2", "1", "$F$2"), ("$E$3", "1", "$F$3")]
    if at_least_one:
        rows.append(("$E$4", "3", "$F$4"))
    rows.append(("$B$2:$C$2", "4", '"integer"'))
    names = [("solver_adj", 0, "Model!$B$2:$C$2"), ("solver_opt", 0, "Model!$D$2"), ("solver_typ", 0, "1"),
             ("solver_eng", 0, "2"), ("solver_neg", 0, "1"), ("solver_num", 0, str(len(rows))),
             ("solver_phr", 0, "0"), ("solver_tol", 0, "0")]
    for k, (lhs, rel, rhs) in enumerate(rows, 1):
        names += [(f"solver_lhs{k}", 0, f"Model!{lhs}"), (f"solver_rel{k}", 0, rel),
                  (f"solver_rhs{k}", 0, rhs if rhs.startswith('"') else f"Model!{rhs}")]
    names += [(name, 0, value) for name, value in options]
    write_book(path, [("Model", cells)], names)


def broken_rows(x, y, at_least_one):
    """The rows the point breaks (1e-6 relative, as the model's precision), and whether x, y are integers."""
    broken = []
    if 9000 * x + 5000 * y > 45000 * (1 + 1e-6):
        broken.append(1)
    if x + y > 6 * (1 + 1e-6):
        broken.append(2)
    if at_least_one and x + y < 1 - 1e-6:
        broken.append(3)
    if min(x, y) < -1e-6:
        broken.append("bounds")
    integral = all(abs(v - round(v)) <= 1e-6 for v in (x, y))
    return broken, integral


class IntegerStopsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, book):
        # The limits are to stop the search: the pause they make is answered Stop.
        rc, out, err = self.run_xlhost("solve", book, "--quiet", "--stop-at-pause")
        self.assertEqual(rc, 0, err)
        first = out.splitlines()[0]
        result, values = self.solved(out)
        message = first.split("\t", 1)[1] if "\t" in first else ""
        return result, message, values

    def test_the_message_after_a_stop_is_true_of_the_point_kept(self):
        # (what, options, at_least_one, result, suffix, kept point when it is known)
        cases = [
            # One integer point found: the solution limit stops with it, on scaled and unscaled rows
            # alike (scaled rows once had their bounds reported in scaled units, so a feasible point
            # was called infeasible).
            ("solution limit, scaled", [("solver_mip", "1"), ("solver_scl", "1")], False, 15, ALL_SATISFIED, None),
            ("solution limit", [("solver_mip", "1"), ("solver_scl", "0")], False, 15, ALL_SATISFIED, None),
            # No integer point yet when the subproblem limit stops the search: the start point is kept,
            # and it breaks the third row.
            ("subproblem limit, scaled", [("solver_nod", "1"), ("solver_scl", "1")], True, 16, NOT_ALL_SATISFIED,
             (0, 0)),
            ("subproblem limit", [("solver_nod", "1"), ("solver_scl", "0")], True, 16, NOT_ALL_SATISFIED, (0, 0)),
            # One iteration allowed: the relaxation is interrupted after its first pivot, at x = 1,
            # y = 0, which happens to meet every row.
            ("iteration limit in the root, scaled", [("solver_itr", "1"), ("solver_scl", "1")], True, 3,
             ALL_SATISFIED, (1, 0)),
            ("iteration limit in the root", [("solver_itr", "1"), ("solver_scl", "0")], True, 3, ALL_SATISFIED,
             (1, 0)),
            # Three iterations: the stop comes once the relaxation's optimum is reached, before any
            # integer point; that point is kept and is no integer point.
            ("iteration limit at the relaxation's optimum, scaled", [("solver_itr", "3"), ("solver_scl", "1")], True,
             3, NOT_ALL_SATISFIED, (3.75, 2.25)),
            ("iteration limit at the relaxation's optimum", [("solver_itr", "3"), ("solver_scl", "0")], True, 3,
             NOT_ALL_SATISFIED, (3.75, 2.25)),
        ]
        for what, options, at_least_one, want_result, suffix, kept in cases:
            with self.subTest(what):
                book = os.path.join(self.folder.name, "stops.xlsx")
                integer_book(book, options=options, at_least_one=at_least_one)
                result, message, values = self.solve(book)
                self.assertEqual(result, want_result, message)
                self.assertTrue(message.endswith(" " + suffix), message)
                x, y = values["Model!$B$2"], values["Model!$C$2"]
                broken, integral = broken_rows(x, y, at_least_one)
                self.assertEqual(broken == [] and integral, suffix == ALL_SATISFIED, (x, y, broken))
                self.assertAlmostEqual(values["Model!$D$2"], 8 * x + 5 * y, delta=1e-9)
                if kept is not None:
                    self.assertEqual((x, y), kept)
                else:
                    self.assertTrue(integral, (x, y))
                    self.assertLessEqual(8 * x + 5 * y, 40, "no integer point does better than the optimum")

    def test_a_stop_after_an_integer_point_keeps_the_best_one_found(self):
        # A feasible integer start point (1, 1: objective 13) is the first incumbent; the subproblem
        # limit stops the search after a few subproblems. The point kept is an integer point at least
        # as good as the start, never a relaxation's fractional point.
        for nodes in ("1", "3", "6"):
            with self.subTest(nodes=nodes):
                book = os.path.join(self.folder.name, "incumbent.xlsx")
                integer_book(book, start=(1, 1), options=[("solver_nod", nodes)], at_least_one=True)
                result, message, values = self.solve(book)
                self.assertIn(result, (0, 16), message)
                if result == 16:
                    self.assertTrue(message.endswith(" " + ALL_SATISFIED), message)
                x, y = values["Model!$B$2"], values["Model!$C$2"]
                broken, integral = broken_rows(x, y, True)
                self.assertEqual(broken, [], (x, y))
                self.assertTrue(integral, (x, y))
                self.assertGreaterEqual(8 * x + 5 * y, 13)
                self.assertLessEqual(8 * x + 5 * y, 40)

    def test_the_status_line_shows_progress_unless_quiet(self):
        # Off a terminal xlhost logs the status bar: the set-up line first, and the trial line of the
        # run's end last. Under --quiet the spreadsheet hides its bar and nothing is drawn.
        book = os.path.join(self.folder.name, "shown.xlsx")
        integer_book(book, at_least_one=True)
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.solved(out)[0], 0)
        lines = err.splitlines()
        self.assertEqual(lines[0], "Setting Up Problem...", err)
        self.assertRegex(lines[-1], r"^Incumbent: \d+  Subproblem: \d+  Trial Solution: \d+  Set Cell: \d+$", err)
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err)
        self.assertEqual(err, "")

    def test_without_a_limit_the_optimum_is_found(self):
        book = os.path.join(self.folder.name, "optimum.xlsx")
        integer_book(book, options=[("solver_scl", "1")], at_least_one=True)
        result, message, values = self.solve(book)
        self.assertEqual(result, 0, message)
        self.assertEqual((values["Model!$B$2"], values["Model!$C$2"], values["Model!$D$2"]), (5, 0, 40))


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
