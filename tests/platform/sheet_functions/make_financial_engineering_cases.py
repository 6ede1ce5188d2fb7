#!/usr/bin/python3
"""Writes financial_cases.tsv and engineering_cases.tsv, the tables of financial and engineering
worksheet-function cases that test_sheet_functions checks the stand-in spreadsheet against.

The machinery is make_function_cases.py's: a workbook with the fixture cells and one formula per
case goes through Gnumeric's ssconvert and back. Where Gnumeric differs from the common
spreadsheet's documented behaviour, the expected value is given by hand below with the reason.
Published examples of the functions' documentation are among the cases.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_financial_engineering_cases.py [financial|engineering]
"""
import os
import sys

from make_function_cases import HERE, write_table

# The sheet Data: cash flows (A), their dates (B), the documentation's flow examples (C-E).
FINANCIAL_FIXTURE = [
    ("A1", -10000), ("A2", 2750), ("A3", 4250), ("A4", 3250), ("A5", 2750),
    ("B1", 39448), ("B2", 39508), ("B3", 39751), ("B4", 39859), ("B5", 39904),
    ("C1", -70000), ("C2", 12000), ("C3", 15000), ("C4", 18000), ("C5", 21000), ("C6", 26000),
    ("D1", -120000), ("D2", 39000), ("D3", 30000), ("D4", 21000), ("D5", 37000), ("D6", 46000),
    ("E1", -10000), ("E2", 3000), ("E3", 4200), ("E4", 6800), ("E5", "text"), ("E6", True),
    ("F1", 0.09), ("F2", 0.11), ("F3", 0.1),
    ("G1", 39448), ("G2", "x"), ("G3", 39300),
]

FINANCIAL = {
    "financial": [
        # present and future values, payments, periods
        "PV(0.08/12,12*20,500,,0)", "PV(0.1,5,-100)", "PV(0.1,5,-100,1000,1)", "PV(0,5,-100,50)",
        "PV(-0.05,4,100)", "PV(0.05,0,100,1000)", "PV(\"0.1\",5,-100)", "PV(TRUE,2,-100)",
        "FV(0.06/12,10,-200,-500,1)", "FV(0.12/12,12,-1000)", "FV(0.11/12,35,-2000,,1)", "FV(0,10,-100,-1000)",
        "FV(0.1,2.5,-100,0,0)", "FV(-0.1,3,100,100,1)",
        "PMT(0.08/12,10,10000)", "PMT(0.08/12,10,10000,0,1)", "PMT(0.06/12,18*12,0,50000)", "PMT(0,10,1000)",
        "PMT(0.1,0,1000)", "PMT(0.05,10,1000,200,2)",
        "NPER(0.12/12,-100,-1000,10000,1)", "NPER(0.12/12,-100,-1000,10000)", "NPER(0.12/12,-100,-1000)",
        "NPER(0,-100,1000)", "NPER(0,0,1000)", "NPER(0.1,100,1000)", "NPER(0.05,-200,1000,0,1)",
        "IPMT(0.1/12,1,3*12,8000)", "IPMT(0.1,3,3,8000)", "IPMT(0.1,1,3,8000,0,1)", "IPMT(0.1,2,3,8000,0,1)",
        "IPMT(0.1,0,3,8000)", "IPMT(0.1,4,3,8000)", "IPMT(0.05,2.5,10,1000)", "IPMT(0,2,10,1000)",
        "PPMT(0.1/12,1,2*12,2000)", "PPMT(0.08,10,10,200000)", "PPMT(0.08,3,10,200000,1000,1)",
        "PPMT(0.08,11,10,200000)",
        "ISPMT(0.1/12,1,3*12,8000000)", "ISPMT(0.1,1,3,8000000)", "ISPMT(0.1,1,0,100)",
        "CUMIPMT(0.09/12,30*12,125000,13,24,0)", "CUMIPMT(0.09/12,30*12,125000,1,1,0)",
        "CUMIPMT(0.09/12,30*12,125000,1,1,1)", "CUMIPMT(0.09/12,30*12,125000,13.9,24.2,0)",
        "CUMIPMT(0.09/12,30*12,125000,0,1,0)", "CUMIPMT(0.09/12,30*12,125000,5,4,0)",
        "CUMIPMT(0.09/12,30*12,125000,1,1,2)", "CUMIPMT(0,30,125000,1,1,0)", "CUMIPMT(0.1,10,-5,1,1,0)",
        "CUMPRINC(0.09/12,30*12,125000,13,24,0)", "CUMPRINC(0.09/12,30*12,125000,1,1,0)",
        "CUMPRINC(0.09/12,30*12,125000,1,12,1)", "CUMPRINC(0.09/12,30*12,125000,1,361,0)",
        "RATE(4*12,-200,8000)", "RATE(4*12,-200,8000)*12", "RATE(10,-100,1000,0,1)", "RATE(10,-100,1000)",
        "RATE(10,-100,800,-200,0,0.5)", "RATE(10,100,1000)", "RATE(60,-300,15000,0,0,0.01)",
        "RATE(360,-1000,150000)", "RATE(0,-100,1000)", "RATE(12,0,-100,200)",
        # cash flows
        "NPV(0.1,-10000,3000,4200,6800)", "NPV(0.1,Data!E1:E6)", "NPV(0.08,Data!C2:C6)+Data!C1",
        "NPV(0.08,Data!C2:C6,-9000)+Data!C1", "NPV(0.1,\"1000\",TRUE)", "NPV(-1,100)", "NPV(0,1,2,3)",
        "XNPV(0.09,Data!A1:A5,Data!B1:B5)", "XNPV(0.09,Data!A1:A5,Data!B1:B4)", "XNPV(0,Data!A1:A5,Data!B1:B5)",
        "XNPV(0.09,Data!A1:A3,Data!G1:G3)",
        "XIRR(Data!A1:A5,Data!B1:B5)", "XIRR(Data!A1:A5,Data!B1:B5,0.5)", "XIRR(Data!A2:A5,Data!B2:B5)",
        "IRR(Data!C1:C5)", "IRR(Data!C1:C6)", "IRR(Data!C1:C3,-0.1)", "IRR({-100,50,60})", "IRR(Data!E1:E6)",
        "IRR({100,50,60})", "IRR({-1000,100,100,100,100,1200},0.05)",
        "MIRR(Data!D1:D6,0.1,0.12)", "MIRR(Data!D1:D4,0.1,0.12)", "MIRR(Data!D1:D6,0.1,0.14)",
        "MIRR({100,200},0.1,0.1)", "MIRR(Data!E1:E6,0.1,0.12)",
        "FVSCHEDULE(1,{0.09,0.11,0.1})", "FVSCHEDULE(1000,Data!F1:F3)", "FVSCHEDULE(100,0.05)",
        # depreciation
        "SLN(30000,7500,10)", "SLN(30000,7500,0)", "SLN(1000,1200,4)",
        "SYD(30000,7500,10,1)", "SYD(30000,7500,10,10)", "SYD(30000,7500,10,11)", "SYD(30000,7500,10,0)",
        "SYD(30000,7500,10,2.5)",
        "DB(1000000,100000,6,1,7)", "DB(1000000,100000,6,2,7)", "DB(1000000,100000,6,7,7)",
        "DB(1000000,100000,6,6)", "DB(1000000,100000,6,7)", "DB(1000000,100000,6,8,7)",
        "DB(1000000,100000,6,1,13)", "DB(1000000,100000,6,0)", "DB(0,0,5,1)",
        "DDB(2400,300,10*365,1)", "DDB(2400,300,10*12,1,2)", "DDB(2400,300,10,1,2)", "DDB(2400,300,10,2,1.5)",
        "DDB(2400,300,10,10)", "DDB(2400,300,10,11)", "DDB(2400,300,10,2.5)", "DDB(2400,300,10,1,0)",
        "DDB(1000,100,2,1,3)",
        "VDB(2400,300,10*365,0,1)", "VDB(2400,300,10*12,0,1)", "VDB(2400,300,10,0,1)", "VDB(2400,300,10*12,6,18)",
        "VDB(2400,300,10*12,6,18,1.5)", "VDB(2400,300,10,0,0.875,1.5)", "VDB(2400,300,10,0,10)",
        "VDB(2400,300,10,0,10,2,TRUE)", "VDB(2400,300,10,5,10)", "VDB(2400,300,10,5.5,9.25)",
        "VDB(2400,300,10,5.5,9.25,2,TRUE)", "VDB(2400,300,10,3,11)", "VDB(2400,300,10,4,3)",
        "VDB(10000,1000,5,0,5,3)", "VDB(10000,1000,5,2,4,1)",
        # rates and dollar fractions
        "EFFECT(0.0525,4)", "EFFECT(0.1,1)", "EFFECT(0.1,12.9)", "EFFECT(0,4)", "EFFECT(0.1,0.5)",
        "NOMINAL(0.053543,4)", "NOMINAL(0.1,12)", "NOMINAL(-0.1,4)", "NOMINAL(0.1,0)",
        "DOLLARDE(1.02,16)", "DOLLARDE(1.1,32)", "DOLLARDE(-1.02,16)", "DOLLARDE(1.02,16.9)",
        "DOLLARDE(1.02,0)", "DOLLARDE(1.02,-1)", "DOLLARDE(1.5,100)", "DOLLARDE(1.5,10)",
        "DOLLARFR(1.125,16)", "DOLLARFR(1.125,32)", "DOLLARFR(-1.125,16)", "DOLLARFR(1.125,0.5)",
        "DOLLARFR(1.125,-2)", "DOLLARFR(1.5,100)",
    ],
}

FINANCIAL_HAND = [
    ("financial", "IPMT(0.1,1,3,8000,0,1)", "0.0", "paid at the start of the period, the first payment holds no interest"),
    ("financial", "CUMIPMT(0.09/12,30*12,125000,1,1,2)", "#NUM!", "a type other than 0 or 1 is #NUM!"),
    ("financial", "NPV(0.1,\"1000\",TRUE)", "909.917355371901",
     "numbers as text and logical values typed in the argument list are counted"),
    ("financial", "XIRR(Data!A2:A5,Data!B2:B5)", "#NUM!", "flows without a negative and a positive one are #NUM!"),
    ("financial", "IRR(Data!E1:E6)", "0.163405600688989", "text and logical values in a reference are left out"),
    ("financial", "MIRR(Data!E1:E6,0.1,0.12)", "0.151471336646763", "text and logical values in a reference are left out"),
    ("financial", "DB(1000000,100000,6,8,7)", "#NUM!", "a period past the last, partial year is #NUM!"),
    ("financial", "DB(1000000,100000,6,1,13)", "#NUM!", "a first year of more than 12 months is #NUM!"),
    ("financial", "DB(1000000,100000,6,0)", "#NUM!", "periods count from 1; period 0 is #NUM!"),
]

ENGINEERING_FIXTURE = [
]

ENGINEERING = {
}

ENGINEERING_HAND = [
]

TABLES = {
    "financial": (FINANCIAL_FIXTURE, FINANCIAL, FINANCIAL_HAND),
    "engineering": (ENGINEERING_FIXTURE, ENGINEERING, ENGINEERING_HAND),
}


def main():
    names = sys.argv[1:] or list(TABLES)
    for name in names:
        fixture, cases, hand = TABLES[name]
        write_table(os.path.join(HERE, "%s_cases.tsv" % name), fixture, cases, hand,
                    os.path.basename(__file__))


if __name__ == "__main__":
    main()
