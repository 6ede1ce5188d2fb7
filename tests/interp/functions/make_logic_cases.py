#!/usr/bin/python3
"""Writes logic_cases.tsv, the table of logical function cases (AND, OR, NOT, IF, IFERROR) that
test_interp_functions checks the interpreter's function library against, as make_math_cases.py
does for the math functions: Gnumeric's ssconvert recalculates a generated workbook once, and the
test also computes each case in the stand-in spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_logic_cases.py
"""
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "logic_cases.tsv")

FIXTURE = math_cases.FIXTURE + [
    ("Q1", True), ("Q2", False), ("Q4", "x"), ("R1", 0), ("R2", True), ("R3", "TRUE"),
]

CASES = [
    # AND and OR: Booleans; numbers and Booleans of ranges, their texts and empty cells skipped;
    # typed texts TRUE and FALSE read; the first error in order wins; no logical value is #VALUE!.
    "AND(TRUE,1)", "AND(TRUE,0)", "AND(1,2,-3)", "AND(Data!A1:A4)", "AND(Data!D1:D4)", "AND(Data!C1:C4)",
    "AND(Data!E1:E3)", "AND(\"TRUE\",1)", "AND(\"false\",1)", "AND(\"x\",1)", "AND(Data!Q1:Q4)",
    "AND(Data!Q1,Data!D3)", "AND(Data!Q1:Q2,#N/A)", "AND(#N/A,Data!E2)", "AND({1,\"a\"})", "AND({1,0})",
    "AND(Data!R3)", "AND(Data!R3,TRUE)", "AND(0.0001)", "AND(Data!N1:N14)",
    "OR(FALSE,0)", "OR(0,2)", "OR(Data!Q2:Q4)", "OR(Data!Q1:Q4)", "OR(Data!C1:C4)", "OR(1,#N/A)",
    "OR(Data!E1:E3)", "OR({0,1})", "OR(\"TRUE\")", "OR(\"x\")", "OR(Data!D3)", "OR(Data!R1:R3)",
    # NOT.
    "NOT(0)", "NOT(1)", "NOT(-2.5)", "NOT(TRUE)", "NOT(\"TRUE\")", "NOT(\"false\")", "NOT(\"x\")", "NOT(#N/A)",
    "NOT(Data!D3)", "NOT(Data!Q4)", "NOT(Data!R3)",
    # IF: the branch as it is (a Boolean stays a Boolean), FALSE without a third argument, an
    # omitted branch 0, texts TRUE and FALSE as conditions, errors of the condition passed on.
    "IF(TRUE,1,2)", "IF(0,1,2)", "IF(-0.5,1,2)", "IF(FALSE,1)", "IF(TRUE,,5)", "IF(FALSE,5,)", "IF(TRUE,TRUE,1)",
    "IF(1,\"yes\",\"no\")", "IF(#N/A,1,2)", "IF(\"TRUE\",1,2)", "IF(\"false\",1,2)", "IF(\"x\",1,2)",
    "IF(Data!D3,1,2)", "IF(Data!A1,Data!C1,0)", "IF(TRUE,#DIV/0!,1)", "IF(FALSE,1,Data!D3)", "IF(Data!E2,1,2)",
    "IF(AND(TRUE,FALSE),1,2)", "IF(OR(Data!Q2:Q3),1,2)", "IF(NOT(0),Data!Q2,1)",
    # IFERROR.
    "IFERROR(#DIV/0!,5)", "IFERROR(3,5)", "IFERROR(Data!E2,\"bad\")", "IFERROR(\"x\",1)", "IFERROR(#N/A,Data!D3)",
    "IFERROR(SQRT(-1),0)", "IFERROR(TRUE,0)", "IFERROR(LN(0),#N/A)", "IFERROR(Data!D3,1)",
    "NOT(AND(1,0))", "AND(IFERROR(#N/A,TRUE),OR(0,1))",
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here.
HAND = [
    ("AND(\"false\",1)", "FALSE", "a typed text TRUE or FALSE counts as that value (Gnumeric skips every text)"),
    ("AND(\"x\",1)", "#VALUE!", "a typed text other than TRUE or FALSE is #VALUE! (Gnumeric skips it)"),
    ("OR(\"TRUE\")", "TRUE", "a typed text TRUE or FALSE counts as that value (Gnumeric skips every text)"),
    ("IF(\"x\",1,2)", "#VALUE!", "a condition text other than TRUE or FALSE is #VALUE! (Gnumeric reads it as false)"),
    ("AND()", "#VALUE!", "a list without a logical value is #VALUE!, the empty list too (by hand)"),
    ("OR()", "#VALUE!", "a list without a logical value is #VALUE!, the empty list too (by hand)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {}


def main():
    math_cases.write_cases(OUT, "Logical function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
