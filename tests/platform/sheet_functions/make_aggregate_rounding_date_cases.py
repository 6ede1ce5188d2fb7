#!/usr/bin/python3
"""Writes aggregate_rounding_date_cases.tsv: AGGREGATE, the rounding functions FLOOR.MATH,
CEILING.MATH, FLOOR.PRECISE, CEILING.PRECISE and ISO.CEILING, DATEDIF, XOR, ERF.PRECISE,
ERFC.PRECISE and the workday functions
with a weekend argument, checked by test_sheet_functions against Gnumeric (see
make_function_cases.py). Gnumeric 1.12 knows DATEDIF only: the other functions' cases are
computed by hand from the documented behaviour and examples, as are the rows where Gnumeric
differs from it.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_aggregate_rounding_date_cases.py
"""
import os
import re

from make_function_cases import FIXTURE, write_table

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "aggregate_rounding_date_cases.tsv")

# The shared fixture, and a column holding a nested AGGREGATE (T2) for AGGREGATE's options.
CELLS = FIXTURE + [("T1", 1), ("T2", "=AGGREGATE(9,0,T1)"), ("T3", 5)]

CASES = {
    "date": [
        "DATEDIF(DATE(2001,1,1),DATE(2003,1,1),\"Y\")", "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"D\")",
        "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"YD\")", "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"M\")",
        "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"YM\")", "DATEDIF(DATE(2001,6,1),DATE(2002,8,15),\"MD\")",
        "DATEDIF(DATE(2001,6,20),DATE(2002,8,15),\"MD\")", "DATEDIF(DATE(2001,6,20),DATE(2002,8,15),\"ym\")",
        "DATEDIF(DATE(2020,1,31),DATE(2020,2,29),\"M\")", "DATEDIF(DATE(2019,12,20),DATE(2020,1,10),\"YD\")",
        "DATEDIF(DATE(2020,3,1),DATE(2021,2,28),\"YD\")", "DATEDIF(DATE(2020,2,29),DATE(2021,2,28),\"Y\")",
        "DATEDIF(DATE(2002,1,1),DATE(2001,1,1),\"D\")",
        "DATEDIF(Data!N1,Data!O2,\"D\")",
        # "md" across month ends: the day count borrowed from the month before the end's month,
        # negative when the start's day is past that month's last day (documented behaviour).
        "DATEDIF(DATE(2020,1,31),DATE(2020,3,1),\"md\")", "DATEDIF(DATE(2019,1,31),DATE(2019,3,1),\"md\")",
        "DATEDIF(DATE(2020,1,30),DATE(2020,3,1),\"md\")", "DATEDIF(DATE(2020,3,31),DATE(2020,5,1),\"md\")",
        "DATEDIF(DATE(2019,12,31),DATE(2020,1,30),\"md\")", "DATEDIF(DATE(2020,1,31),DATE(2020,2,1),\"md\")",
    ],
    "logical": [
        "XOR(TRUE,FALSE)", "XOR(TRUE,TRUE)", "XOR(TRUE,TRUE,TRUE)", "XOR(1,0,0)", "XOR(\"a\")",
        "XOR({TRUE,FALSE,TRUE})", "XOR(1/0,TRUE)",
    ],
    "engineering": ["ERF.PRECISE(0.5)", "ERF.PRECISE(-1)", "ERFC.PRECISE(0.5)", "ERFC.PRECISE(-1)"],
}

HAND = [
    ("date", 'DATEDIF(DATE(2001,1,1),DATE(2002,1,1),"W")', "#NUM!", "DATEDIF: an unknown unit is #NUM! (Gnumeric: #VALUE!)"),
    ("math", 'FLOOR.MATH(6.7)', '6.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(24.3,5)', '20.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(-8.1,2)', '-10.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(-5.5,2,-1)', '-4.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(-5.5,2,0)', '-6.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(5.5,-2)', '4.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(5,0)', '0.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(0.3,0.1)', '0.3', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH("abc")', '#VALUE!', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'FLOOR.MATH(-7)', '-7.0', 'FLOOR.MATH: down to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives toward zero'),
    ("math", 'CEILING.MATH(6.3)', '7.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(24.3,5)', '25.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(-8.1,2)', '-8.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(-5.5,2,-1)', '-6.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(-5.5,-2)', '-4.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(5,0)', '0.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(0.1+0.2,0.1)', '0.3', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'CEILING.MATH(-0.5)', '0.0', 'CEILING.MATH: up to a multiple of |significance| (1 when omitted); a non-zero mode rounds negatives away from zero'),
    ("math", 'FLOOR.PRECISE(3.2)', '3.0', 'FLOOR.PRECISE: down on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'FLOOR.PRECISE(-3.2)', '-4.0', 'FLOOR.PRECISE: down on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'FLOOR.PRECISE(3.2,-1)', '3.0', 'FLOOR.PRECISE: down on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'FLOOR.PRECISE(-3.2,-1)', '-4.0', 'FLOOR.PRECISE: down on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'FLOOR.PRECISE(3.2,0)', '0.0', 'FLOOR.PRECISE: down on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'FLOOR.PRECISE(7,2.5)', '5.0', 'FLOOR.PRECISE: down on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(4.3)', '5.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(-4.3)', '-4.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(4.3,2)', '6.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(4.3,-2)', '6.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(-4.3,2)', '-4.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(-4.3,-2)', '-4.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'CEILING.PRECISE(4.3,0)', '0.0', 'CEILING.PRECISE: up on the number line to a multiple of |significance|, whatever the signs'),
    ("math", 'ISO.CEILING(4.3)', '5.0', 'ISO.CEILING: as CEILING.PRECISE'),
    ("math", 'ISO.CEILING(-4.3,2)', '-4.0', 'ISO.CEILING: as CEILING.PRECISE'),
    ("math", 'ISO.CEILING(-4.3,-2)', '-4.0', 'ISO.CEILING: as CEILING.PRECISE'),
    ("math", 'ISO.CEILING(4.3,0)', '0.0', 'ISO.CEILING: as CEILING.PRECISE'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31))', '23.0', 'NETWORKDAYS.INTL: weekend omitted: Saturday and Sunday'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),1,Data!O1:O2)', '21.0', 'NETWORKDAYS.INTL: code 1, two Thursday holidays'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),7)', '22.0', 'NETWORKDAYS.INTL: code 7: Friday and Saturday'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),11)', '27.0', 'NETWORKDAYS.INTL: code 11: Sunday only'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),17)', '27.0', 'NETWORKDAYS.INTL: code 17: Saturday only'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,31),DATE(2020,1,1),2)', '-23.0', 'NETWORKDAYS.INTL: code 2: Sunday and Monday; a start after the end counts negative'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),"0010001",Data!O1:O2)', '20.0', 'NETWORKDAYS.INTL: a mask from Monday: Wednesday and Sunday off'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),"1111111")', '0.0', 'NETWORKDAYS.INTL: every day off: no working day'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),"000001")', '#VALUE!', 'NETWORKDAYS.INTL: a mask not of seven characters is #VALUE!'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),"0000012")', '#VALUE!', 'NETWORKDAYS.INTL: a mask character other than 0 and 1 is #VALUE!'),
    ("date", 'NETWORKDAYS.INTL(DATE(2020,1,1),DATE(2020,1,31),8)', '#NUM!', 'NETWORKDAYS.INTL: an unknown weekend code is #NUM!'),
    ("date", 'WORKDAY.INTL(DATE(2012,1,1),30,0)', '#NUM!', 'WORKDAY.INTL: the documented example: code 0 is #NUM!'),
    ("date", 'WORKDAY.INTL(DATE(2012,1,1),90,11)', '41013.0', 'WORKDAY.INTL: the documented example: Sunday only'),
    ("date", 'WORKDAY.INTL(DATE(2012,1,1),30,17)', '40944.0', 'WORKDAY.INTL: the documented example: Saturday only'),
    ("date", 'WORKDAY.INTL(DATE(2020,1,1),5,1,Data!O1:O2)', '43840.0', 'WORKDAY.INTL: holidays skipped'),
    ("date", 'WORKDAY.INTL(DATE(2020,1,1),-3,"0000011")', '43826.0', 'WORKDAY.INTL: backwards with a mask'),
    ("date", 'WORKDAY.INTL(DATE(2020,1,1),10,"1000000")', '43842.0', 'WORKDAY.INTL: Monday the only day off'),
    ("date", 'WORKDAY.INTL(DATE(2020,1,1),1,"1111111")', '#VALUE!', 'WORKDAY.INTL: every day off is #VALUE!'),
    ("date", 'WORKDAY.INTL(DATE(2020,1,1),0,3)', '43831.0', 'WORKDAY.INTL: zero days: the start'),
    ("math", "AGGREGATE(9,0,Data!Q1:Q4)", "7.0", "AGGREGATE: option 0 leaves out the nested SUBTOTAL in Q3"),
    ("math", "AGGREGATE(9,,Data!Q1:Q4)", "7.0", "AGGREGATE: an omitted option is 0"),
    ("math", "AGGREGATE(9,4,Data!Q1:Q4)", "10.0", "AGGREGATE: option 4 ignores nothing"),
    ("math", "AGGREGATE(9,0,Data!T1:T3)", "6.0", "AGGREGATE: option 0 leaves out the nested AGGREGATE in T2"),
    ("math", "AGGREGATE(9,5,Data!T1:T3)", "7.0", "AGGREGATE: option 5 keeps nested AGGREGATE cells"),
    ("math", "AGGREGATE(9,4,Data!P1:P4)", "#DIV/0!", "AGGREGATE: without options 2, 3, 6, 7 an error is the result"),
    ("math", "AGGREGATE(9,6,Data!P1:P4)", "0.0", "AGGREGATE: option 6 leaves out error values"),
    ("math", "AGGREGATE(3,6,Data!P1:P4)", "2.0", "AGGREGATE: COUNTA of the text and the 0, the error left out"),
    ("math", "AGGREGATE(1,6,Data!M1:M6)", "4.5", "AGGREGATE: 1 is AVERAGE"),
    ("math", "AGGREGATE(2,6,Data!C1:C7)", "5.0", "AGGREGATE: 2 is COUNT"),
    ("math", "AGGREGATE(4,6,Data!M1:M6)", "9.0", "AGGREGATE: 4 is MAX"),
    ("math", "AGGREGATE(5,6,Data!M1:M6)", "1.0", "AGGREGATE: 5 is MIN"),
    ("math", "AGGREGATE(6,6,Data!M1:M3)", "45.0", "AGGREGATE: 6 is PRODUCT"),
    ("math", "AGGREGATE(7,6,Data!K1:K6)", "18.708286933869708", "AGGREGATE: 7 is STDEV.S"),
    ("math", "AGGREGATE(8,6,Data!K1:K6)", "17.07825127659933", "AGGREGATE: 8 is STDEV.P"),
    ("math", "AGGREGATE(9,6,Data!K1:K3,Data!M1:M2)", "66.0", "AGGREGATE: several references"),
    ("math", "AGGREGATE(10,6,Data!K1:K6)", "350.0", "AGGREGATE: 10 is VAR.S"),
    ("math", "AGGREGATE(11,6,Data!K1:K6)", "291.6666666666667", "AGGREGATE: 11 is VAR.P"),
    ("math", "AGGREGATE(12,6,Data!M1:M6)", "4.0", "AGGREGATE: 12 is MEDIAN"),
    ("math", "AGGREGATE(13,6,Data!R1:R4)", "1.0", "AGGREGATE: 13 is MODE.SNGL"),
    ("math", "AGGREGATE(14,6,Data!M1:M6,2)", "7.0", "AGGREGATE: 14 is LARGE"),
    ("math", "AGGREGATE(15,6,Data!M1:M6,2)", "2.0", "AGGREGATE: 15 is SMALL"),
    ("math", "AGGREGATE(16,6,Data!K1:K6,0.3)", "25.0", "AGGREGATE: 16 is PERCENTILE.INC"),
    ("math", "AGGREGATE(17,6,Data!K1:K6,1)", "22.5", "AGGREGATE: 17 is QUARTILE.INC"),
    ("math", "AGGREGATE(18,6,Data!K1:K6,0.3)", "21.0", "AGGREGATE: 18 is PERCENTILE.EXC"),
    ("math", "AGGREGATE(19,6,Data!K1:K6,1)", "17.5", "AGGREGATE: 19 is QUARTILE.EXC"),
    ("math", "AGGREGATE(14,6,Data!K1:K6,Data!M2)", "60.0", "AGGREGATE: k from a cell"),
    ("math", "AGGREGATE(14,6,Data!K1:K6/(Data!M1:M6>4),1)", "50.0",
     "AGGREGATE: the array form leaves out the errors of a division by a condition"),
    ("math", "AGGREGATE(15,6,Data!K1:K6/(Data!M1:M6>4),2)", "30.0", "AGGREGATE: the array form with SMALL"),
    ("math", "AGGREGATE(14,4,Data!K1:K6/(Data!M1:M6>4),1)", "#DIV/0!", "AGGREGATE: option 4 keeps the array's errors"),
    ("math", "AGGREGATE(14,6,Data!M1:M6,7)", "#NUM!", "AGGREGATE: LARGE's own error for k past the count"),
    ("math", "AGGREGATE(14,6,Data!M1:M6)", "#VALUE!", "AGGREGATE: functions 14-19 need k"),
    ("math", "AGGREGATE(9,6,{1,2,3})", "#VALUE!", "AGGREGATE: functions 1-13 take references only"),
    ("math", "AGGREGATE(20,6,Data!M1:M6)", "#VALUE!", "AGGREGATE: a function number outside 1-19 is #VALUE!"),
    ("math", "AGGREGATE(9,8,Data!M1:M6)", "#VALUE!", "AGGREGATE: an option outside 0-7 is #VALUE!"),
    ("math", "AGGREGATE(0,6,Data!M1:M6)", "#VALUE!", "AGGREGATE: a function number outside 1-19 is #VALUE!"),
]

# Functions that files store with the "_xlfn." prefix.
PREFIXED = re.compile(r"\b(?<![._])(AGGREGATE|XOR|ERF\.PRECISE|ERFC\.PRECISE)\(")
# Gnumeric reads DATEDIF's units in lower case only; the spreadsheet takes either.
DATEDIF_UNIT = re.compile(r'(DATEDIF\(.*,)"([A-Za-z]+)"\)')


def file_text(formula):
    formula = DATEDIF_UNIT.sub(lambda m: '%s"%s")' % (m.group(1), m.group(2).lower()), formula)
    return PREFIXED.sub(lambda m: "_xlfn." + m.group(1) + "(", formula)


def main():
    write_table(OUT, CELLS, CASES, HAND, "make_aggregate_rounding_date_cases.py", file_text=file_text)


if __name__ == "__main__":
    main()
