#!/usr/bin/python3
"""Writes date_cases.tsv, the table of date and time function cases (DATE ... YEARFRAC, DAYS360,
WEEKDAY, NETWORKDAYS, WORKDAY) that test_interp_functions checks the interpreter's function
library against, as make_math_cases.py does for the math functions: Gnumeric's ssconvert
recalculates a generated workbook once, and the test also computes each case in the stand-in
spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_date_cases.py
"""
import datetime
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "date_cases.tsv")


def serial(y, m, d):
    """The 1900-system serial of a date after February 1900."""
    return (datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days


# Holidays Y1:Y5 (2007-01-02 twice, a Saturday, an empty cell, a day outside the spans), holidays
# that are no numbers X1:X3 (a text, 2007-01-03 as a date text, a serial past 9999-12-31) and a
# year of holidays Z1:Z10 for the working-day counts over 2008.
HOLIDAYS_2008 = [(1, 1), (1, 21), (2, 18), (5, 26), (7, 4), (9, 1), (10, 13), (11, 11), (11, 27), (12, 25)]
FIXTURE = math_cases.FIXTURE + [
    ("Y1", serial(2007, 1, 2)), ("Y2", serial(2007, 1, 2)), ("Y3", serial(2007, 1, 6)), ("Y5", serial(2007, 3, 1)),
    ("X1", "x"), ("X2", "2007-01-03"), ("X3", 3000000),
] + [("Z%d" % (i + 1), serial(2008, m, d)) for i, (m, d) in enumerate(HOLIDAYS_2008)]

D = {"mon": serial(2007, 1, 1), "fri": serial(2007, 1, 5), "sat": serial(2007, 1, 6), "sun": serial(2007, 1, 7),
     "nextmon": serial(2007, 1, 8)}

CASES = [
    # DATE: the 1900 system's serials, years counted from 1900, months and days rolling over.
    "DATE(1900,1,1)", "DATE(1900,2,29)", "DATE(1900,3,1)", "DATE(2000,1,1)", "DATE(9999,12,31)", "DATE(1900,1,0)",
    "DATE(7,1,1)", "DATE(2007,13,1)", "DATE(2007,0,1)", "DATE(2007,-13,1)", "DATE(2007,1,0)", "DATE(2007,2,30)",
    "DATE(10000,1,1)", "DATE(9999,12,32)", "DATE(-1,1,1)", "DATE(TRUE,1,1)", "DATE(1899,12,31)", "DATE(150,6,15)",
    "DATE(2008.9,2.9,29.9)", "DATE(\"2008\",\"2\",\"1\")", "DATE(\"x\",1,1)", "DATE(#N/A,1,1)", "DATE(1900,0,1)",
    "DATE(2004,2,29)", "DATE(2100,2,29)", "DATE(2400,2,29)", "DATE(0,1,1)", "DATE(1E+10,1,1)",
    # DAY, MONTH, YEAR.
    "DAY(60)", "MONTH(60)", "YEAR(60)", "DAY(0)", "MONTH(0)", "YEAR(0)", "DAY(61)", "DAY(2958465)", "MONTH(2958465)",
    "YEAR(2958465)", "YEAR(2958466)", "DAY(-1)", "MONTH(39083.99)", "YEAR(\"2007-06-15\")", "DAY(\"x\")", "DAY(TRUE)",
    "YEAR(36526)", "MONTH(Data!A4)", "DAY(#DIV/0!)",
    # EDATE and EOMONTH.
    "EDATE(DATE(2007,1,31),1)", "EDATE(DATE(2007,1,31),-1)", "EDATE(DATE(2008,3,31),-1)", "EDATE(DATE(2007,5,15),12)",
    "EDATE(DATE(2007,5,15),-24)", "EDATE(DATE(2007,5,15),1.9)", "EDATE(DATE(9999,12,1),1)", "EDATE(-1,1)",
    "EDATE(DATE(1900,1,15),-1)", "EDATE(#N/A,1)", "EDATE(39083,\"x\")",
    "EOMONTH(DATE(2007,1,15),1)", "EOMONTH(DATE(2007,1,15),0)", "EOMONTH(DATE(2008,1,15),1)", "EOMONTH(DATE(2007,1,15),-13)",
    "EOMONTH(DATE(9999,12,1),0)", "EOMONTH(DATE(9999,12,1),1)", "EOMONTH(DATE(1900,3,15),-1)", "EOMONTH(-5,0)",
    # HOUR, MINUTE, SECOND, TIME.
    "HOUR(0.75)", "MINUTE(0.75)", "SECOND(0.75)", "HOUR(-0.5)", "HOUR(39083.5)", "MINUTE(TIME(13,59,59))",
    "SECOND(TIME(13,59,59))", "HOUR(TIME(23,59,59))", "SECOND(1/86400)", "SECOND(0.4999/86400)", "MINUTE(\"12:34:56\")",
    "HOUR(2958466)", "SECOND(0.99999999)", "HOUR(\"x\")",
    "TIME(12,0,0)", "TIME(25,0,0)", "TIME(24,0,0)", "TIME(0,0,-1)", "TIME(0,90,0)", "TIME(1,-30,0)", "TIME(0,0,86401)",
    "TIME(32768,0,0)", "TIME(1.9,2.9,3.9)", "TIME(TRUE,0,0)", "TIME(\"x\",0,0)", "TIME(#N/A,0,0)",
    # DATEVALUE and TIMEVALUE.
    "DATEVALUE(\"2007-01-01\")", "DATEVALUE(\"2007-01-01 12:00\")", "DATEVALUE(\"x\")", "DATEVALUE(\"1900-02-29\")",
    "DATEVALUE(\"9999-12-31\")", "TIMEVALUE(\"12:00\")", "TIMEVALUE(\"2007-01-01 06:00\")", "TIMEVALUE(\"x\")",
    "TIMEVALUE(\"18:30:15\")",
    # DAYS360 and WEEKDAY (the spreadsheet's own).
    "DAYS360(DATE(2007,1,1),DATE(2007,12,31))", "DAYS360(DATE(2007,1,31),DATE(2007,3,31))",
    "DAYS360(DATE(2007,1,31),DATE(2007,3,31),TRUE)", "DAYS360(DATE(2008,2,29),DATE(2008,3,31))",
    "DAYS360(DATE(2007,12,31),DATE(2007,1,1))", "DAYS360(-1,5)", "DAYS360(#N/A,5)",
    "WEEKDAY(1)", "WEEKDAY(7)", "WEEKDAY(39083)", "WEEKDAY(39083,2)", "WEEKDAY(39083,3)", "WEEKDAY(39083,11)",
    "WEEKDAY(39083,17)", "WEEKDAY(39083,4)", "WEEKDAY(-1)", "WEEKDAY(\"x\")",
    # WEEKNUM.
    "WEEKNUM(DATE(2007,1,1))", "WEEKNUM(DATE(2007,1,1),2)", "WEEKNUM(DATE(2007,1,7))", "WEEKNUM(DATE(2007,1,7),2)",
    "WEEKNUM(DATE(2007,12,31))", "WEEKNUM(DATE(2008,12,31),2)", "WEEKNUM(DATE(2007,1,1),3)", "WEEKNUM(DATE(2010,1,1),21)",
    "WEEKNUM(DATE(2009,12,31),21)", "WEEKNUM(DATE(2007,3,15),11)", "WEEKNUM(DATE(2007,3,15),17)", "WEEKNUM(-1)",
    # YEARFRAC.
    "YEARFRAC(DATE(2007,1,1),DATE(2007,7,1))", "YEARFRAC(DATE(2007,1,1),DATE(2007,7,1),1)",
    "YEARFRAC(DATE(2008,1,1),DATE(2008,7,1),1)", "YEARFRAC(DATE(2007,1,1),DATE(2007,7,1),2)",
    "YEARFRAC(DATE(2007,1,1),DATE(2007,7,1),3)", "YEARFRAC(DATE(2007,1,31),DATE(2007,7,31),4)",
    "YEARFRAC(DATE(2007,1,31),DATE(2007,7,31),0)", "YEARFRAC(DATE(2008,2,29),DATE(2009,2,28),0)",
    "YEARFRAC(DATE(2006,3,15),DATE(2009,6,1),1)", "YEARFRAC(DATE(2007,7,1),DATE(2007,1,1))",
    "YEARFRAC(DATE(2007,1,1),DATE(2007,7,1),5)", "YEARFRAC(DATE(2007,12,15),DATE(2008,3,1),1)",
    # NETWORKDAYS and WORKDAY.
    "NETWORKDAYS(%(mon)d,%(fri)d)" % D, "NETWORKDAYS(%(fri)d,%(mon)d)" % D, "NETWORKDAYS(%(fri)d,%(nextmon)d)" % D,
    "NETWORKDAYS(%(sat)d,%(sun)d)" % D, "NETWORKDAYS(%(mon)d,%(fri)d,Data!Y1)" % D,
    "NETWORKDAYS(%(mon)d,%(fri)d,Data!Y1:Y5)" % D, "NETWORKDAYS(%(mon)d,%(fri)d,Data!Y3)" % D,
    "NETWORKDAYS(%(mon)d,-1)" % D, "NETWORKDAYS(%(mon)d,%(fri)d,Data!X1)" % D, "NETWORKDAYS(%(mon)d,%(fri)d,#N/A)" % D,
    "NETWORKDAYS(DATE(2008,1,1),DATE(2008,12,31),Data!Z1:Z10)", "NETWORKDAYS(DATE(2008,1,1),DATE(2008,12,31))",
    "NETWORKDAYS(DATE(2008,12,31),DATE(2008,1,1),Data!Z1:Z10)", "NETWORKDAYS(%(mon)d,%(mon)d)" % D,
    "NETWORKDAYS(%(sun)d,%(sun)d)" % D, "NETWORKDAYS(\"2007-01-01\",\"2007-01-31\")",
    "WORKDAY(%(fri)d,1)" % D, "WORKDAY(%(mon)d,-1)" % D, "WORKDAY(%(sat)d,5)" % D, "WORKDAY(%(mon)d,5)" % D,
    "WORKDAY(%(mon)d,1,Data!Y1)" % D, "WORKDAY(%(sat)d,0)" % D, "WORKDAY(1,-5)", "WORKDAY(%(sun)d,-1)" % D,
    "WORKDAY(DATE(2008,1,1),250,Data!Z1:Z10)", "WORKDAY(DATE(2008,12,31),-250,Data!Z1:Z10)",
    "WORKDAY(DATE(2008,1,1),100)", "WORKDAY(%(mon)d,2.9)" % D, "WORKDAY(2958465,1)", "WORKDAY(%(mon)d,1,Data!X1)" % D,
    "WORKDAY(%(mon)d,-3,Data!Y1:Y5)" % D, "WORKDAY(%(mon)d,3,Data!Y1:Y5)" % D,
    # Holidays that are no numbers: a date text counts, the first element that fails is the answer.
    "NETWORKDAYS(%(mon)d,%(fri)d,Data!X2)" % D, "WORKDAY(%(mon)d,1,Data!X2)" % D,
    "NETWORKDAYS(%(mon)d,%(fri)d,Data!X1:X2)" % D, "WORKDAY(%(mon)d,1,Data!X2:X3)" % D,
    "NETWORKDAYS(%(mon)d,%(fri)d,Data!D1)" % D, "WORKDAY(%(mon)d,1,{39084,TRUE})" % D,
    "NETWORKDAYS(%(mon)d,%(fri)d,Data!X3)" % D, "NETWORKDAYS(%(mon)d,%(fri)d,{39084,\"x\"})" % D,
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here. Gnumeric does not
# count the 29 February 1900 nor serials 0 and 60 in its date functions, and reads a few
# arguments differently.
HAND = [
    ("DATE(1900,2,29)", "60.0", "the system counts 29 February 1900 (Gnumeric 61)"),
    ("DATE(9999,12,32)", "#NUM!", "a date after 9999-12-31 is #NUM! (Gnumeric #VALUE!)"),
    ("DATE(1899,12,31)", "693962.0", "years 0 to 1899 count from 1900: 3799-12-31 (Gnumeric 0)"),
    ("DATE(1900,0,1)", "#NUM!", "a date before serial 0 is #NUM! (Gnumeric -30)"),
    ("DAY(60)", "29.0", "serial 60 is 1900-02-29 (Gnumeric #NUM!)"),
    ("MONTH(60)", "2.0", "serial 60 is 1900-02-29 (Gnumeric #NUM!)"),
    ("YEAR(60)", "1900.0", "serial 60 is 1900-02-29 (Gnumeric #NUM!)"),
    ("DAY(0)", "0.0", "serial 0 is 1900-01-00 (Gnumeric 31)"),
    ("MONTH(0)", "1.0", "serial 0 is 1900-01-00 (Gnumeric 12)"),
    ("YEAR(0)", "1900.0", "serial 0 is 1900-01-00 (Gnumeric 1899)"),
    ("DAY(-1)", "#NUM!", "a negative serial is #NUM! (Gnumeric 30)"),
    ("EOMONTH(DATE(1900,3,15),-1)", "60.0", "February 1900 ends on the 29th (Gnumeric 59)"),
    ("HOUR(-0.5)", "#NUM!", "a negative serial is #NUM! (Gnumeric 12)"),
    ("HOUR(2958466)", "#NUM!", "a serial after 9999-12-31 is #NUM! (Gnumeric 0)"),
    ("TIME(1,-30,0)", "0.020833333333333332", "parts add up before the range test (Gnumeric #NUM!)"),
    ("TIME(0,0,86401)", "#NUM!", "a part above 32767 is #NUM! (Gnumeric takes it)"),
    ("TIME(32768,0,0)", "#NUM!", "a part above 32767 is #NUM! (Gnumeric takes it)"),
    ("TIME(1.9,2.9,3.9)", "0.043090277777777776", "the parts are truncated (Gnumeric keeps fractions)"),
    ("DATEVALUE(\"1900-02-29\")", "60.0", "the system counts 29 February 1900 (Gnumeric #VALUE!)"),
    ("DAYS360(-1,5)", "#NUM!", "a negative serial is #NUM! (Gnumeric 5)"),
    ("WEEKDAY(1)", "1.0", "serial 1 is a Sunday in the 1900 system (Gnumeric 2)"),
    ("WEEKDAY(7)", "7.0", "serial 7 is a Saturday in the 1900 system (Gnumeric 1)"),
    ("WEEKDAY(-1)", "#NUM!", "a negative serial is #NUM! (Gnumeric 7)"),
    ("WEEKNUM(DATE(2007,1,1),3)", "#NUM!", "an unknown week type is #NUM! (Gnumeric #VALUE!)"),
    ("WEEKNUM(DATE(2007,3,15),11)", "11.0", "type 11 starts weeks on Monday (Gnumeric #VALUE!)"),
    ("WEEKNUM(DATE(2007,3,15),17)", "11.0", "type 17 starts weeks on Sunday (Gnumeric #VALUE!)"),
    ("WEEKNUM(-1)", "#NUM!", "a negative serial is #NUM! (Gnumeric 52)"),
    ("NETWORKDAYS(%(fri)d,%(mon)d)" % D, "-5.0", "a start after the end counts negatively (Gnumeric 5)"),
    ("NETWORKDAYS(DATE(2008,12,31),DATE(2008,1,1),Data!Z1:Z10)", "-252.0",
     "a start after the end counts negatively (Gnumeric 252)"),
    ("NETWORKDAYS(%(mon)d,%(fri)d,Data!D1)" % D, "#VALUE!", "a Boolean holiday is no date (Gnumeric passes over it)"),
    ("WORKDAY(%(mon)d,1,{39084,TRUE})" % D, "#VALUE!", "a Boolean holiday is no date (Gnumeric passes over it)"),
    ("NETWORKDAYS(%(mon)d,%(fri)d,Data!X3)" % D, "#NUM!", "a holiday after 9999-12-31 is #NUM! (Gnumeric #VALUE!)"),
    ("WORKDAY(%(mon)d,1,Data!X2:X3)" % D, "#NUM!", "a holiday after 9999-12-31 is #NUM! (Gnumeric #VALUE!)"),
    ("EDATE(TRUE,1)", "#VALUE!", "a logical value given as a date is refused, where DATE reads TRUE as 1 (by hand)"),
    ("NETWORKDAYS(TRUE,5)", "#VALUE!", "a logical value given as a date is refused, where DATE reads TRUE as 1 (by hand)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {
}


def main():
    math_cases.write_cases(OUT, "Date function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
