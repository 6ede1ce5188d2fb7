#!/usr/bin/python3
"""The round trip of a model through the in-memory model, on the road a user takes: xlhost opens a
workbook, a CALL of macro text reads the active sheet's model into a hidden model object and writes
it back (the module model_memory_module, handed the Application as an add-in is), the workbook is
saved; the solve of the registered Ambrel32.xll reaches the same optimum before and after, and every
solver_ name keeps its text apart from the writer's rules (solver_ver, solver_val and the comment and
report names of each entry are written; an empty comment as one blank).

    test_model_road.py XLHOST EXAMPLES AMBREL32_XLL MODEL_MODULE
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

XLHOST = EXAMPLES = ADDIN = MODULE = None


# A product mix written with every kind of entry the writer handles: a variable block of two areas
# with a comment holding quotes and commas, constant, reference, defined-name and formula right-hand
# sides, an integer constraint, report flags, solver_dns. Optimum: Tables 0, Chairs 15, Desks 30,
# profit 1425 (the finishing limit F10 is named Limit; F11 holds half the labour limit).
TABLE_MODEL = (
    [("Sheet1", {"B4": 0, "C4": 0, "D4": 0, "B5": 20, "C5": 25, "D5": 35,
     "B8": 8, "C8": 6, "D8": 1, "B9": 4, "C9": 2, "D9": 3, "B10": 2, "C10": 2, "D10": 1,
     "E8": "=SUMPRODUCT($B$4:$D$4,B8:D8)", "E9": "=SUMPRODUCT($B$4:$D$4,B9:D9)",
     "E10": "=SUMPRODUCT($B$4:$D$4,B10:D10)", "F10": 60, "F11": 60, "F12": "=SUMPRODUCT(B4:D4,B5:D5)"})],
    [(name, 0, ref) for name, ref in [
     ("solver_opt", "Sheet1!$F$12"), ("solver_typ", "1"), ("solver_adj", "Sheet1!$B$4:$C$4,Sheet1!$D$4"),
     ("solver_var", '"units, ""tables"" first"'), ("solver_vir", "0"), ("solver_num", "5"),
     ("solver_lhs1", "Sheet1!$E$8"), ("solver_rel1", "1"), ("solver_rhs1", "200"),
     ("solver_con1", '"wood, in ""board feet"""'),
     ("solver_lhs2", "Sheet1!$E$9"), ("solver_rel2", "1"), ("solver_rhs2", "Sheet1!$F$11*2"),
     ("solver_lhs3", "Sheet1!$E$10"), ("solver_rel3", "1"), ("solver_rhs3", "Sheet1!$F$10"), ("solver_cir3", "0"),
     ("solver_lhs4", "Sheet1!$B$4:$D$4"), ("solver_rel4", "4"), ("solver_rhs4", '"integer"'),
     ("solver_lhs5", "Sheet1!$B$4:$D$4"), ("solver_rel5", "3"), ("solver_rhs5", "0"),
     ("solver_eng", "2"), ("solver_lin", "1"), ("solver_neg", "1"), ("solver_dns", "1")]],
    [("Limit", "Sheet1!$F$10")])


def names_of(show_output):
    """The solver_ names that xlhost show lists, as {name: refersTo}."""
    out = {}
    for line in show_output.splitlines():
        fields = line.split("\t")
        if len(fields) >= 2 and fields[0].startswith("solver_"):
            out[fields[0]] = fields[1]
    return out


def added_by_rule(name, text):
    if name == "solver_ver":
        return text == "=7"
    if name == "solver_val":
        return text == "=0"
    if name.startswith(("solver_var", "solver_con")):
        return text == '=" "'
    if name.startswith(("solver_vir", "solver_cir")):
        return text == "=1"
    return False


class ModelRoad(RoadCase):
    def objective(self, book):
        rc, out, err = self.run_xlhost("solve", book)
        self.assertEqual(rc, 0, err)
        self.assertTrue(out.startswith("Result 0\t") or out.startswith("Result 1\t"), out)
        line = next(l for l in out.splitlines() if l.startswith("Objective\t"))
        return float(line.split("\t")[2])

    def names(self, book):
        rc, out, err = self.run_xlhost("show", book)
        self.assertEqual(rc, 0, err)
        return names_of(out)

    def round_trip(self, book):
        self.trips = getattr(self, "trips", 0) + 1
        out_book = os.path.join(self.folder.name, f"round-trip-{self.trips}.xlsx")
        macro = f'CALL("{MODULE}","ModelRoundTrip","JJ",0)'
        rc, out, err = self.run_xlhost("xlm", book, macro, "--addin", MODULE, "--save", out_book)
        self.assertEqual(rc, 0, err)
        self.assertEqual(out.strip(), "1", out + err)
        return out_book

    def check(self, book, optimum):
        self.register()
        before = self.objective(book)
        self.assertAlmostEqual(before, optimum, places=4)
        names_before = self.names(book)
        after_book = self.round_trip(book)
        names_after = self.names(after_book)
        self.assertEqual(names_after.get("solver_ver"), "=7")  # the writer ran
        for name, text in names_before.items():
            self.assertEqual(names_after.get(name), text, name)
        for name, text in names_after.items():
            if name not in names_before:
                self.assertTrue(added_by_rule(name, text), f"{name} {text}")
        self.assertAlmostEqual(self.objective(after_book), before, places=6)
        # A second round trip changes nothing more.
        again = self.round_trip(after_book)
        self.assertEqual(self.names(again), names_after)

    def test_product_mix(self):
        self.check(os.path.join(EXAMPLES, "product-mix.xlsx"), 1425)

    def test_blending(self):
        self.check(os.path.join(EXAMPLES, "blending.xlsx"), 31.25)

    def test_knapsack(self):
        self.check(os.path.join(EXAMPLES, "knapsack.xlsx"), 30)

    def test_portfolio(self):
        self.check(os.path.join(EXAMPLES, "portfolio.xlsx"), 0.0097)

    def test_model_with_every_kind_of_entry(self):
        book = os.path.join(self.folder.name, "table.xlsx")
        write_book(book, *TABLE_MODEL)
        self.check(book, 1425)


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN, MODULE = sys.argv[1:5]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:5]
    unittest.main()
