#!/usr/bin/python3
"""Hostile model workbooks through xlhost solve, each on both solve roads (the recalculation road and
the interpreter road): a hidden name holding text, a number out of its range, a fraction where a
whole number belongs, an error value or a reference; an objective or constraint on a deleted sheet,
in a closed workbook or over several cells; a logical objective; a circular chain of cells under the
objective or a constraint. Each is refused with the same result and message on both roads, the
message naming the name or a cell of the chain, never a success code; the variable cells keep their
values. Only a circular chain the workbook iterates is solved, to the same optimum on both roads.

    test_hostile_model_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import os
import sys
import unittest

from xlhost_road import RoadCase, write_book

XLHOST = EXAMPLES = ADDIN = None

ROADS = {
    "recalculation": [("solver_int", "2"), ("solver_mda", "1"), ("solver_dia", "1")],
    "interpreter": [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2")],
}

MODEL_ERROR = "Error in model.  Please verify that all cells and constraints are valid."
# The first line of the message: the cell is named as the interpreter names the cells of its errors.
TYPE_MISMATCH = "Type mismatch at cell $B$1."

# min A1 + A2 with B2 = A1 + A2 >= 4 and both variables at least 0, started at (1, 2): optimum 4.
CELLS = {"A1": 1, "A2": 2, "B1": "=A1+A2", "B2": "=A1+A2", "C1": 0}
NAMES = [("solver_adj", "Sheet1!$A$1:$A$2"), ("solver_opt", "Sheet1!$B$1"), ("solver_typ", "2"),
         ("solver_eng", "2"), ("solver_neg", "1"), ("solver_num", "1"), ("solver_lhs1", "Sheet1!$B$2"),
         ("solver_rel1", "3"), ("solver_rhs1", "4")]

# The calculation settings of a workbook that iterates circular chains to full precision.
ITERATE = {"iterate": "1", "iterateCount": "1000", "iterateDelta": "1E-15"}

CHECK_MODEL_CIRCULAR = 'message box "Ambrel V7.0": Circular reference at cell $D$1. -> OK'

WHOLE_COUNT = "does not hold a whole number from 0 to 2147483647."
LIMIT = "does not hold a number from 0 to 2147483647."
ONE_CELL = "does not refer to one cell of an open worksheet."

# (name, value written in the workbook, the sentence after MODEL_ERROR)
NAME_CASES = [
    ("solver_num", '"abc"', "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "2147483648", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "1E+308", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "4294967297", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "#NUM!", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "1E-300", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "3.7", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "-1", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "Sheet1!$C$1", "The name solver_num " + WHOLE_COUNT),
    ("solver_num", "1000000000", "The name solver_lhs2 does not refer to one range of an open worksheet."),
    ("solver_itr", "-1", "The name solver_itr " + LIMIT),
    ("solver_itr", "1E+308", "The name solver_itr " + LIMIT),
    ("solver_tim", "-5", "The name solver_tim " + LIMIT),
    ("solver_tim", '"soon"', "The name solver_tim " + LIMIT),
    ("solver_nod", "#N/A", "The name solver_nod " + LIMIT),
    ("solver_pre", "2", "The name solver_pre does not hold a number from 0 to 1."),
    ("solver_eng", '"abc"', "The name solver_eng does not hold a whole number from -2147483648 to 2147483647."),
    ("solver_neg", "1.5", "The name solver_neg does not hold a whole number from -2147483648 to 2147483647."),
    ("robust_num", "3", "The name robust_num does not hold a whole number from 0 to 2."),
    ("robust_pen", "-1", "The name robust_pen does not hold a number of 0 or more."),
    ("solver_typ", "4", "The name solver_typ does not hold a whole number from 1 to 3."),
    ("solver_typ", '"max"', "The name solver_typ does not hold a whole number from 1 to 3."),
    ("solver_rel1", "12", "The name solver_rel1 does not hold a whole number from 1 to 11."),
    ("solver_rel1", "#REF!", "The name solver_rel1 does not hold a whole number from 1 to 11."),
    ("solver_opt", "Gone!$A$1", "The name solver_opt " + ONE_CELL),
    ("solver_opt", "#REF!", "The name solver_opt " + ONE_CELL),
    ("solver_opt", "[Other.xlsx]Sheet1!$A$1", "The name solver_opt " + ONE_CELL),
    ("solver_opt", "Sheet1!$B$1:$B$2", "The name solver_opt " + ONE_CELL),
    ("solver_opt", "7", "The name solver_opt " + ONE_CELL),
    ("solver_lhs1", "Gone!$A$1", "The name solver_lhs1 does not refer to one range of an open worksheet."),
    ("solver_lhs1", "[Other.xlsx]Sheet1!$B$2", "The name solver_lhs1 does not refer to one range of an open worksheet."),
    ("solver_rhs1", "Gone!$A$1",
     "The name solver_rhs1 does not hold a number, a formula or a range of an open worksheet."),
]


def solve_output(out):
    """The result, the message's lines and the values by cell of `xlhost solve`'s output."""
    lines = out.splitlines()
    head = lines[0].split("\t")
    message = [head[1]]
    values = {}
    for line in lines[1:]:
        parts = line.split("\t")
        if parts[0] in ("Objective", "Variable") and len(parts) == 3:
            values[parts[1]] = parts[2]
        elif len(parts) == 1 and not values:
            message.append(line)
    return int(head[0].split()[1]), message, values


class HostileModelRoad(RoadCase):
    timeout = 600

    def setUp(self):
        super().setUp()
        self.register()

    def solve_both(self, cells, names, calculation=None):
        """{road: (result, first line's message, values)} of the workbook solved on each road, with
        the workbook's calculation settings when given."""
        answers = {}
        for road, options in ROADS.items():
            book = os.path.join(self.folder.name, road + ".xlsx")
            chosen = dict(names)
            chosen.update(options)
            write_book(book, [("Sheet1", cells)], [(n, 0, v) for n, v in chosen.items()], calculation=calculation)
            rc, out, err = self.run_xlhost("solve", book, "--quiet")
            self.assertEqual(rc, 0, err)
            result, message, values = solve_output(out)
            answers[road] = (result, message[0], values)
        return answers

    def assertRefusedAlike(self, answers, result, message):
        for road, (got, text, values) in answers.items():
            with self.subTest(road=road):
                self.assertEqual((got, text), (result, message))
                # Nothing was written: the variables keep their start values.
                self.assertEqual((values["Sheet1!$A$1"], values["Sheet1!$A$2"]), ("1", "2"))

    def test_the_model_reads_on_both_roads(self):
        for road, (result, text, values) in self.solve_both(CELLS, NAMES).items():
            with self.subTest(road=road):
                self.assertEqual(result, 0, text)
                self.assertAlmostEqual(float(values["Sheet1!$B$1"]), 4)

    def test_names_that_do_not_hold_their_kind_of_value_are_errors_in_the_model(self):
        for name, value, sentence in NAME_CASES:
            with self.subTest(name=name, value=value):
                names = [(n, v) for n, v in NAMES if n != name] + [(name, value)]
                self.assertRefusedAlike(self.solve_both(CELLS, names), 13, MODEL_ERROR + " " + sentence)

    def test_a_target_value_that_is_not_a_number_is_an_error_in_the_model(self):
        names = [(n, v) for n, v in NAMES if n != "solver_typ"] + [("solver_typ", "3"), ("solver_val", '"ten"')]
        self.assertRefusedAlike(self.solve_both(CELLS, names), 13,
                                MODEL_ERROR + " The name solver_val does not hold a number.")

    def test_a_logical_objective_is_a_type_mismatch_at_its_cell_on_both_roads(self):
        for formula in ("=TRUE", "=A1>A2"):
            with self.subTest(formula=formula):
                self.assertRefusedAlike(self.solve_both(dict(CELLS, B1=formula), NAMES), 12, TYPE_MISMATCH)

    def test_a_circular_chain_under_the_model_names_a_cell_of_the_chain(self):
        chain = {"D1": "=D2+A1*0", "D2": "=D3", "D3": "=D1"}
        cases = [
            ("under the objective", dict(CELLS, B1="=A1+A2+D2", **chain), "$D$1"),
            ("under a constraint", dict(CELLS, B2="=A1+A2+D3", **chain), "$D$1"),
            ("the objective itself", dict(CELLS, B1="=A1+A2+B1"), "$B$1"),
            ("through a long chain", dict(CELLS, B1="=A1+A2+E1", E1="=E2", E2="=E3", E3="=E4", E4="=E1*0+B2"),
             "$E$1"),
        ]
        for label, cells, cell in cases:
            with self.subTest(label):
                self.assertRefusedAlike(self.solve_both(cells, NAMES), 13,
                                        MODEL_ERROR + " Circular reference at cell " + cell + ".")
        # A chain beside the model, that no model cell depends on, leaves the model as it was.
        for road, (result, text, values) in self.solve_both(dict(CELLS, **chain), NAMES).items():
            with self.subTest(road=road, label="beside the model"):
                self.assertEqual(result, 0, text)

    def test_a_circular_chain_is_taken_where_the_workbook_iterates(self):
        # D1 = 0.5 D1 + A1 settles at 2 A1. Under the constraint, B2 = D1 + A2 >= 4 reads
        # 2 A1 + A2 >= 4 and min A1 + A2 is 2 at (2, 0); under the objective, min 2 A1 + A2 with
        # A1 + A2 >= 4 is 4 at (0, 4). The workbook iterates to full precision: the recalculation
        # road solves with the iterated values, and the interpreter, which computes each cell once
        # per evaluation, leaves the model to the cells and reaches the same optimum. Without
        # iteration both refuse the model alike, naming a cell of the chain.
        loop = "=0.5*D1+A1"
        cases = [
            ("under a constraint", dict(CELLS, B2="=D1+A2", D1=loop), (2, 2, 0)),
            ("under the objective", dict(CELLS, B1="=D1+A2", D1=loop), (4, 0, 4)),
        ]
        for label, cells, (objective, a1, a2) in cases:
            for road, (result, text, values) in self.solve_both(cells, NAMES, ITERATE).items():
                with self.subTest(label, road=road):
                    self.assertEqual(result, 0, text)
                    self.assertAlmostEqual(float(values["Sheet1!$B$1"]), objective, places=9)
                    self.assertAlmostEqual(float(values["Sheet1!$A$1"]), a1, places=9)
                    self.assertAlmostEqual(float(values["Sheet1!$A$2"]), a2, places=9)
            for calculation in (None, {"iterate": "0"}):
                with self.subTest(label, calculation=calculation):
                    self.assertRefusedAlike(self.solve_both(cells, NAMES, calculation), 13,
                                            MODEL_ERROR + " Circular reference at cell $D$1.")

    def test_check_model_tells_why_it_cannot_analyse_an_iterated_chain(self):
        # Check Model analyses the formulas themselves, which compute each cell once: a chain the
        # workbook iterates has no such value, so the check names the circular reference and a cell
        # of the chain rather than a type taken from a stale value.
        book = os.path.join(self.folder.name, "check.xlsx")
        names = dict(NAMES)
        names.update(ROADS["interpreter"])
        write_book(book, [("Sheet1", dict(CELLS, B2="=D1+A2", D1="=0.5*D1+A1"))],
                   [(n, 0, v) for n, v in names.items()], calculation=ITERATE)
        script = os.path.join(self.folder.name, "check.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(["answer default", "menu Ambre&lite...", "click Model", "click \"Check Model\"",
                               "click Close", "click Close"]) + "\n")
        rc, out, err = self.run_xlhost("ui", book, script)
        self.assertEqual(rc, 0, err)
        boxes = [line for line in out.splitlines() if line.startswith("message box")]
        self.assertEqual(boxes, [CHECK_MODEL_CIRCULAR])


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main(verbosity=2)
