#!/usr/bin/python3
"""Writes database_cases.tsv, the table of database function cases (DAVERAGE ... DVARP) that
test_interp_functions checks the interpreter's function library against, as make_math_cases.py
does for the math functions: Gnumeric's ssconvert recalculates a generated workbook once, and the
test also computes each case in the stand-in spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_database_cases.py
"""
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "database_cases.tsv")

# The database AA1:AC7 (Name, Age, Pay): three records of the example, a record with texts and a
# Boolean, one with an error and a blank, and one of large numbers for the variance. Criteria
# ranges in AE:AK.
FIXTURE = math_cases.FIXTURE + [
    ("AA1", "Name"), ("AB1", "Age"), ("AC1", "Pay"),
    ("AA2", "A"), ("AB2", 35), ("AC2", 100),
    ("AA3", "B"), ("AB3", 25), ("AC3", 200),
    ("AA4", "A"), ("AB4", 45), ("AC4", 300),
    ("AA5", "Cy"), ("AB5", "x"), ("AC5", True),
    ("AA6", "Cy"), ("AB6", 30.5), ("AC6", "=NA()"),
    ("AA7", "Cy"), ("AB7", 31),
    # Large numbers: AF1:AF4 a database of one column Big.
    ("AF1", "Big"), ("AF2", 1000000001), ("AF3", 1000000002), ("AF4", 1000000003),
    # Criteria: Name = A; Name = B; Age > 30; Name A and Age > 30 or Name B; none; blank row.
    ("AH1", "Name"), ("AH2", "A"),
    ("AI1", "Name"), ("AI2", "B"),
    ("AJ1", "Age"), ("AJ2", ">30"),
    ("AK1", "Name"), ("AL1", "Age"), ("AK2", "A"), ("AL2", ">30"), ("AK3", "B"),
    ("AM1", "Name"), ("AM2", "Zed"),
    ("AN1", "Name"),
    ("AO1", "Nope"), ("AO2", "A"),
    ("AP1", "Name"), ("AP2", "c"),
    ("AQ1", "Age"), ("AQ2", 25),
    ("AR1", "Big"),
    ("AS1", "Age"), ("AS2", "<>35"),
    ("AT1", "Name"), ("AT2", "=A"),
]

DB = "Data!AA1:AC7"
CASES = []
for fn in ("DSUM", "DCOUNT", "DCOUNTA", "DAVERAGE", "DMAX", "DMIN", "DPRODUCT", "DVAR", "DVARP", "DSTDEV",
           "DSTDEVP", "DGET"):
    for crit in ("AH1:AH2", "AI1:AI2", "AM1:AM2"):
        CASES.append("%s(%s,\"Pay\",Data!%s)" % (fn, DB, crit))
CASES += [
    "DSUM(%s,3,Data!AH1:AH2)" % DB, "DSUM(%s,\"pay\",Data!AH1:AH2)" % DB, "DSUM(%s,0,Data!AH1:AH2)" % DB,
    "DSUM(%s,4,Data!AH1:AH2)" % DB, "DSUM(%s,\"Wage\",Data!AH1:AH2)" % DB, "DSUM(%s,2,Data!AJ1:AJ2)" % DB,
    "DCOUNT(%s,2,Data!AJ1:AJ2)" % DB, "DSUM(%s,2,Data!AK1:AL3)" % DB, "DSUM(%s,2,Data!AN1:AN2)" % DB,
    "DSUM(%s,2,Data!AO1:AO2)" % DB, "DSUM(%s,2,Data!AP1:AP2)" % DB, "DSUM(%s,3,Data!AQ1:AQ2)" % DB,
    "DSUM(%s,2,Data!AS1:AS2)" % DB, "DSUM(%s,2,Data!AT1:AT2)" % DB, "DCOUNT(%s,3,Data!AP1:AP2)" % DB,
    "DCOUNTA(%s,3,Data!AP1:AP2)" % DB, "DCOUNT(%s,2,Data!AP1:AP2)" % DB, "DCOUNTA(%s,2,Data!AP1:AP2)" % DB,
    "DSUM(%s,3,Data!AP1:AP2)" % DB, "DMAX(%s,2,Data!AP1:AP2)" % DB, "DGET(%s,2,Data!AT1:AT2)" % DB,
    "DSUM(Data!AA1:AC1,3,Data!AH1:AH2)", "DSUM(%s,3,Data!AH1)" % DB, "DSUM(%s,#N/A,Data!AH1:AH2)" % DB,
    "DVAR(Data!AF1:AF4,1,Data!AR1:AR2)", "DVARP(Data!AF1:AF4,1,Data!AR1:AR2)", "DSTDEV(Data!AF1:AF4,1,Data!AR1:AR2)",
    "DAVERAGE(Data!AF1:AF4,\"big\",Data!AR1:AR2)", "DCOUNT(%s,,Data!AH1:AH2)" % DB, "DCOUNTA(%s,,Data!AJ1:AJ2)" % DB,
    "DSUM(%s,TRUE,Data!AH1:AH2)" % DB, "DSUM(%s,2.9,Data!AH1:AH2)" % DB,
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here (Gnumeric gives #NUM!
# for most refusals and for aggregates of nothing).
NONE = "Data!AM1:AM2"
HAND = [
    ("DAVERAGE(%s,\"Pay\",%s)" % (DB, NONE), "#DIV/0!", "the average of no record is #DIV/0! (Gnumeric #NUM!)"),
    ("DMAX(%s,\"Pay\",%s)" % (DB, NONE), "0.0", "the maximum of no record is 0 (Gnumeric #NUM!)"),
    ("DMIN(%s,\"Pay\",%s)" % (DB, NONE), "0.0", "the minimum of no record is 0 (Gnumeric #NUM!)"),
    ("DPRODUCT(%s,\"Pay\",%s)" % (DB, NONE), "0.0", "the product of no record is 0 (Gnumeric 1)"),
    ("DVAR(%s,\"Pay\",Data!AI1:AI2)" % DB, "#DIV/0!", "a variance of one value is #DIV/0! (Gnumeric #NUM!)"),
    ("DVAR(%s,\"Pay\",%s)" % (DB, NONE), "#DIV/0!", "a variance of no value is #DIV/0! (Gnumeric #NUM!)"),
    ("DVARP(%s,\"Pay\",%s)" % (DB, NONE), "#DIV/0!", "a variance of no value is #DIV/0! (Gnumeric #NUM!)"),
    ("DSTDEV(%s,\"Pay\",Data!AI1:AI2)" % DB, "#DIV/0!", "a deviation of one value is #DIV/0! (Gnumeric #NUM!)"),
    ("DSTDEV(%s,\"Pay\",%s)" % (DB, NONE), "#DIV/0!", "a deviation of no value is #DIV/0! (Gnumeric #NUM!)"),
    ("DSTDEVP(%s,\"Pay\",%s)" % (DB, NONE), "#DIV/0!", "a deviation of no value is #DIV/0! (Gnumeric #NUM!)"),
    ("DGET(%s,\"Pay\",Data!AH1:AH2)" % DB, "#NUM!", "several records are #NUM! (Gnumeric takes the first)"),
    ("DSUM(%s,0,Data!AH1:AH2)" % DB, "#VALUE!", "field 0 names no column (Gnumeric 0)"),
    ("DSUM(%s,4,Data!AH1:AH2)" % DB, "#VALUE!", "a field past the last column names none (Gnumeric 0)"),
    ("DSUM(%s,\"Wage\",Data!AH1:AH2)" % DB, "#VALUE!", "a field text that is no header is #VALUE! (Gnumeric #NUM!)"),
    ("DSUM(%s,2,Data!AO1:AO2)" % DB, "0.0", "a criteria header that names no field meets no record (Gnumeric #NUM!)"),
    ("DSUM(%s,3,Data!AP1:AP2)" % DB, "0.0", "only numbers of the field are summed (Gnumeric #N/A)"),
    ("DSUM(Data!AA1:AC1,3,Data!AH1:AH2)", "#VALUE!", "a database of headers only is #VALUE! (Gnumeric 0)"),
    ("DSUM(%s,3,Data!AH1)" % DB, "#VALUE!", "criteria of headers only are #VALUE! (Gnumeric #NUM!)"),
    ("DSUM(%s,TRUE,Data!AH1:AH2)" % DB, "0.0", "a Boolean field counts as its number (Gnumeric #NUM!)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {
}


def main():
    math_cases.write_cases(OUT, "Database function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
