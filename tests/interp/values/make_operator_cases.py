#!/usr/bin/python3
"""Writes operator_cases.tsv, the table of operator cases that test_interp_values checks the
interpreter's operators against.

Every pair of operands below meets every operator (+ - * / & = <> < > <= >=), and a few rows
from the edge cases are added. The expected value of each formula comes from an independent
engine: a workbook holding the fixture cells and one formula per case is written with openpyxl,
recalculated by Gnumeric's ssconvert and read back. The test also computes each formula in the
stand-in spreadsheet in process; rows where Gnumeric gives another value than the stand-in are
listed in DIFFERS below with the reason, and the test then holds the interpreter to the stand-in
alone.

The kind column is the interpreter's result kind by its promotion rules (written out here
independently of the C++ code): the higher of the operand kinds (Boolean < Integer < Real, an
empty operand lowest, a number text taking the kind of its number; Integer in place of Boolean)
for + - *, Real for /,
Boolean for comparisons, String for &, Error for an error result.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_operator_cases.py
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "sheet_functions"))
import make_function_cases as function_cases  # noqa: E402  (Gnumeric's recalculation of a table)

OUT = os.path.join(HERE, "operator_cases.tsv")

# Cells of the sheet "Data": B1:C1 is the range operand, Z1 the empty cell.
FIXTURE = [("B1", 1), ("C1", 2)]

# Operand formula texts and their kinds as the interpreter reads them.
OPERANDS = [
    ("TRUE", "Boolean", 1), ("FALSE", "Boolean", 0),
    ("3", "Integer", 3), ("0", "Integer", 0), ("-2", "Integer", -2),
    ("2.5", "Real", 2.5),
    ('"3"', "String", 3), ('"2.5"', "String", 2.5), ('"abc"', "String", None), ('"ABC"', "String", None),
    ('""', "String", None), ('"2020-01-02"', "String", 43832),
    ("Data!Z1", "Empty", 0),
    ("#DIV/0!", "Error", None), ("#N/A", "Error", None),
    ("Data!B1:C1", "Range", None),
]

OPERATORS = ["+", "-", "*", "/", "&", "=", "<>", "<", ">", "<=", ">="]

# Rows from the edge cases, beyond the cross product.
EXTRA = [
    ("7", "/", "2"), ("2", "-", "TRUE"), ("TRUE", "*", "3"), ("5", "/", "FALSE"),
    ("1234567.5", "&", '""'), ("3000000000", "&", '""'), ("(0.1+0.2)", "&", '""'), ("1E+20", "&", '""'),
    ("1.5", "&", "TRUE"), ('"a"', "&", "1"), ('"a"', "<", '"B"'), ("5", "<", '"a"'), ('"a"', "<", "5"),
    ('""', "=", "Data!Z1"), ('""', "<", "Data!Z1"), ("TRUE", "=", "1"), ("TRUE", ">", "5"),
    ('"a"', "<", '"_"'), ("123456789012345678", "&", '""'), ("0.000000001", "&", '""'), ("1E-10", "&", '""'),
    ("-1234.5", "&", '""'), ("(1/3)", "&", '""'), ('"1,000"', "+", "1"), ('"50%"', "*", "2"), ('" 4 "', "+", "1"),
]

# The numbers of the texts that only the extra rows use.
EXTRA_TEXT_NUMBERS = {'"1,000"': 1000, '"50%"': 0.5, '" 4 "': 4}

KIND_ORDER = {"Empty": 0, "Boolean": 2, "Integer": 3, "Real": 4}

# (formula, why the stand-in and Gnumeric differ); the stand-in follows the common spreadsheet.
DIFFERS = {
    '1E+20&""': "Gnumeric writes every digit; the stand-in writes 15 significant digits, in exponent form from 1E+15",
    '123456789012345678&""': "Gnumeric writes every digit; the stand-in writes 15 significant digits, in exponent form from 1E+15",
    '(1/3)&""': "Gnumeric writes 20 significant digits; the stand-in 15",
    '0.000000001&""': "Gnumeric writes 1e-09; the stand-in writes the number out down to 1E-9",
    '1E-10&""': "Gnumeric writes a lower-case exponent with two digits; the stand-in writes 1E-10",
    '"a"<"_"': "Gnumeric orders texts by collation (the underscore before letters); the stand-in by upper-cased code units",
}


def number_kind(text, kind, number):
    """The kind an operand takes in arithmetic, or None when it is no number."""
    if kind in KIND_ORDER:
        return kind
    if kind == "String" and number is not None:
        return "Integer" if float(number).is_integer() else "Real"
    return None


def operand_info(text):
    for t, kind, number in OPERANDS:
        if t == text:
            return kind, number
    if text.startswith('"'):
        return "String", EXTRA_TEXT_NUMBERS.get(text)
    if text.startswith("("):
        return "Real", None
    if "." in text or "E" in text:
        return "Real", None
    return "Integer", None


def result_kind(left, op, right, value):
    if value.startswith("#"):
        return "Error"
    if op == "&":
        return "String"
    if op in ("=", "<>", "<", ">", "<=", ">="):
        return "Boolean"
    if op == "/":
        return "Real"
    kinds = []
    for operand in (left, right):
        kind, number = operand_info(operand)
        kinds.append(number_kind(operand, kind, number) or "Real")
    kind = max(kinds, key=lambda k: KIND_ORDER[k])
    # Arithmetic never yields a Boolean: TRUE+TRUE is the number 2, which compares as a number.
    return "Integer" if kind == "Boolean" else kind


def recalc(rows):
    """Each formula as Gnumeric computes it. The formula cells lie in column A, outside the
    columns of Data!B1:C1; the & rows never give a number, so 0 read back there is the empty
    text (which reads back as no value)."""
    values = function_cases.recalc([("", l + op + r) for l, op, r in rows], FIXTURE)
    return ['""' if v == repr(0.0) and op == "&" else v for (_, op, _), v in zip(rows, values)]


def main():
    rows = [(l[0], op, r[0]) for op in OPERATORS for l in OPERANDS for r in OPERANDS] + EXTRA
    formulas = [l + op + r for l, op, r in rows]
    values = recalc(rows)
    version = subprocess.run(["ssconvert", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Operator cases for test_interp_values, written by make_operator_cases.py.\n")
        out.write("# Lines \"cell<TAB>address<TAB>value\" fill the sheet Data; the other lines are left operand,\n")
        out.write("# operator, right operand, the value Gnumeric computes (%s, ssconvert --recalc):\n" % version.strip())
        out.write("# a number, \"text\", TRUE/FALSE or an error, and the interpreter's result kind. A fifth\n")
        out.write("# column \"differs\" marks a row where the stand-in spreadsheet computes another value.\n")
        for address, value in FIXTURE:
            out.write("cell\t%s\t%s\n" % (address, repr(float(value))))
        for (l, op, r), formula, value in zip(rows, formulas, values):
            line = "%s\t%s\t%s\t%s\t%s" % (l, op, r, value, result_kind(l, op, r, value))
            if formula in DIFFERS:
                out.write("# %s\n" % DIFFERS[formula])
                line += "\tdiffers"
            out.write(line + "\n")
    print("wrote %d cases to %s" % (len(rows), OUT))


if __name__ == "__main__":
    main()
