#!/usr/bin/python3
"""Writes information_cases.tsv, the table of information function cases (COUNTBLANK, ERROR.TYPE,
the IS functions, N, NA, TYPE) that test_interp_functions checks the interpreter's function
library against, as make_math_cases.py does for the math functions: Gnumeric's ssconvert
recalculates a generated workbook once, and the test also computes each case in the stand-in
spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_information_cases.py
"""
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "information_cases.tsv")

FIXTURE = math_cases.FIXTURE

CASES = [
    "COUNTBLANK(Data!N9:N12)", "COUNTBLANK(Data!D1:D4)", "COUNTBLANK(Data!A1:A4)", "COUNTBLANK(Data!M1:M3)",
    "ERROR.TYPE(NA())", "ERROR.TYPE(1)", "ERROR.TYPE(#DIV/0!)", "ERROR.TYPE(#VALUE!)", "ERROR.TYPE(#REF!)",
    "ERROR.TYPE(#NAME?)", "ERROR.TYPE(#NUM!)", "ERROR.TYPE(#NULL!)", "ERROR.TYPE(Data!E2)", "ERROR.TYPE(\"x\")",
    "ISBLANK(Data!D3)", "ISBLANK(0)", "ISBLANK(\"\")", "ISBLANK(Data!N11)", "ISBLANK(Data!A1)",
    "ISERR(#N/A)", "ISERR(#DIV/0!)", "ISERR(1)", "ISERR(Data!E2)", "ISERROR(#N/A)", "ISERROR(\"x\")",
    "ISERROR(SQRT(-1))", "ISERROR(Data!D3)",
    "ISEVEN(-3.5)", "ISEVEN(0)", "ISEVEN(Data!D3)", "ISEVEN(3000000000)", "ISODD(3000000000)",
    "ISODD(3000000001)", "ISEVEN(2.9)", "ISODD(-1)", "ISEVEN(#N/A)", "ISODD(7)", "ISEVEN(\"4\")",
    "ISLOGICAL(TRUE)", "ISLOGICAL(1)", "ISLOGICAL(Data!D1)", "ISLOGICAL(\"TRUE\")", "ISLOGICAL(AND(1,1))",
    "ISNA(#N/A)", "ISNA(#VALUE!)", "ISNA(1)", "ISNA(Data!N9)",
    "ISNONTEXT(\"x\")", "ISNONTEXT(1)", "ISNONTEXT(Data!D3)", "ISNONTEXT(#N/A)",
    "ISNUMBER(1)", "ISNUMBER(TRUE)", "ISNUMBER(Data!D3)", "ISNUMBER(\"1\")", "ISNUMBER(Data!D2)",
    "ISNUMBER(Data!A1)", "ISNUMBER(#N/A)",
    "ISREF(Data!A1)", "ISREF(1)", "ISREF(Data!A1:A4)",
    "ISTEXT(\"x\")", "ISTEXT(1)", "ISTEXT(Data!C1)", "ISTEXT(Data!D3)",
    "N(TRUE)", "N(FALSE)", "N(\"7\")", "N(5)", "N(#N/A)", "N(Data!D3)", "N(Data!C1)",
    "NA()",
    "TYPE(Data!D3)", "TYPE(1)", "TYPE(TRUE)", "TYPE(\"x\")", "TYPE(#N/A)", "TYPE({1,2})",
    "IF(ISNUMBER(Data!A1),Data!A1,0)", "IFERROR(ERROR.TYPE(Data!A1),0)",
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here.
HAND = [
    ("N(\"7\")", "0.0", "a text is 0, whatever it holds (Gnumeric reads the number)"),
    ("N(Data!D3)", "0.0", "an empty cell is 0 (Gnumeric #NUM!)"),
    ("COUNTBLANK(5)", "#VALUE!", "COUNTBLANK counts the cells of a range; a number is no range (by hand)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {}


def main():
    math_cases.write_cases(OUT, "Information function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
