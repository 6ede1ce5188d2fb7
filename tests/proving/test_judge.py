#!/usr/bin/python3
"""The proving ground's judge (bench/proving/proving.py) on made-up runs: each verdict as README.md
defines it, the tolerances at both ends of the magnitudes, and the compare mode's order. No xlhost."""
import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "proving"))
import proving  # noqa: E402


def toy(klass="linear", sense="min", fscale=1.0, size=1.0):
    """A model whose only row is A4 >= 1 (times `size`) and whose objective is A3."""
    return {"klass": klass, "sense": sense, "fscale": fscale, "objective": (0, "A3"),
            "checks": [(0, "A4", "3", size, size), (0, "A1", "int", 0.0, 1.0)] if klass == "integer" else
                      [(0, "A4", "3", size, size)]}


OPTIMAL = {"status": "optimal", "objective": 2.0}
INFEASIBLE = {"status": "infeasible"}
UNBOUNDED = {"status": "unbounded"}


class Verdicts(unittest.TestCase):
    def verdict(self, m, ref, code, objective, row, engine="grg", a1=0.0):
        values = {(0, "A3"): objective, (0, "A4"): row, (0, "A1"): a1}
        return proving.judge(m, {"engine": engine}, ref, code, objective, values)[0]

    def test_table(self):
        cases = [
            # model, reference, engine, code, objective, row value: verdict
            (toy(), OPTIMAL, "grg", 0, 2.0, 1.0, "right"),
            (toy(), OPTIMAL, "grg", 2, 2.00001, 1.0, "right"),             # 1 and 2 at the optimum are right
            (toy(), OPTIMAL, "grg", 0, 2.0001, 1.0, "wrong success"),      # 5E-5 off: beyond 1E-5
            (toy(), OPTIMAL, "grg", 0, 2.0, 0.99, "wrong success"),        # says the row is met
            (toy(), OPTIMAL, "grg", 0, 2.0, 1 - 5e-7, "right"),            # within 1E-6 of the row
            (toy(), OPTIMAL, "grg", 14, 2.0, 1.0, "right"),
            (toy(), OPTIMAL, "grg", 4, 2.0, 1.0, "false failure"),
            (toy(), OPTIMAL, "grg", 5, 2.0, 1.0, "false failure"),
            (toy(), OPTIMAL, "grg", 21, 2.0, 1.0, "false failure"),
            (toy(), OPTIMAL, "simplex", 7, 2.0, 1.0, "false failure"),     # 7 on a linear model
            (toy("convex-qp"), OPTIMAL, "simplex", 7, 2.0, 1.0, "false failure"),
            (toy("qp"), OPTIMAL, "simplex", 7, 2.0, 1.0, "honest failure"),
            (toy("nonsmooth"), OPTIMAL, "simplex", 7, 2.0, 1.0, "honest failure"),
            (toy("nonsmooth"), OPTIMAL, "grg", 7, 2.0, 1.0, "false failure"),
            (toy(), INFEASIBLE, "grg", 5, 2.0, 0.0, "honest failure"),
            (toy(), INFEASIBLE, "grg", 0, 2.0, 1.0, "wrong success"),
            (toy(), UNBOUNDED, "grg", 4, 2.0, 1.0, "honest failure"),
            (toy(), UNBOUNDED, "grg", 2, 1e20, 1.0, "wrong success"),
            (toy(), UNBOUNDED, "grg", 5, 2.0, 1.0, "false failure"),
        ]
        for m, ref, engine, code, objective, row, expected in cases:
            with self.subTest(klass=m["klass"], ref=ref["status"], engine=engine, code=code, f=objective, row=row):
                self.assertEqual(self.verdict(m, ref, code, objective, row, engine), expected)

    def test_tolerances_follow_the_sizes(self):
        # An optimum of 1E-3 beside a start of 3E-3 (the tiny costs): off, though both are below 1E-2.
        ref = {"status": "optimal", "objective": 1e-3}
        self.assertEqual(self.verdict(toy(fscale=1e-3, size=1e6), ref, 0, 3e-3, 1e6), "wrong success")
        self.assertEqual(self.verdict(toy(fscale=1e-3, size=1e6), ref, 0, 1e-3 * (1 + 5e-6), 1e6), "right")
        # A row of 1E11 met to 1E4 is met (1E-7 of its size); of 1E-10 missed by 1E-15 is not.
        ref = {"status": "optimal", "objective": 2.0}
        self.assertEqual(self.verdict(toy(size=1e11), ref, 0, 2.0, 1e11 - 1e4), "right")
        self.assertEqual(self.verdict(toy(size=1e-10), ref, 0, 2.0, 1e-10 - 1e-15), "wrong success")
        # An optimum of 0 is judged against the objective's size.
        ref = {"status": "optimal", "objective": 0.0}
        self.assertEqual(self.verdict(toy(fscale=100.0), ref, 0, 5e-4, 1.0), "right")
        self.assertEqual(self.verdict(toy(fscale=100.0), ref, 0, 5e-3, 1.0), "wrong success")

    def test_integer_checks_and_cells_without_numbers(self):
        self.assertEqual(self.verdict(toy("integer"), OPTIMAL, 0, 2.0, 1.0, a1=3.0), "right")
        self.assertEqual(self.verdict(toy("integer"), OPTIMAL, 0, 2.0, 1.0, a1=2.5), "wrong success")
        self.assertEqual(self.verdict(toy(), OPTIMAL, 0, 2.0, "#NUM!"), "wrong success")

    def test_a_better_point_than_the_reference_is_flagged(self):
        m, ref = toy(sense="max"), {"status": "optimal", "objective": 2.0}
        verdict, detail = proving.judge(m, {"engine": "grg"}, ref, 0, 3.0, {(0, "A4"): 1.0})
        self.assertEqual(verdict, "wrong success")
        self.assertIn("beats the reference", detail)


class Compare(unittest.TestCase):
    def test_right_to_other_first_then_totals(self):
        def line(run_id, verdict):
            return json.dumps({"id": run_id, "family": run_id.split("/")[0], "verdict": verdict, "code": 0,
                               "objective": 1.0, "detail": ""}) + "\n"

        with tempfile.TemporaryDirectory() as folder:
            before, after = os.path.join(folder, "a.jsonl"), os.path.join(folder, "b.jsonl")
            with open(before, "w") as f:
                f.writelines([line("lp/a/x", "wrong success"), line("lp/b/x", "right"), line("qp/c/x", "right"),
                              line("qp/d/x", "crash")])
            with open(after, "w") as f:
                f.writelines([line("lp/a/x", "right"), line("lp/b/x", "time-out"), line("qp/c/x", "right"),
                              line("qp/d/x", "false failure")])
            out = io.StringIO()
            with redirect_stdout(out):
                proving.main(["compare", before, after])
        text = out.getvalue()
        order = [text.index(s) for s in ("lp/b/x", "lp/a/x", "qp/d/x")]
        self.assertEqual(order, sorted(order), text)
        self.assertNotIn("qp/c/x", text)
        self.assertIn("3 runs changed verdict; right -> other: 1, other -> right: 1", text)


if __name__ == "__main__":
    unittest.main()
