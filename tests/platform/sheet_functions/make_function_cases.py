#!/usr/bin/python3
"""Writes function_cases.tsv, the table of worksheet-function cases that test_sheet_functions
checks the stand-in spreadsheet against.

The expected values come from an independent engine: a workbook holding the fixture cells and
one formula per case is written with openpyxl, recalculated by Gnumeric's ssconvert and read
back. Where Gnumeric is known to differ from the common spreadsheet's documented behaviour, the
expected value is given by hand below and the line in the data file says why.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_function_cases.py
"""
import os
import subprocess
import sys
import tempfile

import datetime

import openpyxl
from openpyxl.utils.datetime import to_excel

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "function_cases.tsv")

# Cells of the sheet "Data" that the cases read: (address, value); a text starting with "=" is a
# formula.
FIXTURE = [
    ("A1", "Name"), ("B1", "Kind"), ("C1", "Qty"), ("D1", "Price"),
    ("A2", "Apple"), ("B2", "Fruit"), ("C2", 10), ("D2", 1.5),
    ("A3", "Banana"), ("B3", "Fruit"), ("C3", 20), ("D3", 0.5),
    ("A4", "Carrot"), ("B4", "Veg"), ("C4", 15), ("D4", 0.8),
    ("A5", "Date"), ("B5", "Fruit"), ("C5", 5), ("D5", 3),
    ("A6", "Egg"), ("B6", "Dairy"), ("C6", 30), ("D6", 0.2),
    ("A7", "Fig"), ("B7", "Fruit"), ("D7", 2),
    ("F1", "Kind"), ("F2", "Fruit"),
    ("G1", "Kind"), ("H1", "Qty"), ("G2", "Fruit"), ("H2", ">8"),
    ("I1", "Kind"), ("I2", "Veg"), ("I3", "Dairy"),
    ("J1", "Name"), ("J2", "Egg"),
    ("K1", 10), ("K2", 20), ("K3", 30), ("K4", 40), ("K5", 50), ("K6", 60),
    ("L1", "a"), ("L2", "b"), ("L3", "c"), ("L4", "d"), ("L5", "e"), ("L6", "f"),
    ("M1", 5), ("M2", 1), ("M3", 9), ("M4", 3), ("M5", 7), ("M6", 2),
    ("N1", 43831), ("N2", "2020-03-15"), ("N3", True), ("N4", "abc"), ("N5", 43831.75),
    ("O1", 43832), ("O2", 43839),
    ("P1", "12"), ("P3", "=1/0"), ("P4", 0),
    ("Q1", 1), ("Q2", 2), ("Q3", "=SUBTOTAL(9,Q1:Q2)"), ("Q4", 4),
    ("R1", 2), ("R2", 1), ("R3", 1), ("R4", 3),
    ("S1", 4), ("S2", 7), ("S3", 2), ("S4", 6),
]

CASES = {
    "math": [
        "ACOSH(1)", "ACOSH(10)", "ACOSH(0.5)", "ASINH(-2.5)", "ATANH(0.5)", "ATANH(1)", "COSH(2)",
        "SINH(-1.5)", "TANH(0.3)", "DEGREES(PI())", "DEGREES(1)", "RADIANS(180)", "RADIANS(-45)",
        "SQRTPI(2)", "SQRTPI(-1)", "FACTDOUBLE(7)", "FACTDOUBLE(8)", "FACTDOUBLE(0)", "FACTDOUBLE(-1)",
        "FACTDOUBLE(-2)", "FACTDOUBLE(6.9)", "GCD(24,36)", "GCD(7,0)", "GCD(5.9,10)", "GCD(-1,2)",
        "GCD(Data!K1:K6)", "LCM(4,6)", "LCM(3,5,7)", "LCM(0,5)", "LCM(-2,3)", "MDETERM({1,2;3,4})",
        "MDETERM({2,0,1;1,3,2;1,1,1})", "MDETERM(Data!R1:S2)", "MDETERM({1,2,3})",
        "INDEX(MINVERSE({4,7;2,6}),1,1)", "INDEX(MINVERSE({4,7;2,6}),2,1)", "MINVERSE({1,2;2,4})",
        "MROUND(10,3)", "MROUND(-10,-3)", "MROUND(1.3,0.2)", "MROUND(5,-2)", "MROUND(7.5,5)",
        "MROUND(0,5)", "MULTINOMIAL(2,3,4)", "MULTINOMIAL(1)", "MULTINOMIAL(2.7,1)", "MULTINOMIAL(-1,2)",
        "QUOTIENT(5,2)", "QUOTIENT(-10,3)", "QUOTIENT(4.5,3.1)", "QUOTIENT(1,0)",
        "ROMAN(499)", "ROMAN(499,1)", "ROMAN(499,2)", "ROMAN(499,3)", "ROMAN(499,4)",
        "ROMAN(1994)", "ROMAN(3999)", "ROMAN(0)", "ROMAN(4000)", "ROMAN(-1)", "ROMAN(2024,TRUE)",
        "ROMAN(2024,FALSE)", "ROMAN(999,4)", "ROMAN(45,1)", "ROMAN(1499,2)",
        "SERIESSUM(2,1,2,{1,2,3})", "SERIESSUM(0.5,0,1,Data!K1:K3)",
        "SUBTOTAL(9,Data!C2:C7)", "SUBTOTAL(1,Data!C2:C7)", "SUBTOTAL(2,Data!A1:D7)",
        "SUBTOTAL(3,Data!A1:D7)", "SUBTOTAL(4,Data!C2:C7)", "SUBTOTAL(5,Data!C2:C7)",
        "SUBTOTAL(6,Data!C2:C4)", "SUBTOTAL(7,Data!C2:C7)", "SUBTOTAL(8,Data!C2:C7)",
        "SUBTOTAL(10,Data!C2:C7)", "SUBTOTAL(11,Data!C2:C7)", "SUBTOTAL(109,Data!C2:C7)",
        "SUBTOTAL(9,Data!Q1:Q4)", "SUBTOTAL(12,Data!C2:C7)", "SUBTOTAL(9,Data!C2:C3,Data!C5:C6)",
        "SUMIFS(Data!C2:C7,Data!B2:B7,\"Fruit\")", "SUMIFS(Data!C2:C7,Data!B2:B7,\"Fruit\",Data!D2:D7,\">1\")",
        "SUMIFS(Data!C2:C7,Data!A2:A7,\"?a*\")", "SUMIFS(Data!C2:C7,Data!B2:B7,\"<>Fruit\")",
        "SUMIFS(Data!C2:C7,Data!B2:B6,\"Fruit\")", "SUMIFS(Data!D2:D7,Data!C2:C7,\">=15\")",
        "SUMX2MY2({2,3,9},{6,5,11})", "SUMX2PY2({2,3,9},{6,5,11})", "SUMXMY2({2,3,9},{6,5,11})",
        "SUMXMY2(Data!K1:K6,Data!M1:M6)", "SUMX2PY2({1,2},{1,2,3})", "SUMX2MY2(Data!A2:A4,Data!C2:C4)",
        "SUMXMY2(Data!C2:C7,Data!D2:D7)",
    ],
    "date": [
        "DATE(2020,1,31)", "DATE(2020,13,1)", "DATE(2020,0,1)", "DATE(2020,-13,1)", "DATE(2020,2,30)",
        "DATE(2020,1,0)", "DATE(1900,2,29)", "DATE(1900,3,1)", "DATE(1900,1,1)", "DATE(99,1,1)",
        "DATE(1899,12,31)", "DATE(10000,1,1)", "DATE(-1,1,1)", "DATE(2020.9,1.9,1.9)", "DATE(9999,12,31)",
        "DATEVALUE(\"2020-01-15\")", "DATEVALUE(\"1/15/2020\")", "DATEVALUE(\"15-Jan-2020\")",
        "DATEVALUE(\"January 15, 2020\")", "DATEVALUE(\"2020-01-15 10:30\")", "DATEVALUE(\"abc\")",
        "DATEVALUE(\"2020-02-30\")", "DATEVALUE(\"15 Jan 2020\")",
        "DAY(43831)", "DAY(60)", "DAY(0)", "DAY(-1)", "DAY(\"2020-03-15\")", "DAY(Data!N2)", "DAY(Data!N3)",
        "DAY(Data!N4)", "DAY(2958466)", "MONTH(43890)", "MONTH(60)", "MONTH(61)", "YEAR(43831)", "YEAR(0)",
        "YEAR(2958465)", "YEAR(Data!N5)",
        "DAYS360(DATE(2020,1,31),DATE(2020,3,31))", "DAYS360(DATE(2020,2,29),DATE(2020,3,31))",
        "DAYS360(DATE(2020,2,29),DATE(2021,2,28))", "DAYS360(DATE(2020,1,30),DATE(2020,12,31),TRUE)",
        "DAYS360(DATE(2020,3,31),DATE(2020,1,1))", "DAYS360(DATE(2019,2,28),DATE(2019,3,31))",
        "EDATE(DATE(2020,1,31),1)", "EDATE(DATE(2020,3,31),-1)", "EDATE(DATE(2020,1,15),12.9)",
        "EDATE(DATE(2020,1,15),-1300)", "EOMONTH(DATE(2020,1,15),1)", "EOMONTH(DATE(2020,1,15),-1)",
        "EOMONTH(DATE(2020,1,15),0)", "EOMONTH(DATE(2019,12,31),2)",
        "HOUR(0.75)", "HOUR(Data!N5)", "HOUR(\"14:30\")", "HOUR(-0.5)", "MINUTE(0.5104166667)",
        "MINUTE(\"9:45 PM\")", "SECOND(TIME(1,2,3))", "SECOND(0.999999)", "HOUR(0.99999999)",
        "TIME(12,30,0)", "TIME(25,0,0)", "TIME(0,-1,0)", "TIME(0,90,0)", "TIME(-1,0,0)", "TIME(1.9,0,0)",
        "TIMEVALUE(\"12:00\")", "TIMEVALUE(\"6:30 PM\")", "TIMEVALUE(\"2020-01-01 06:00\")",
        "TIMEVALUE(\"25:00\")", "TIMEVALUE(\"x\")",
        "WEEKDAY(43831)", "WEEKDAY(43831,2)", "WEEKDAY(43831,3)", "WEEKDAY(43831,11)", "WEEKDAY(43831,17)",
        "WEEKDAY(43831,4)", "WEEKDAY(1)", "WEEKDAY(60)", "WEEKDAY(0)",
        "WEEKNUM(DATE(2020,1,1))", "WEEKNUM(DATE(2020,1,5))", "WEEKNUM(DATE(2020,1,5),2)",
        "WEEKNUM(DATE(2020,12,31))", "WEEKNUM(DATE(2021,1,3),21)", "WEEKNUM(DATE(2020,12,31),21)",
        "WEEKNUM(DATE(2020,6,15),12)", "WEEKNUM(DATE(2020,6,15),5)",
        "NETWORKDAYS(DATE(2020,1,1),DATE(2020,1,31))", "NETWORKDAYS(DATE(2020,1,31),DATE(2020,1,1))",
        "NETWORKDAYS(Data!N1,DATE(2020,1,31),Data!O1:O2)", "NETWORKDAYS(DATE(2020,1,4),DATE(2020,1,5))",
        "WORKDAY(DATE(2020,1,1),10)", "WORKDAY(DATE(2020,1,1),-5)", "WORKDAY(Data!N1,10,Data!O1:O2)",
        "WORKDAY(DATE(2020,1,4),0)",
        "YEARFRAC(DATE(2020,1,1),DATE(2020,7,1))", "YEARFRAC(DATE(2020,1,1),DATE(2020,7,1),1)",
        "YEARFRAC(DATE(2019,1,1),DATE(2019,7,1),1)", "YEARFRAC(DATE(2019,6,1),DATE(2020,6,1),1)",
        "YEARFRAC(DATE(2018,3,15),DATE(2021,9,30),1)", "YEARFRAC(DATE(2020,1,1),DATE(2020,7,1),2)",
        "YEARFRAC(DATE(2020,1,1),DATE(2020,7,1),3)", "YEARFRAC(DATE(2020,1,31),DATE(2020,7,31),4)",
        "YEARFRAC(DATE(2020,2,29),DATE(2021,2,28),0)", "YEARFRAC(DATE(2020,7,1),DATE(2020,1,1))",
        "YEARFRAC(DATE(2020,1,1),DATE(2020,7,1),5)",
        "DATE(2020,1,1)+\"2020-01-02\"-DATE(2020,1,1)",
    ],
    "text": [
        "CLEAN(\"a\"&CHAR(9)&\"b\"&CHAR(10))", "CLEAN(123)", "REPLACE(\"abcdef\",2,3,\"XY\")",
        "REPLACE(\"abc\",5,1,\"Z\")", "REPLACE(\"abc\",0,1,\"Z\")", "REPLACE(\"abc\",1,-1,\"Z\")",
        "REPLACE(12345,2,2,\"-\")", "REPLACE(\"abc\",2,0,\"ZZ\")",
        "DOLLAR(1234.567)", "DOLLAR(-1234.567,1)", "DOLLAR(1234.567,-2)", "DOLLAR(0.125,2)",
        "DOLLAR(\"12\")", "DOLLAR(5,0)", "FIXED(1234.567)", "FIXED(1234.567,1,TRUE)",
        "FIXED(-1234.567,-1)", "FIXED(0.5,0)", "FIXED(2.5,0)", "FIXED(1234567.891,3)", "FIXED(\"x\")",
        "FIXED(TRUE)", "FIXED(1.005,2)",
    ],
    "info": [
        "ERROR.TYPE(#N/A)", "ERROR.TYPE(1/0)", "ERROR.TYPE(Data!P3)", "ERROR.TYPE(5)", "ERROR.TYPE(#NULL!)",
        "ERROR.TYPE(#NUM!)", "ERROR.TYPE(#REF!)", "ERROR.TYPE(#NAME?)", "ERROR.TYPE(#VALUE!)",
        "ISEVEN(2)", "ISEVEN(3.9)", "ISEVEN(-2.5)", "ISEVEN(Data!P2)", "ISEVEN(\"4\")", "ISEVEN(\"x\")",
        "ISODD(3)", "ISODD(-3.5)", "ISODD(0)", "ISREF(Data!A1)", "ISREF(1)", "ISREF(Data!A1:B2)",
        "TYPE(1)", "TYPE(\"a\")", "TYPE(TRUE)", "TYPE(1/0)", "TYPE({1,2})", "TYPE(Data!A1)",
        "TYPE(Data!P2)", "TYPE(Data!C2)",
    ],
    "logical": [
        "AND(TRUE,1)", "AND(Data!N3,Data!N4)", "OR(0,FALSE)", "OR(Data!K1:K2)", "NOT(0)", "IF(0,1)",
        "IF(\"TRUE\",1,2)", "IFERROR(1/0,\"x\")", "IFERROR(Data!P3,7)", "AND(\"x\")",
    ],
    "lookup": [
        "ADDRESS(2,3)", "ADDRESS(2,3,2)", "ADDRESS(2,3,3)", "ADDRESS(2,3,4)", "ADDRESS(2,3,1,FALSE)",
        "ADDRESS(2,3,4,FALSE)", "ADDRESS(2,3,1,TRUE,\"My Sheet\")", "ADDRESS(2,3,1,TRUE,\"Data\")",
        "ADDRESS(0,1)", "ADDRESS(1,16385)", "ADDRESS(1048576,16384)",
        "ADDRESS(2,3,1,TRUE,\"[My Book]Sheet1\")", "ADDRESS(2,3,1,TRUE,\"[Book1]My Sheet\")",
        "AREAS(Data!A1:B2)", "AREAS((Data!A1,Data!C3))",
        "INDIRECT(\"Data!C2\")", "SUM(INDIRECT(\"Data!C2:C4\"))", "INDIRECT(\"Data!R2C3\",FALSE)",
        "INDIRECT(\"NoSheet!A1\")", "INDIRECT(\"not a ref\")",
        "SUM(OFFSET(Data!C2,1,0,2,1))", "OFFSET(Data!A1,2,1)", "SUM(OFFSET(Data!C2:C3,0,1))",
        "OFFSET(Data!A1,-1,0)", "OFFSET(Data!A1,0,0,0,1)", "ROWS(OFFSET(Data!A1,0,0,3,2))",
        "COLUMNS(OFFSET(Data!A1,0,0,3,2))", "SUM(OFFSET(Data!D7,0,0,-3,1))",
        "LOOKUP(35,Data!K1:K6,Data!L1:L6)", "LOOKUP(5,Data!K1:K6,Data!L1:L6)", "LOOKUP(60,Data!K1:K6)",
        "LOOKUP(\"c\",Data!L1:L6,Data!K1:K6)", "LOOKUP(4,Data!M1:M6)", "LOOKUP(6,Data!M1:M6)",
        "LOOKUP(\"b\",{\"a\",\"b\",\"c\";1,2,3})", "LOOKUP(2,{1,2;3,4;5,6})", "LOOKUP(100,Data!K1:K6)",
        "MATCH(4,Data!M1:M6)", "MATCH(6,Data!M1:M6)", "MATCH(8,Data!M1:M6)", "MATCH(35,Data!K1:K6)",
        "MATCH(35,Data!K1:K6,-1)", "MATCH(9,Data!M1:M6,0)", "MATCH(\"c*\",Data!L1:L6,0)",
        "MATCH(25,{60,50,40,30,20,10},-1)", "MATCH(70,{60,50,40,30,20,10},-1)",
        "VLOOKUP(Data!P2,Data!P2:Q4,2,FALSE)", "VLOOKUP(Data!P2,Data!K1:L6,2)",
        "HLOOKUP(Data!P2,{0,1;\"zero\",\"one\"},2,FALSE)", "VLOOKUP(6,Data!M1:N6,1)",
        "VLOOKUP(\"Egg\",Data!A1:D7,3,FALSE)", "VLOOKUP(\"egg\",Data!A:D,4,FALSE)",
        "HLOOKUP(\"Qty\",Data!A1:D7,3,FALSE)", "VLOOKUP(10,Data!K1:L6,3,FALSE)",
        "INDEX(ROW(Data!A1:A3),2)", "INDEX(COLUMN(Data!A1:C1),3)", "SUM(ROW(Data!A1:A3))",
        "VLOOKUP(30,Data!K:L,2,FALSE)", "MATCH(\"Fig\",Data!A:A,0)", "SUM(Data!C:C)",
    ],
    "database": [
        "DSUM(Data!A1:D7,\"Qty\",Data!F1:F2)", "DSUM(Data!A1:D7,3,Data!G1:H2)", "DSUM(Data!A1:D7,\"qty\",Data!I1:I3)",
        "DAVERAGE(Data!A1:D7,\"Price\",Data!F1:F2)", "DCOUNT(Data!A1:D7,\"Qty\",Data!F1:F2)",
        "DCOUNTA(Data!A1:D7,\"Name\",Data!F1:F2)", "DCOUNT(Data!A1:D7,,Data!F1:F2)",
        "DGET(Data!A1:D7,\"Price\",Data!J1:J2)", "DGET(Data!A1:D7,\"Price\",Data!F1:F2)",
        "DGET(Data!A1:D7,\"Price\",Data!G1:H2)", "DMAX(Data!A1:D7,\"Price\",Data!F1:F2)",
        "DMIN(Data!A1:D7,\"Qty\",Data!I1:I3)", "DPRODUCT(Data!A1:D7,\"Qty\",Data!G1:H2)",
        "DSTDEV(Data!A1:D7,\"Qty\",Data!F1:F2)", "DSTDEVP(Data!A1:D7,\"Qty\",Data!F1:F2)",
        "DVAR(Data!A1:D7,\"Price\",Data!F1:F2)", "DVARP(Data!A1:D7,\"Price\",Data!F1:F2)",
        "DSUM(Data!A1:D7,\"Nope\",Data!F1:F2)", "DSUM(Data!A1:D7,9,Data!F1:F2)",
        "DAVERAGE(Data!A1:D7,\"Qty\",Data!J1:J2)", "DSUM(Data!A1:D7,\"Price\",Data!A1:A2)",
        "DSTDEV(Data!A1:D7,\"Qty\",Data!J1:J2)",
    ],
}

# (family, formula, expected, why Gnumeric is not taken). Expected values are written as in the
# data file: a number, "text", TRUE/FALSE or an error.
HAND = [
    ("math", "LCM(0,5)", "0.0", "a zero argument makes the multiple 0; only negatives are #NUM!"),
    ("math", "MROUND(1.3,0.2)", "1.4", "6.5 multiples round away from zero (the documented example)"),
    ("math", "ROMAN(0)", '""', "ROMAN(0) is the empty text; Gnumeric's empty text reads back as no value"),
    ("math", "SUBTOTAL(109,Data!C2:C7)", "80.0", "101-111 are the functions 1-11 without hidden rows"),
    ("math", "SUBTOTAL(12,Data!C2:C7)", "#VALUE!", "a function number outside 1-11 and 101-111 is #VALUE!"),
    ("math", "SUMX2PY2({1,2},{1,2,3})", "#N/A", "arrays of different sizes give #N/A"),
    ("math", "SUMX2MY2(Data!A2:A4,Data!C2:C4)", "0.0", "pairs holding a text are left out"),
    ("date", "DATE(1900,2,29)", "60.0", "the 1900 system counts a 29 February 1900 (serial 60)"),
    ("date", "DATE(1899,12,31)", "693962.0", "years 0-1899 are taken as 1900 plus the year"),
    ("date", "DAY(60)", "29.0", "serial 60 is 29 February 1900"),
    ("date", "MONTH(60)", "2.0", "serial 60 is 29 February 1900"),
    ("date", "DAY(0)", "0.0", "serial 0 is January 0, 1900"),
    ("date", "YEAR(0)", "1900.0", "serial 0 is January 0, 1900"),
    ("date", "DAY(-1)", "#NUM!", "no date before serial 0"),
    ("date", "HOUR(-0.5)", "#NUM!", "no time before serial 0"),
    ("date", "TIME(1.9,0,0)", "0.041666666666666664", "the hour is cut to a whole number"),
    ("date", "WEEKDAY(1)", "1.0", "serial 1 is a Sunday in the 1900 system"),
    ("date", "WEEKDAY(60)", "4.0", "serial 60, 29 February 1900, is a Wednesday"),
    ("date", "WEEKDAY(0)", "7.0", "serial 0 is a Saturday"),
    ("date", "WEEKNUM(DATE(2020,6,15),12)", "24.0", "return types 11-17 start the week on Monday-Sunday"),
    ("date", "WEEKNUM(DATE(2020,6,15),5)", "#NUM!", "an unknown return type is #NUM!"),
    ("date", "NETWORKDAYS(DATE(2020,1,31),DATE(2020,1,1))", "-23.0", "a start after the end counts negative"),
    ("text", "FIXED(1.005,2)", '"1.01"', "rounded at 15 significant digits, as ROUND(1.005,2) is 1.01"),
    ("lookup", "OFFSET(Data!A1,0,0,0,1)", "#REF!", "a height of 0 is #REF!"),
    ("lookup", "SUM(OFFSET(Data!D7,0,0,-3,1))", "5.2", "a negative height reaches up from the moved cell"),
    ("lookup", "VLOOKUP(Data!P2,Data!P2:Q4,2,FALSE)", "4.0", "a blank lookup value looks for 0"),
    ("lookup", "HLOOKUP(Data!P2,{0,1;\"zero\",\"one\"},2,FALSE)", '"zero"', "a blank lookup value looks for 0"),
    ("lookup", "INDEX(COLUMN(Data!A1:C1),3)", "3.0", "COLUMN of a range is an array to INDEX"),
    ("database", "DGET(Data!A1:D7,\"Price\",Data!F1:F2)", "#NUM!", "DGET of several matching records is #NUM!"),
    ("database", "DGET(Data!A1:D7,\"Price\",Data!G1:H2)", "#NUM!", "DGET of several matching records is #NUM!"),
    ("database", "DSUM(Data!A1:D7,\"Nope\",Data!F1:F2)", "#VALUE!", "a field that names no column is #VALUE!"),
    ("database", "DSUM(Data!A1:D7,9,Data!F1:F2)", "#VALUE!", "a field number past the columns is #VALUE!"),
    ("database", "DSTDEV(Data!A1:D7,\"Qty\",Data!J1:J2)", "#DIV/0!", "a sample deviation of one record divides by 0"),
    ("lookup", "ADDRESS(2,3,3,TRUE,\"[Book1]Sheet1\")", "\"[Book1]Sheet1!$C2\"",
     "ADDRESS quotes a sheet of another book only when the book or sheet name needs it (Gnumeric always quotes)"),
    ("lookup", "ADDRESS(2,3,1,FALSE,\"[Book1]Sheet1\")", "\"[Book1]Sheet1!R2C3\"",
     "ADDRESS quotes a sheet of another book only when the book or sheet name needs it (Gnumeric always quotes)"),
    ("info", "ISEVEN(TRUE)", "#VALUE!", "a logical value is #VALUE! in the functions that take numbers only (Gnumeric FALSE)"),
    ("info", "ISODD(TRUE)", "#VALUE!", "a logical value is #VALUE! in the functions that take numbers only (Gnumeric TRUE)"),
    ("info", "FOOBARFN(1)", "#NAME?", "a function name the spreadsheet does not know is #NAME? (by hand)"),
    ("date", "EDATE(TRUE,1)", "#VALUE!", "a logical value given as a date is refused, where DATE reads TRUE as 1 (by hand)"),
    ("date", "NETWORKDAYS(TRUE,5)", "#VALUE!", "a logical value given as a date is refused, where DATE reads TRUE as 1 (by hand)"),
    ("info", "COUNTBLANK(5)", "#VALUE!", "COUNTBLANK counts the cells of a range; a number is no range (by hand)"),
    ("lookup", "INDEX(Data!K1:K6,0)", "10.0", "row 0 is the whole column, which the formula's cell meets in its own row, 1 (by hand)"),
    ("lookup", "INDEX(Data!C2:C4,0)", "#VALUE!", "row 0 is the whole column, which a cell of row 1 does not meet (by hand)"),
    ("logical", "AND()", "#VALUE!", "a list without a logical value is #VALUE!, the empty list too (by hand)"),
    ("logical", "OR()", "#VALUE!", "a list without a logical value is #VALUE!, the empty list too (by hand)"),
]


def encode(cell):
    """A computed cell as the data file writes it."""
    if cell.data_type == "e":
        return str(cell.value)
    value = cell.value
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        # A date-formatted result read back as a date: its serial again.
        return repr(float(to_excel(value)))
    if isinstance(value, (int, float)):
        return repr(float(value))
    if value is None:
        return repr(0.0)
    return '"%s"' % value


def recalc(cases, fixture=FIXTURE, file_text=lambda formula: formula):
    """Each case formula as Gnumeric computes it, with the fixture cells on the sheet Data;
    file_text gives a formula as the file stores it (the "_xlfn." prefixes of newer functions)."""
    with tempfile.TemporaryDirectory() as tmp:
        book = openpyxl.Workbook()
        cases_sheet = book.active
        cases_sheet.title = "Cases"
        data = book.create_sheet("Data")
        for address, value in fixture:
            data[address] = value
        for row, (_, formula) in enumerate(cases, start=1):
            cases_sheet.cell(row, 1).value = "=" + file_text(formula)
        source = os.path.join(tmp, "cases.xlsx")
        target = os.path.join(tmp, "computed.xlsx")
        book.save(source)
        subprocess.run(["ssconvert", "--recalc", source, target], check=True, capture_output=True)
        computed = openpyxl.load_workbook(target, data_only=True)["Cases"]
        return [encode(computed.cell(row, 1)) for row in range(1, len(cases) + 1)]


def fixture_literal(value):
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, (int, float)):
        return repr(float(value))
    if value.startswith("="):
        return value
    return '"%s"' % value


def write_table(out_path, fixture, families, hand_rows, script, adjust=None, file_text=lambda formula: formula):
    """Computes the cases of `families` ({family: [formula]}) with Gnumeric, except those of
    `hand_rows` ([(family, formula, expected, why)]), and writes the table to out_path.
    `adjust(formula, value)`, when given, rewrites a computed value before it is written;
    `file_text(formula)` is the formula as the workbook given to Gnumeric stores it."""
    hand = {(f, c): (e, why) for f, c, e, why in hand_rows}
    cases = [(family, formula) for family, formulas in families.items() for formula in formulas
             if (family, formula) not in hand]
    results = recalc(cases, fixture, file_text)
    if adjust:
        results = [adjust(formula, value) for (_, formula), value in zip(cases, results)]
    version = subprocess.run(["ssconvert", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Worksheet-function cases for test_sheet_functions, written by %s.\n" % script)
        out.write("# Lines \"cell<TAB>address<TAB>value\" fill the sheet Data first (a value starting with \"=\"\n")
        out.write("# is a formula); the other lines are family, formula (without \"=\", computed on a second\n")
        out.write("# sheet) and expected value: a number, \"text\", TRUE/FALSE or an error.\n")
        out.write("# Expected values: %s, ssconvert --recalc, except the hand-computed\n" % version.strip())
        out.write("# lines at the end, where Gnumeric differs from the common spreadsheet behaviour.\n")
        for address, value in fixture:
            out.write("cell\t%s\t%s\n" % (address, fixture_literal(value)))
        for (family, formula), value in zip(cases, results):
            out.write("%s\t%s\t%s\n" % (family, formula, value))
        out.write("# Hand-computed: Gnumeric differs here.\n")
        for family, formula, expected, why in hand_rows:
            out.write("# %s\n" % why)
            out.write("%s\t%s\t%s\n" % (family, formula, expected))
    print("wrote %d cases (%d by hand) to %s" % (len(cases) + len(hand_rows), len(hand_rows), out_path))


def main():
    write_table(OUT, FIXTURE, CASES, HAND, "make_function_cases.py")


if __name__ == "__main__":
    main()
