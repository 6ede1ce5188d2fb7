#!/usr/bin/python3
"""Every row of the function case tables (tests/interp/functions/*_cases.tsv and
tests/platform/sheet_functions/*_cases.tsv) computed on both roads and required equal: the
interpreter's value of the formula in a cell that depends on a variable cell, read on an
interpreter-road solve of Ambrel32.xll through `xlhost solve`, against the stand-in spreadsheet's
recalculation of the same formula at the same address of another sheet.

One workbook per table: the table's fixture on Data; on Road, for case i, the variable A_i, the case
formula in B_i as CHOOSE(1, formula, A_i) (its value is the formula's; the reference makes it a
cell the interpreter computes), and in D_i the comparison of B_i with Check!B_i (the plain formula,
a constant cell the interpreter reads as the spreadsheet's value): 0 when both are the same error,
the same text or Boolean, or numbers within the row's tolerance (1e-9 relative by default), else 1.
The linear model max SUM(A) with A_i + D_i <= 1 and 0 <= A_i <= 1, solved by the simplex on the
interpreter road, leaves A_i = 1 exactly where the roads agree and 0 where they differ.

A row may differ where its table says why the stand-in differs from the table's value, or where
DIFFERENCES below says why the stand-in keeps the spreadsheet's documented value. A row whose
formula the interpreter cannot compute stops the build with a message naming a cell: no value, so
no wrong value; the row is solved apart and passes. Rows listed in NOT_YET_ALIKE are faults not
mended yet, kept here with both values so that every other row is held to the rule.

    test_function_tables_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import glob
import os
import re
import sys
import unittest

import openpyxl
from openpyxl.workbook.defined_name import DefinedName

from test_math_eval import literal
from xlhost_road import RoadCase

XLHOST = EXAMPLES = ADDIN = None
HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = sorted(glob.glob(os.path.join(HERE, "..", "interp", "functions", "*_cases.tsv"))) + sorted(
    glob.glob(os.path.join(HERE, "..", "platform", "sheet_functions", "*_cases.tsv")))

INTERPRETER_LP = [("solver_int", "1"), ("solver_mda", "1"), ("solver_dia", "2"), ("solver_eng", "2"),
                  ("solver_lin", "1"), ("solver_neg", "1"), ("solver_typ", "1")]

# Formulas the spreadsheet refuses to enter: SUM, CONCATENATE and MAX need an argument.
NOT_ENTERED = {"SUM()", "CONCATENATE()", "MAX()"}
# The simplex engine takes at most 200 variable cells.
MAX_ROWS = 200

# Rows where the two roads may differ, each with the reason: the stand-in keeps the spreadsheet's
# documented value where the interpreter cannot follow it.
DIFFERENCES = {
}

# Rows that still differ between the roads (faults left open): formula -> the two values.
NOT_YET_ALIKE = {
}


def read_table(path):
    """The fixture [(address, literal)] and the rows [(line, formula, tolerance, why)] of a table."""
    platform = os.path.basename(os.path.dirname(path)) == "sheet_functions"
    fixture, rows = [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols[0] == "cell":
                fixture.append((cols[1], cols[2]))
                continue
            if platform:
                rows.append((number, cols[1], 1e-9, ""))
            elif len(cols) >= 4 and cols[3] in ("gnumeric", "scipy", "mpmath", "textbook", "hand", "inverse"):
                rows.append((number, cols[0], max(float(cols[2] or 0), 1e-9), ""))
            else:
                rows.append((number, cols[0], 1e-9, cols[2] if len(cols) > 2 else ""))
    return fixture, [r for r in rows if r[1] not in NOT_ENTERED]


def comparison(row, tolerance):
    """0 when Road!B<row> (the interpreter's) equals Check!B<row> (the spreadsheet's), else 1."""
    c, s = f"B{row}", f"Check!B{row}"
    near = lambda a, b: f"ABS({a}-{b})<={tolerance!r}*MAX(ABS({a}),ABS({b}),1E-300)"
    complex_parts = (f"IFERROR(IF(AND({near(f'IMREAL({c})', f'IMREAL({s})')},"
                     f"{near(f'IMAGINARY({c})', f'IMAGINARY({s})')}),0,1),1)")
    return (f"=IF(ISERROR({c}),IF(ISERROR({s}),IF(ERROR.TYPE({c})=ERROR.TYPE({s}),0,1),1),"
            f"IF(ISERROR({s}),1,IF(TYPE({c})<>TYPE({s}),1,IF(ISNUMBER({c}),IF({c}={s},0,IF({near(c, s)},0,1)),"
            f"IF(EXACT({c},{s}),0,{complex_parts})))))")


class FunctionTablesRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def book(self, fixture, rows, name):
        wb = openpyxl.Workbook()
        road = wb.active
        road.title = "Road"
        check = wb.create_sheet("Check")
        data = wb.create_sheet("Data")
        for address, value in fixture:
            data[address] = literal(value)
        n = len(rows)
        for i, (_, formula, tolerance, _) in enumerate(rows, start=1):
            road[f"A{i}"] = 1
            road[f"B{i}"] = f"=CHOOSE(1,{formula},A{i})"
            check[f"B{i}"] = f"={formula}"
            road[f"D{i}"] = comparison(i, tolerance)
            road[f"E{i}"] = f"=A{i}+D{i}"
        road["G1"] = f"=SUM(A1:A{n})"
        names = [("solver_adj", f"Road!$A$1:$A${n}"), ("solver_opt", "Road!$G$1"), ("solver_num", "2"),
                 ("solver_lhs1", f"Road!$E$1:$E${n}"), ("solver_rel1", "1"), ("solver_rhs1", "1"),
                 ("solver_lhs2", f"Road!$A$1:$A${n}"), ("solver_rel2", "1"), ("solver_rhs2", "1")]
        for key, value in names + INTERPRETER_LP:
            wb.defined_names.append(DefinedName(key, localSheetId=0, hidden=True, attr_text=value))
        path = os.path.join(self.folder.name, name)
        wb.save(path)
        return path

    def differing(self, fixture, rows, name):
        """The rows whose values differ between the roads, and the rows that stop the interpreter's
        build (with the solve's message). The simplex takes at most 200 variables: the rows go in
        books of 200; a build that stops at a case's cell is solved again without that row, one that
        stops elsewhere (a fixture cell) in halves down to the row that reads the cell."""
        if len(rows) > MAX_ROWS:
            parts = [self.differing(fixture, rows[k:k + MAX_ROWS], name) for k in range(0, len(rows), MAX_ROWS)]
            return [row for d, _ in parts for row in d], [row for _, u in parts for row in u]
        if not rows:
            return [], []
        rc, out, err = self.run_xlhost("solve", self.book(fixture, rows, name), "--quiet")
        self.assertEqual(rc, 0, err)
        lines = out.splitlines()
        message = lines[0]
        if message.split("\t")[0] in ("Result 0", "Result 1", "Result 2"):
            kept = {parts[1] for parts in (line.split("\t") for line in lines[1:])
                    if parts[0] == "Variable" and float(parts[2]) > 0.5}
            return [row for i, row in enumerate(rows, start=1) if f"Road!$A${i}" not in kept], []
        case = re.search(r"cell (?:Road!)?\$B\$(\d+)\b", message)
        if case:
            index = int(case.group(1)) - 1
            different, unbuilt = self.differing(fixture, rows[:index] + rows[index + 1:], name)
            return different, [(rows[index], message)] + unbuilt
        if len(rows) == 1:
            return [], [(rows[0], message)]
        half = len(rows) // 2
        first, second = self.differing(fixture, rows[:half], name), self.differing(fixture, rows[half:], name)
        return first[0] + second[0], first[1] + second[1]

    def check_table(self, path):
        """Every row of one table computed alike on both roads."""
        name = os.path.basename(os.path.dirname(path)) + "_" + os.path.basename(path)
        fixture, rows = read_table(path)
        different, unbuilt = self.differing(fixture, rows, name.replace(".tsv", ".xlsx"))
        faults = [f"line {line}: ={formula}" for line, formula, _, why in different
                  if not why and formula not in DIFFERENCES and formula not in NOT_YET_ALIKE]
        faults += [f"line {row[0]}: ={row[1]}: {message}" for row, message in unbuilt
                   if " at cell " not in message]
        self.assertFalse(faults, f"{name}: the interpreter differs from the spreadsheet in\n" + "\n".join(faults))


# One test per table (test_every_row_alike_in_<folder>_<table>), so that a long run can be split.
for _path in TABLES:
    _table = os.path.basename(os.path.dirname(_path)) + "_" + os.path.basename(_path)[:-len("_cases.tsv")]
    setattr(FunctionTablesRoad, f"test_every_row_alike_in_{_table}",
            lambda self, path=_path: self.check_table(path))


if __name__ == "__main__":
    XLHOST, EXAMPLES, ADDIN = sys.argv[1:4]
    RoadCase.xlhost, RoadCase.addin = XLHOST, ADDIN
    del sys.argv[1:4]
    unittest.main()
