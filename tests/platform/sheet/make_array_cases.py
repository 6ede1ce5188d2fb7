#!/usr/bin/python3
"""Computes the values of the formulas in CASES with Gnumeric (ssconvert) and writes them, with
the value the common spreadsheet documents where Gnumeric differs, to data/array_cases.tsv, which
test_array_operators.cpp reads. Run by hand after changing CASES (apt-get install gnumeric); the
tests themselves need no Gnumeric.

    tests/platform/sheet/make_array_cases.py

The sheet: A1:A3 = 1, -2, 3; B1:B3 = 2, 4, 6; C1:E1 = 1, 2, 3; A8:A10 = 10, 20, 30; every formula
sits in H20 and below, away from the rows and columns of the data, so that no reference meets it
by implicit intersection.
"""
import csv
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.realpath(__file__))
OUT = os.path.join(HERE, "data", "array_cases.tsv")

DATA = {(0, 0): 1, (1, 0): -2, (2, 0): 3, (0, 1): 2, (1, 1): 4, (2, 1): 6, (0, 2): 1, (0, 3): 2, (0, 4): 3,
        (7, 0): 10, (8, 0): 20, (9, 0): 30}
FIRST_ROW, COLUMN = 19, 7

# (formula, entered as an array formula)
CASES = [
    ("=SUMPRODUCT((A1:A3>0)*A8:A10)", False),
    ("=SUMPRODUCT(A1:A3*B1:B3)", False),
    ("=SUMPRODUCT((A1:A3>0)*(B1:B3>3))", False),
    ("=SUMPRODUCT(A1:A3+1,B1:B3)", False),
    ("=SUMPRODUCT((A1:A3>0)*A8:A10,B1:B3)", False),
    ("=SUMPRODUCT(--(A1:A3>0))", False),
    ("=SUMPRODUCT(ABS(A1:A3))", False),
    ("=SUMPRODUCT(SQRT(B1:B3*B1:B3))", False),
    ("=SUMPRODUCT(A1:A3*2)", False),
    ("=SUMPRODUCT(A1:A3*{1;2;3})", False),
    ("=SUMPRODUCT(A1:A3*C1:E1)", False),          # a column against a row: the 3 x 3 products
    ("=SUMPRODUCT(A1:B3*A8:A10)", False),         # one column spreads over two
    ("=SUMPRODUCT(A1:A3*A8:A9)", False),          # the missing third element is #N/A
    ("=SUMPRODUCT(C1:E1*{1,2})", False),
    ("=SUMPRODUCT(A1:A3,B1:B2)", False),          # arguments of different sizes
    ("=SUMPRODUCT(A1:A3*\"a\")", False),
    ("=SUMPRODUCT((A1:A3>0)*1)+SUMPRODUCT(A8:A10/10)", False),
    ("=MMULT(TRANSPOSE(A1:A3*1),B1:B3)", False),
    ("=SUM((A1:A3>0)*A8:A10)", False),            # no array context: implicit intersection fails
    ("=A1:A3*2", False),
    ("=SUM((A1:A3>0)*A8:A10)", True),
    ("=SUM(A1:A3*C1:E1)", True),
    ("=SUM(A1:A3*A8:A9)", True),
    ("=SUM(IF(A1:A3>0,A8:A10))", True),
    ("=SUM(IF(A1:A3>0,A8:A10,B1:B3))", True),
    ("=MAX(ABS(A1:A3)*B1:B3)", True),
    ("=SUM((C1:E1>1)*C1:E1)", True),
]

# Where Gnumeric answers otherwise than the common spreadsheet documents, the documented value,
# and why. Array operators pad the shorter operand with #N/A, and SUMPRODUCT and SUM give the
# first error of an array they are handed; Gnumeric instead drops the unmatched elements. An
# argument SUMPRODUCT takes as an array is computed as an array, functions of it too (the common
# idiom SUMPRODUCT(ABS(range))); Gnumeric lifts operators there but not functions.
DOCUMENTED = {
    ("=SUMPRODUCT(ABS(A1:A3))", False): ("6", "a function of a range inside SUMPRODUCT is computed element by element"),
    ("=SUMPRODUCT(SQRT(B1:B3*B1:B3))", False): ("12", "a function of a range inside SUMPRODUCT is computed element "
                                                      "by element"),
    ("=SUMPRODUCT(A1:A3*A8:A9)", False): ("#N/A", "an unmatched element is #N/A, which SUMPRODUCT returns"),
    ("=SUMPRODUCT(C1:E1*{1,2})", False): ("#N/A", "an unmatched element is #N/A, which SUMPRODUCT returns"),
    ("=SUM(A1:A3*A8:A9)", True): ("#N/A", "an unmatched element is #N/A, which SUM returns"),
}


def gnumeric_book():
    cells = [f'<gnm:Cell Row="{r}" Col="{c}" ValueType="40">{v}</gnm:Cell>' for (r, c), v in sorted(DATA.items())]
    for i, (formula, array) in enumerate(CASES):
        extent = ' Rows="1" Cols="1"' if array else ""
        cells.append(f'<gnm:Cell Row="{FIRST_ROW + i}" Col="{COLUMN}"{extent}>{escape(formula)}</gnm:Cell>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
            "<gnm:SheetNameIndex><gnm:SheetName>Sheet1</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets><gnm:Sheet>"
            "<gnm:Name>Sheet1</gnm:Name><gnm:MaxCol>20</gnm:MaxCol><gnm:MaxRow>100</gnm:MaxRow><gnm:Cells>"
            + "".join(cells) + "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        book, values = os.path.join(tmp, "cases.gnumeric"), os.path.join(tmp, "cases.csv")
        with open(book, "w") as f:
            f.write(gnumeric_book())
        subprocess.run(["ssconvert", book, values], check=True, capture_output=True)
        with open(values, newline="") as f:
            rows = list(csv.reader(f))
    with open(OUT, "w") as out:
        out.write("# Written by make_array_cases.py: formula, array formula (1) or not (0), the value expected,\n"
                  "# Gnumeric's value, and where the two differ why the common spreadsheet's is expected.\n")
        for i, (formula, array) in enumerate(CASES):
            row = rows[FIRST_ROW + i] if FIRST_ROW + i < len(rows) else []
            gnumeric = row[COLUMN] if COLUMN < len(row) else ""
            expected, why = DOCUMENTED.get((formula, array), (gnumeric, ""))
            out.write("\t".join([formula, "1" if array else "0", expected, gnumeric, why]) + "\n")
            if expected != gnumeric:
                print(f"{formula} ({'array' if array else 'plain'}): Gnumeric {gnumeric}, expected {expected}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
