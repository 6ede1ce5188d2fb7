#!/usr/bin/python3
"""How the simplex engine ends on the road a user takes: Ambrel32.xll registered, `xlhost solve BOOK`.

A quadratic objective that is not convex in its direction: maximise x*y over x + y <= 10 with x, y
non-negative (the maximum is 25 at (5, 5), by hand; x*y is a saddle). The engine's decomposition
solves only objectives convex in the direction of optimisation: from the starts 0, 1 and 3, on the
interpreter road and on the recalculation road, it ends with result 7 and the engine's message, and
the cells keep the start, not a vertex at the iteration limit (0 at (0, 10)) nor the saddle point
called a solution.

    test_simplex_stops_road.py XLHOST EXAMPLES_FOLDER AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

INTERPRETER = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")]
RECALCULATION = [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")]
NOT_OF_ITS_KIND = "The linearity conditions required by this Solver engine are not satisfied."


def product_book(path, start, road):
    """max A1*A2 with A1 + A2 <= 10 (B2), the variables non-negative, through the simplex engine."""
    names = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "1"),
             ("solver_eng", "2"), ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$B$2"),
             ("solver_rel1", "1"), ("solver_rhs1", "10")] + road
    write_book(path, [("Sheet1", {"A1": start, "A2": start, "B1": "=A1*A2", "B2": "=A1+A2"})],
               [(name, 0, value) for name, value in names])


class SimplexStopsRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, book):
        rc, out, err = self.run_xlhost("solve", book, "--quiet")
        self.assertEqual(rc, 0, err)
        first = out.splitlines()[0]
        result, values = self.solved(out)
        return result, first.split("\t", 1)[1] if "\t" in first else "", values

    def test_a_product_maximised_is_not_of_the_engines_kind(self):
        for road_name, road in (("interpreter", INTERPRETER), ("recalculation", RECALCULATION)):
            for start in (0, 1, 3):
                with self.subTest(road=road_name, start=start):
                    book = os.path.join(self.folder.name, f"product-{road_name}-{start}.xlsx")
                    product_book(book, start, road)
                    result, message, values = self.solve(book)
                    self.assertEqual(result, 7, message)
                    self.assertEqual(message, NOT_OF_ITS_KIND)
                    self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), (start, start))
                    self.assertEqual(values["Sheet1!$B$1"], start * start)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
