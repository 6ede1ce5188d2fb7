#!/usr/bin/python3
"""A case table of the interpreter's function library (tests/interp/functions/math_cases.tsv,
logic_cases.tsv, lookup_cases.tsv, information_cases.tsv, reference_cases.tsv, date_cases.tsv, database_cases.tsv, text_cases.tsv) on the spreadsheet's own road: the fixture written as a workbook with openpyxl,
every case the stand-in spreadsheet computes evaluated through `xlhost eval`, and the add-in's
model functions (DOTPRODUCT, QUADPRODUCT, QUADTERM, GEXP, LX, POLY3) through Ambrel32.xll loaded
with --addin. The interpreter is held to the same table in process (test_interp_functions), so
both roads compute one value per case.

Cases are joined into a few formulas: values with "|" between them, error results as
ERROR.TYPE numbers.

    test_math_eval.py XLHOST CASES_TSV [AMBREL32_XLL]
"""
import math
import os
import subprocess
import sys
import tempfile
import unittest

import openpyxl

XLHOST = CASES = ADDIN = None
ERROR_TYPES = {"#NULL!": 1, "#DIV/0!": 2, "#VALUE!": 3, "#REF!": 4, "#NAME?": 5, "#NUM!": 6, "#N/A": 7}
MODEL_FUNCTIONS = ("DOTPRODUCT", "QUADPRODUCT", "QUADTERM", "GEXP", "LX", "POLY3")
# A range given to a one-value function meets the evaluating cell (implicit intersection), which
# differs between xlhost eval and the table's cell.
POSITION_DEPENDENT = ("EXP(Data!A1:A2)",)
# Formulas the spreadsheet refuses to enter (SUM and CONCATENATE need an argument there; the interpreter's catalogue
# takes any number).
NOT_ENTERED = ("SUM()", "CONCATENATE()")
# Top-level array results are evaluated one by one.
ALONE = ("MINVERSE(", "MMULT(")


def read_table():
    fixture, rows = [], []
    with open(CASES, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols[0] == "cell":
                fixture.append((cols[1], cols[2]))
            else:
                rows.append((cols[0], cols[1], cols[2] if len(cols) > 2 else ""))
    return fixture, rows


def literal(text):
    if text.startswith("="):
        return text
    if text.startswith('"'):
        return text[1:-1]
    if text in ("TRUE", "FALSE"):
        return text == "TRUE"
    return float(text)


def same(out, expected):
    if out.startswith("{") and out.endswith("}"):
        out = out[1:-1].split(";")[0].split(",")[0]  # an array result: the value its cell shows
    if expected.startswith('"'):
        return out == expected[1:-1]
    if out == "" and expected == "0.0":
        return True  # a formula whose value is an empty cell: its cell shows 0
    if expected in ("TRUE", "FALSE"):
        return out == expected
    try:
        got, want = float(out), float(expected)
    except ValueError:
        return False
    # xlhost writes 15 significant digits; near 0 the table holds rounding noise (as in process).
    return math.isclose(got, want, rel_tol=2e-14, abs_tol=1e-12)


class MathCases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.registry = os.path.join(cls.tmp.name, "registry.txt")
        cls.book = os.path.join(cls.tmp.name, "math.xlsx")
        fixture, cls.rows = read_table()
        wb = openpyxl.Workbook()
        wb.active.title = "Cases"
        data = wb.create_sheet("Data")
        for address, value in fixture:
            data[address] = literal(value)
        wb.save(cls.book)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def eval(self, formula, addin=False):
        args = [XLHOST, "eval", self.book, "=" + formula, "--registry", self.registry]
        if addin:
            args += ["--addin", ADDIN]
        p = subprocess.run(args, capture_output=True, text=True, timeout=300)
        self.assertEqual(p.returncode, 0, p.stderr)
        return p.stdout.strip()

    def check(self, rows, addin=False):
        """Evaluates the rows in joined formulas of at most 25 cases and compares each part."""
        for start in range(0, len(rows), 25):
            chunk = rows[start:start + 25]
            parts = []
            for formula, expected, _ in chunk:
                parts.append("ERROR.TYPE(%s)" % formula if expected in ERROR_TYPES else "(%s)" % formula)
            out = self.eval('&"|"&'.join(parts), addin)
            values = out.split("|")
            if len(values) != len(chunk):
                # An error where the table has a value: find the case.
                values = [self.eval(part, addin) for part in parts]
            for (formula, expected, _), value in zip(chunk, values):
                want = str(ERROR_TYPES[expected]) if expected in ERROR_TYPES else expected
                self.assertTrue(same(value, want), "=%s gives %s through xlhost, the table %s" % (formula, value, expected))

    def test_spreadsheet_functions(self):
        rows = [r for r in self.rows
                if not r[2] and not r[0].startswith(MODEL_FUNCTIONS) and r[0] not in POSITION_DEPENDENT + NOT_ENTERED]
        joined = [r for r in rows if not r[0].startswith(ALONE)]
        self.check(joined)
        for formula, expected, _ in rows:
            if formula.startswith(ALONE):
                out = self.eval(formula)
                self.assertTrue(same(out, expected) or out == expected, "=%s gives %s" % (formula, out))

    @unittest.skipUnless(ADDIN or len(sys.argv) > 3, "no Ambrel32.xll given")
    def test_model_functions_of_the_addin(self):
        self.check([r for r in self.rows if r[0].startswith(MODEL_FUNCTIONS)], addin=True)


if __name__ == "__main__":
    XLHOST, CASES = sys.argv[1], sys.argv[2]
    ADDIN = sys.argv[3] if len(sys.argv) > 3 else None
    unittest.main(argv=sys.argv[:1])
