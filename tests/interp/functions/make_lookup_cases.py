#!/usr/bin/python3
"""Writes lookup_cases.tsv, the table of lookup and reference function cases (MATCH, VLOOKUP,
HLOOKUP, LOOKUP, CHOOSE, INDEX, ROW, COLUMN, ROWS, COLUMNS, AREAS) that test_interp_functions
checks the interpreter's function library against, as make_math_cases.py does for the math
functions: Gnumeric's ssconvert recalculates a generated workbook once, and the test also
computes each case in the stand-in spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_lookup_cases.py
"""
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "lookup_cases.tsv")

# A key table T1:V5 (ascending keys with a repeat, texts, a Boolean, an empty cell, an error),
# texts W1:W3 and descending numbers X1:X3.
FIXTURE = math_cases.FIXTURE + [
    ("T1", 1), ("U1", "one"), ("V1", True),
    ("T2", 2), ("U2", "two"), ("V2", 10),
    ("T3", 2), ("U3", "two b"), ("V3", "=1/0"),
    ("T4", 5), ("U4", "five"),
    ("T5", 9), ("U5", "nine"), ("V5", "x"),
    ("W1", "apple"), ("W2", "Pear"), ("W3", "zebra"),
    ("X1", 5), ("X2", 3), ("X3", 1),
]

CASES = [
    # MATCH: the last of equal elements with the default type, the first with 0; descending data
    # with -1; texts without regard to case; a two-dimensional array is #N/A.
    "MATCH(2,{1,2,2,3})", "MATCH(2,{1,2,2,3},0)", "MATCH(4,{1,3,5})", "MATCH(0,{1,3,5})", "MATCH(9,{1,3,5})",
    "MATCH(4,Data!X1:X3,-1)", "MATCH(6,Data!X1:X3,-1)", "MATCH(0,Data!X1:X3,-1)", "MATCH(\"PEAR\",Data!W1:W3,0)",
    "MATCH(\"b\",Data!W1:W3)", "MATCH(\"a\",Data!W1:W3)", "MATCH(\"zz\",Data!W1:W3)", "MATCH(1,Data!A1:B2)",
    "MATCH(2,Data!T1:T5)", "MATCH(3,Data!T1:T5,0)", "MATCH(\"two\",Data!U1:U5,0)", "MATCH(1,{\"1\",1},0)",
    "MATCH(2,Data!J1:L1,0)", "MATCH(#N/A,Data!T1:T5)", "MATCH(5,Data!T1:T5,2)",
    # VLOOKUP and HLOOKUP.
    "VLOOKUP(2,Data!T1:V5,2,FALSE)", "VLOOKUP(1,Data!T1:V5,3,FALSE)", "VLOOKUP(5,Data!T1:V5,3,FALSE)",
    "VLOOKUP(4,Data!T1:V5,2)", "VLOOKUP(0,Data!T1:V5,2)", "VLOOKUP(100,Data!T1:V5,2)", "VLOOKUP(2,Data!T1:V5,0)",
    "VLOOKUP(2,Data!T1:V5,4)", "VLOOKUP(2,Data!T1:V5,3,FALSE)",
    "VLOOKUP(\"TWO\",Data!U1:V5,2,FALSE)", "VLOOKUP(#N/A,Data!T1:V5,2)", "VLOOKUP(2,Data!T1:V5,\"x\")",
    "VLOOKUP(9,Data!T1:V5,3,FALSE)", "VLOOKUP(2.5,Data!T1:V5,1)", "VLOOKUP(3,Data!T1:V5,2,0)",
    "VLOOKUP(\"five\",Data!U1:V5,2,FALSE)", "VLOOKUP(2,Data!T1:V5,2.9,FALSE)",
    "HLOOKUP(2,Data!J1:L2,2,FALSE)", "HLOOKUP(2.5,Data!J1:L2,2)", "HLOOKUP(2,Data!J1:L2,3)",
    "HLOOKUP(0,Data!J1:L2,1)", "HLOOKUP(3,Data!J1:L2,1,FALSE)",
    # LOOKUP in its array and vector forms.
    "LOOKUP(2.5,Data!J1:L2)", "LOOKUP(4,Data!J4:K6)", "LOOKUP(3,Data!T1:T5,Data!U1:U5)",
    "LOOKUP(3,Data!T1:T5,Data!J1:L1)", "LOOKUP(0,Data!T1:T5,Data!U1:U5)", "LOOKUP(\"b\",Data!W1:W3,Data!X1:X3)",
    "LOOKUP(9,Data!T1:T5,Data!U1:U5)",
    # CHOOSE.
    "CHOOSE(2.9,\"a\",\"b\",\"c\")", "CHOOSE(0,1)", "CHOOSE(3,1,2)", "CHOOSE(1,Data!C1,2)", "CHOOSE(#N/A,1)",
    "CHOOSE(2,1,TRUE)", "CHOOSE(2,1,#DIV/0!)", "CHOOSE(\"x\",1,2)",
    # INDEX.
    "SUM(INDEX(Data!J4:K6,0,2))", "INDEX(7,1,1)",
    "INDEX(Data!J1:L1,2)", "INDEX(Data!J4:K6,3,2)", "INDEX(Data!J4:K6,4,1)", "INDEX({1,2;3,4},2,1)",
    "SUM(INDEX(Data!J4:K6,2,0))", "INDEX(Data!C1:C4,2)", "INDEX(Data!J4:K6,-1,1)", "INDEX(Data!J1:L1,1,3)",
    "INDEX(Data!J4:K6,2.7,1.2)", "INDEX(Data!J4:K6,#N/A,1)", "INDEX(Data!J1:L1,4)",
    "INDEX(Data!T1:V5,MATCH(5,Data!T1:T5,0),2)", "VLOOKUP(INDEX(Data!X1:X3,2),Data!J4:K6,2)",
    # The reference functions.
    "ROWS(Data!A1:B4)", "COLUMNS(Data!J1:L2)", "ROW(Data!C7)", "COLUMN(Data!C7)", "ROW(Data!A2:A4)",
    "COLUMN(Data!J1:L1)", "ROWS({1,2;3,4})", "COLUMNS({1,2,3})", "AREAS(Data!A1:B2)", "ROWS(Data!C7)",
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here.
HAND = [
    ("MATCH(1,{\"1\",1},0)", "2.0", "a number never matches a text holding its digits (Gnumeric matches it)"),
    ("CHOOSE(#N/A,1)", "#N/A", "an error index passes on (Gnumeric #VALUE!)"),
    ("SUM(INDEX(Data!J4:K6,0,2))", "12.0", "row 0 selects the whole column (Gnumeric #REF!)"),
    ("SUM(INDEX(Data!J4:K6,2,0))", "7.0", "column 0 selects the whole row (Gnumeric #REF!)"),
    ("INDEX(7,1,1)", "7.0", "a single value is its own element 1, 1 (Gnumeric #REF!)"),
    ("INDEX(Data!J1:L1,2)", "2.0", "the one index of a one-row range is its column (Gnumeric #REF!)"),
    ("INDEX(Data!J4:K6,-1,1)", "#VALUE!", "a negative index is #VALUE! (Gnumeric #REF!)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {}


def main():
    math_cases.write_cases(OUT, "Lookup function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
