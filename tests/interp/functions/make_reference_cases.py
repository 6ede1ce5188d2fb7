#!/usr/bin/python3
"""Writes reference_cases.tsv, the table of ADDRESS, INDIRECT and OFFSET cases that
test_interp_functions checks the interpreter's function library against, as make_math_cases.py
does for the math functions: Gnumeric's ssconvert recalculates a generated workbook once, and the
test also computes each case in the stand-in spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_reference_cases.py
"""
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "reference_cases.tsv")

FIXTURE = math_cases.FIXTURE

CASES = [
    # ADDRESS: the four reference types in both styles, sheet prefixes, the limits.
    "ADDRESS(2,3)", "ADDRESS(2,3,1)", "ADDRESS(2,3,2)", "ADDRESS(2,3,3)", "ADDRESS(2,3,4)",
    "ADDRESS(2,3,1,FALSE)", "ADDRESS(2,3,2,FALSE)", "ADDRESS(2,3,3,FALSE)", "ADDRESS(2,3,4,FALSE)",
    "ADDRESS(1,1,1,TRUE,\"My Sheet\")", "ADDRESS(1,1,1,TRUE,\"Data\")", "ADDRESS(1,27,4,TRUE,\"Sheet1\")",
    "ADDRESS(1,1,1,TRUE,\"O'Brien\")", "ADDRESS(1,1,1,TRUE,\"\")", "ADDRESS(1,1,1,TRUE,\"2019\")",
    "ADDRESS(0,1)", "ADDRESS(1,0)", "ADDRESS(1048576,16384)", "ADDRESS(1048577,1)", "ADDRESS(1,16385)",
    "ADDRESS(2.9,3.9)", "ADDRESS(\"2\",\"3\")", "ADDRESS(\"x\",3)", "ADDRESS(#N/A,3)", "ADDRESS(1,1,5)",
    "ADDRESS(1,1,0)", "ADDRESS(1,702)", "ADDRESS(1,703)", "ADDRESS(5,5,1,0)", "ADDRESS(1,1,1,TRUE,\"A1\")",
    # INDIRECT of texts naming Data cells and ranges; texts that name nothing.
    "INDIRECT(\"Data!A2\")", "SUM(INDIRECT(\"Data!A1:B2\"))", "INDIRECT(\"Data!$B$3\")", "INDIRECT(\"data!c1\")",
    "INDIRECT(ADDRESS(2,2,1,TRUE,\"Data\"))", "ROWS(INDIRECT(\"Data!A1:A4\"))", "INDIRECT(\"Data!ZZZZ1\")",
    "INDIRECT(5)", "INDIRECT(#DIV/0!)", "INDIRECT(\"\")", "INDIRECT(\"Data!A1:\")",
    # OFFSET: moves, sizes, negative sizes, edges of the sheet.
    "OFFSET(Data!A1,1,1)", "OFFSET(Data!A1,0,0,1,1)", "SUM(OFFSET(Data!A1,1,0,2,2))", "SUM(OFFSET(Data!B3,0,0,-2,-2))",
    "ROWS(OFFSET(Data!A1:B2,1,1))", "COLUMNS(OFFSET(Data!A1,0,0,3,4))", "OFFSET(Data!A1,-1,0)",
    "OFFSET(Data!A1,0,-1)", "OFFSET(Data!A1,0,0,0,1)", "OFFSET(Data!A1,0,0,1,0)", "OFFSET(Data!A1,\"1\",0)",
    "OFFSET(Data!A1,#N/A,0)", "OFFSET(Data!A1,1.9,0.9)", "OFFSET(Data!B2,-1.5,0)", "SUM(OFFSET(Data!A1:A2,2,1))",
    "OFFSET(Data!A1,1048576,0)", "OFFSET(Data!A1,0,TRUE)",
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here.
HAND = [
    ("ADDRESS(1,1,1,TRUE,\"O'Brien\")", "\"'O''Brien'!$A$1\"", "an apostrophe in a quoted sheet name is doubled"),
    ("ADDRESS(1,1,5)", "#VALUE!", "a reference type outside 1 to 4 is #VALUE! (Gnumeric takes 1)"),
    ("SUM(OFFSET(Data!B3,0,0,-2,-2))", "55.0", "a negative height or width reaches up or left (Gnumeric #VALUE!)"),
    ("OFFSET(Data!A1,0,0,0,1)", "#REF!", "a height of 0 is #REF! (Gnumeric #VALUE!)"),
    ("OFFSET(Data!A1,0,0,1,0)", "#REF!", "a width of 0 is #REF! (Gnumeric #VALUE!)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {
}


def main():
    math_cases.write_cases(OUT, "Reference function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
