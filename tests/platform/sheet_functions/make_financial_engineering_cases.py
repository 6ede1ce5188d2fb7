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

import re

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
    "securities": [
        # coupon dates and days, every basis
        "COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,1)", "COUPDAYS(DATE(2011,1,25),DATE(2011,11,15),2,1)",
        "COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,1)", "COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)",
        "COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,1)", "COUPPCD(DATE(2011,1,25),DATE(2011,11,15),2,1)",
    ] + ["%s(DATE(%s),DATE(%s),%d,%d)" % (f, s, m, q, b)
         for f in ("COUPDAYBS", "COUPDAYS", "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD")
         for s, m, q, b in (("2011,1,25", "2011,11,15", 4, 0), ("2011,1,31", "2021,8,31", 2, 0),
                            ("2012,2,29", "2020,8,31", 2, 4), ("2011,3,1", "2015,2,28", 1, 2),
                            ("2011,12,30", "2016,6,30", 4, 3), ("2012,5,31", "2014,11,30", 2, 1),
                            ("2011,11,15", "2021,11,15", 2, 0))] + [
        "COUPNUM(DATE(2011,11,15),DATE(2011,11,15),2)", "COUPNUM(DATE(2011,1,1),DATE(2012,1,1),3)",
        "COUPNUM(DATE(2011,1,1),DATE(2012,1,1),2,5)", "COUPDAYS(DATE(2011,1,1),DATE(2012,1,1),2.9)",
        "COUPPCD(-1,DATE(2012,1,1),2)",
        # bonds
        "PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0)",
        "PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,1)",
        "PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,4,3)",
        "PRICE(DATE(2008,2,15),DATE(2008,11,15),0.0575,0.065,100,1,0)",
        "PRICE(DATE(2008,2,15),DATE(2008,5,15),0.05,0.04,105,2,2)",
        "PRICE(DATE(2008,2,15),DATE(2017,11,15),0,0,100,2,0)", "PRICE(DATE(2008,2,15),DATE(2017,11,15),-0.01,0.065,100,2)",
        "PRICE(DATE(2008,2,15),DATE(2017,11,15),0.05,0.06,0,2)",
        "YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0)",
        "YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,1)",
        "YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,120,100,4,4)",
        "YIELD(DATE(2008,2,15),DATE(2008,11,15),0.0575,99,100,2,0)",
        "YIELD(DATE(2008,2,15),DATE(2008,5,15),0.0575,99,100,4,3)", "YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,0,100,2)",
        "DURATION(DATE(2018,7,1),DATE(2048,1,1),0.08,0.09,2,1)", "DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)",
        "DURATION(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,4,0)", "DURATION(DATE(2008,2,15),DATE(2008,11,15),0,0.05,1,3)",
        "DURATION(DATE(2008,2,15),DATE(2017,11,15),-0.01,0.065,2)",
        "MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)", "MDURATION(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,4,0)",
        # discounted and at-maturity securities
        "DISC(DATE(2018,7,1),DATE(2048,1,1),97.975,100,1)", "DISC(DATE(2008,2,15),DATE(2008,5,15),99,100)",
        "DISC(DATE(2008,2,15),DATE(2008,5,15),99,100,5)", "DISC(DATE(2008,5,15),DATE(2008,2,15),99,100)",
        "DISC(DATE(2008,2,15),DATE(2008,5,15),0,100)",
        "INTRATE(DATE(2008,2,15),DATE(2008,5,15),1000000,1014420,2)", "INTRATE(DATE(2008,2,15),DATE(2009,5,15),1000,1100,1)",
        "INTRATE(DATE(2008,2,15),DATE(2008,5,15),-1,1014420,2)",
        "RECEIVED(DATE(2008,2,15),DATE(2008,5,15),1000000,0.0575,2)", "RECEIVED(DATE(2008,2,15),DATE(2009,5,15),1000,0.05,4)",
        "RECEIVED(DATE(2008,2,15),DATE(2018,5,15),1000,0.5,0)",
        "PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,2)", "PRICEDISC(DATE(2008,2,16),DATE(2010,3,1),0.0525,100,1)",
        "PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0,100,2)",
        "YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2)", "YIELDDISC(DATE(2008,2,16),DATE(2009,3,1),95,100,0)",
        "PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,0)",
        "PRICEMAT(DATE(2008,2,15),DATE(2009,4,13),DATE(2007,11,11),0.05,0.061,1)",
        "PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),-0.061,0.061,0)",
        "YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,100.0123,0)",
        "YIELDMAT(DATE(2008,3,15),DATE(2009,11,3),DATE(2007,11,8),0.05,98,3)",
        "YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,0,0)",
        # Treasury bills
        "TBILLEQ(DATE(2008,3,31),DATE(2008,6,1),0.0914)", "TBILLEQ(DATE(2008,3,31),DATE(2008,12,1),0.0914)",
        "TBILLEQ(DATE(2008,3,31),DATE(2009,3,31),0.0914)", "TBILLEQ(DATE(2008,3,31),DATE(2009,4,1),0.0914)",
        "TBILLEQ(DATE(2008,3,31),DATE(2008,6,1),0)",
        "TBILLPRICE(DATE(2008,3,31),DATE(2008,6,1),0.09)", "TBILLPRICE(DATE(2008,3,31),DATE(2009,2,1),0.05)",
        "TBILLPRICE(DATE(2008,6,1),DATE(2008,3,31),0.09)", "TBILLPRICE(\"2008-03-31\",\"2008-06-01\",0.09)",
        "TBILLYIELD(DATE(2008,3,31),DATE(2008,6,1),98.45)", "TBILLYIELD(DATE(2008,3,31),DATE(2008,12,1),96)",
        "TBILLYIELD(DATE(2008,3,31),DATE(2008,6,1),0)",
        # accrued interest
        "ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0)",
        "ACCRINT(DATE(2008,3,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0,FALSE)",
        "ACCRINT(DATE(2008,4,5),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0,TRUE)",
        "ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2009,5,1),0.1,1000,2,1)",
        "ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2009,5,1),0.1,1000,4,3)",
        "ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,1,2)",
        "ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0,1000,2)",
        "ACCRINT(DATE(2008,5,1),DATE(2008,8,31),DATE(2008,3,1),0.1,1000,2)",
        "ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,3)", "ACCRINTM(DATE(2008,4,1),DATE(2009,6,15),0.1,,1)",
        "ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1)", "ACCRINTM(DATE(2008,6,15),DATE(2008,4,1),0.1)",
        "ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,7)",
        # odd last period
        "ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)",
        "ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,1)",
        "ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2008,3,15),0.0375,0.0405,100,2,0)",
        "ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,2,0)",
        "ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,2,1)",
        "ODDLYIELD(DATE(2008,4,20),DATE(2008,6,15),DATE(2007,12,24),0.0375,99.875,100,1,4)",
        # odd first period, short and long
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)",
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,0)",
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,4,3)",
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,6,15),DATE(2009,3,1),0.0785,0.0625,100,2,0)",
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,3,15),DATE(2009,9,1),0.0785,0.0625,100,2,1)",
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2008,11,1),0.0785,0.0625,100,2,1)",
        "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),-0.0785,0.0625,100,2,1)",
        "ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0575,84.5,100,2,0)",
        "ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0575,84.5,100,2,1)",
        "ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,3,15),DATE(2009,9,1),0.0575,110,100,4,4)",
        "ODDFYIELD(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0575,0,100,2,0)",
        # French depreciation
    ] + ["AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,%d,0.15,1)" % p for p in range(0, 8)] + [
        "AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,%d,0.15,1)" % p for p in range(0, 9)] + [
        "AMORDEGRC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.4,0)",
        "AMORDEGRC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.25,3)",
        "AMORDEGRC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.1,4)",
        "AMORDEGRC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.18,2)",
        "AMORLINC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.1,0)",
        "AMORLINC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.1,2)",
        "AMORLINC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,1.9,0.1,3)",
        "AMORLINC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0,3)",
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
    ("securities", "COUPNUM(DATE(2011,1,1),DATE(2012,1,1),2,5)", "#NUM!", "a basis outside 0-4 is #NUM!"),
    ("securities", "COUPPCD(-1,DATE(2012,1,1),2)", "#VALUE!", "a settlement that is no valid date is #VALUE!"),
    ("securities", "TBILLPRICE(-1,DATE(2008,6,1),0.09)", "#VALUE!", "a settlement that is no valid date is #VALUE!"),
    ("securities", "PRICE(DATE(2008,2,15),DATE(2017,11,15),0,0,100,2,0)", "100.0",
     "only a negative rate or yield is #NUM!; at 0 and 0 the price is the redemption"),
    ("securities", "YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,0,100,2)", "#NUM!", "a price of 0 or less is #NUM!"),
    ("securities", "DURATION(DATE(2008,2,15),DATE(2008,11,15),0,0.05,1,3)", "0.7506849315068493",
     "a single flow 274 days ahead lasts 274/365 years"),
    ("securities", "DURATION(DATE(2008,2,15),DATE(2017,11,15),-0.01,0.065,2)", "#NUM!", "a negative coupon is #NUM!"),
    ("securities", "DISC(DATE(2008,2,15),DATE(2008,5,15),99,100)", "0.04", "30/360: 90 days from 15 February to 15 May"),
    ("securities", "DISC(DATE(2008,2,15),DATE(2008,5,15),0,100)", "#NUM!", "a price of 0 or less is #NUM!"),
    ("securities", "INTRATE(DATE(2008,2,15),DATE(2008,5,15),-1,1014420,2)", "#NUM!", "an investment of 0 or less is #NUM!"),
    ("securities", "PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0,100,2)", "#NUM!", "a discount of 0 or less is #NUM!"),
    ("securities", "PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),0.061,0.061,0)", "99.98449887555694",
     "the documented example, 99.98449888"),
    ("securities", "PRICEMAT(DATE(2008,2,15),DATE(2008,4,13),DATE(2007,11,11),-0.061,0.061,0)", "#NUM!",
     "a negative rate is #NUM!"),
    ("securities", "YIELDMAT(DATE(2008,3,15),DATE(2008,11,3),DATE(2007,11,8),0.0625,0,0)", "#NUM!",
     "a price of 0 or less is #NUM!"),
    ("securities", "TBILLEQ(DATE(2008,3,31),DATE(2008,6,1),0)", "#NUM!", "a discount of 0 or less is #NUM!"),
    ("securities", "ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2009,5,1),0.1,1000,2,1)", "116.57608695652173",
     "the documented sum over quasi-coupon periods of accrued over normal days, not days over 365"),
    ("financial", "IRR({-1000,3600,-4310,1716})", "0.1", "three rates (0.1, 0.2, 0.3): Newton's method stays at the default guess's"),
    ("financial", "IRR({-1000,3600,-4310,1716},0.19)", "0.2", "three rates (0.1, 0.2, 0.3): Newton's method from 0.19 reaches 0.2"),
    ("financial", "IRR({-100,50})", "-0.5", "Newton's method leaves the rates above -1; -100 + 50 / (1 + r) = 0"),
    ("financial", "PMT(0.01,100000,1000)", "-10.0", "(1 + r)^n overflows, the payment does not: it tends to -r pv"),
    ("financial", "CUMIPMT(0.01,3E9,1000,1,3E9,0)", "-29999999000.0", "three billion payments of 10 repay 1000: the interest is the rest"),
    ("financial", "ISPMT(0.1,1,0,100)", "#DIV/0!",
     "no periods: the interest divides by zero (Gnumeric #NUM!)"),
    ("financial", "SLN(30000,7500,0)", "#DIV/0!",
     "a life of 0 divides by zero (Gnumeric #NUM!)"),
    ("securities", "AMORDEGRC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.18,2)", "#NUM!",
     "basis 2 is not among the bases of the French schedules (Gnumeric 1601)"),
    ("securities", "AMORLINC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.1,2)", "#NUM!",
     "basis 2 is not among the bases of the French schedules (Gnumeric 1000)"),
    ("financial", "RATE(10,-100,1000)", "0.0", "ten payments of 100 repay 1000 exactly at rate 0 (Gnumeric 5.2E-21)"),
    ("financial", "RATE(10,-100,1000,0,1)", "0.0", "ten payments of 100 repay 1000 exactly at rate 0 (Gnumeric 8.2E-22)"),
]

# The sheet Data: complex numbers as text and as a number, a logical value, a blank (A5).
ENGINEERING_FIXTURE = [
    ("A1", "3+4i"), ("A2", "1-2i"), ("A3", 2), ("A4", "5j"), ("A6", True), ("A7", "i"),
    ("B1", "1010"), ("B2", 1010), ("B3", "FFFFFFFFFF"), ("B4", "abc"),
]

ENGINEERING = {
    "engineering": [
        # number bases
        "BIN2DEC(1100100)", "BIN2DEC(\"1111111111\")", "BIN2DEC(\"1000000000\")", "BIN2DEC(\"0111111111\")",
        "BIN2DEC(\"11111111111\")", "BIN2DEC(\"102\")", "BIN2DEC(Data!B1)", "BIN2DEC(Data!B2)", "BIN2DEC(\"\")",
        "BIN2DEC(TRUE)", "BIN2DEC(-1)",
        "BIN2HEX(11111011,4)", "BIN2HEX(1110)", "BIN2HEX(1111111111)", "BIN2HEX(1110,1)", "BIN2HEX(1110,10)",
        "BIN2HEX(1110,11)", "BIN2HEX(1110,0)", "BIN2HEX(1110,-1)", "BIN2HEX(1110,3.9)", "BIN2HEX(1110,\"x\")",
        "BIN2OCT(1001,3)", "BIN2OCT(1100100)", "BIN2OCT(1111111111)",
        "DEC2BIN(9,4)", "DEC2BIN(-100)", "DEC2BIN(511)", "DEC2BIN(512)", "DEC2BIN(-512)", "DEC2BIN(-513)",
        "DEC2BIN(9.9)", "DEC2BIN(-0.5)", "DEC2BIN(9,3)", "DEC2BIN(-1,2)", "DEC2BIN(\"9\")", "DEC2BIN(\"x\")",
        "DEC2BIN(TRUE)", "DEC2BIN(0)",
        "DEC2HEX(100,4)", "DEC2HEX(-54)", "DEC2HEX(28)", "DEC2HEX(64,1)", "DEC2HEX(549755813887)",
        "DEC2HEX(549755813888)", "DEC2HEX(-549755813888)", "DEC2HEX(-549755813889)",
        "DEC2OCT(58,3)", "DEC2OCT(-100)", "DEC2OCT(536870911)", "DEC2OCT(536870912)", "DEC2OCT(-536870912)",
        "HEX2BIN(\"F\",8)", "HEX2BIN(\"B7\")", "HEX2BIN(\"FFFFFFFFFF\")", "HEX2BIN(\"FFFFFFFE00\")",
        "HEX2BIN(\"FFFFFFFDFF\")", "HEX2BIN(\"200\")", "HEX2BIN(\"1FF\")", "HEX2BIN(\"g\")",
        "HEX2DEC(\"A5\")", "HEX2DEC(\"FFFFFFFF5B\")", "HEX2DEC(\"3DA408B9\")", "HEX2DEC(\"a5\")",
        "HEX2DEC(Data!B3)", "HEX2DEC(Data!B4)", "HEX2DEC(\"8000000000\")", "HEX2DEC(\"7FFFFFFFFF\")",
        "HEX2DEC(100)", "HEX2DEC(\"12345678901\")",
        "HEX2OCT(\"F\",3)", "HEX2OCT(\"3B4E\")", "HEX2OCT(\"FFFFFFFF00\")", "HEX2OCT(\"FFE0000000\")",
        "HEX2OCT(\"FFDFFFFFFF\")",
        "OCT2BIN(3,3)", "OCT2BIN(7777777000)", "OCT2BIN(\"1000\")", "OCT2BIN(777)", "OCT2BIN(8)",
        "OCT2DEC(54)", "OCT2DEC(7777777533)", "OCT2DEC(\"4000000000\")",
        "OCT2HEX(100,4)", "OCT2HEX(7777777533)", "OCT2HEX(3777777777)",
        # comparisons
        "DELTA(5,4)", "DELTA(5,5)", "DELTA(0.5,0)", "DELTA(0)", "DELTA(\"5\",5)", "DELTA(\"x\",5)", "DELTA(TRUE,1)",
        "GESTEP(5,4)", "GESTEP(5,5)", "GESTEP(-4,-5)", "GESTEP(-1)", "GESTEP(0)", "GESTEP(\"x\")",
        # error function and Bessel functions
        "ERF(0.745)", "ERF(1)", "ERF(0,1)", "ERF(1,0)", "ERF(-1)", "ERF(0.5,2)", "ERF(10)", "ERF(\"x\")",
        "ERFC(1)", "ERFC(0)", "ERFC(-1)", "ERFC(5)", "ERFC(30)",
        "BESSELI(1.5,1)", "BESSELI(0,0)", "BESSELI(-1.5,1)", "BESSELI(2,2.9)", "BESSELI(1,-1)", "BESSELI(10,3)",
        "BESSELJ(1.9,2)", "BESSELJ(0,0)", "BESSELJ(0,1)", "BESSELJ(-2,1)", "BESSELJ(10,5)", "BESSELJ(1,-1)",
        "BESSELJ(50,2)", "BESSELJ(0.001,3)",
        "BESSELK(1.5,1)", "BESSELK(0.5,0)", "BESSELK(2,3)", "BESSELK(0,1)", "BESSELK(-1,1)", "BESSELK(5,2.5)",
        "BESSELY(2.5,1)", "BESSELY(1,0)", "BESSELY(10,3)", "BESSELY(0,1)", "BESSELY(-1,0)", "BESSELY(0.1,4)",
        # units
        "CONVERT(1,\"lbm\",\"kg\")", "CONVERT(68,\"F\",\"C\")", "CONVERT(2.5,\"ft\",\"sec\")",
        "CONVERT(CONVERT(100,\"ft\",\"m\"),\"ft\",\"m\")", "CONVERT(1,\"mi\",\"km\")",
        "CONVERT(100,\"C\",\"K\")", "CONVERT(0,\"K\",\"F\")", "CONVERT(100,\"Rank\",\"C\")",
        "CONVERT(80,\"Reau\",\"C\")", "CONVERT(1,\"gal\",\"l\")", "CONVERT(1,\"m3\",\"l\")",
        "CONVERT(1,\"km2\",\"m2\")", "CONVERT(1,\"ha\",\"m^2\")", "CONVERT(1,\"atm\",\"Pa\")",
        "CONVERT(1,\"mmHg\",\"Pa\")", "CONVERT(1,\"psi\",\"Pa\")", "CONVERT(1,\"lbf\",\"N\")",
        "CONVERT(1,\"dyn\",\"N\")", "CONVERT(1,\"BTU\",\"J\")", "CONVERT(1,\"cal\",\"J\")",
        "CONVERT(1,\"eV\",\"J\")", "CONVERT(1,\"HPh\",\"J\")", "CONVERT(1,\"Wh\",\"J\")",
        "CONVERT(1,\"flb\",\"J\")", "CONVERT(1,\"HP\",\"W\")", "CONVERT(1,\"PS\",\"W\")",
        "CONVERT(1,\"T\",\"ga\")", "CONVERT(1,\"yr\",\"day\")", "CONVERT(90,\"mn\",\"hr\")",
        "CONVERT(1,\"in\",\"cm\")", "CONVERT(1,\"yd\",\"ft\")", "CONVERT(1,\"Nmi\",\"m\")",
        "CONVERT(1,\"ang\",\"nm\")", "CONVERT(1,\"ly\",\"m\")", "CONVERT(1,\"pica\",\"in\")",
        "CONVERT(1,\"Pica\",\"pt\")", "CONVERT(1,\"ozm\",\"g\")", "CONVERT(1,\"stone\",\"lbm\")",
        "CONVERT(1,\"ton\",\"kg\")", "CONVERT(1,\"uk_ton\",\"kg\")", "CONVERT(1,\"grain\",\"mg\")",
        "CONVERT(1,\"cwt\",\"lbm\")", "CONVERT(1,\"sg\",\"kg\")", "CONVERT(1,\"tsp\",\"ml\")",
        "CONVERT(1,\"tbs\",\"tsp\")", "CONVERT(1,\"cup\",\"oz\")", "CONVERT(1,\"pt\",\"l\")",
        "CONVERT(1,\"uk_pt\",\"l\")", "CONVERT(1,\"qt\",\"l\")", "CONVERT(1,\"uk_gal\",\"l\")",
        "CONVERT(1,\"ft3\",\"l\")", "CONVERT(1,\"in3\",\"ml\")", "CONVERT(1,\"barrel\",\"l\")",
        "CONVERT(1,\"bushel\",\"l\")", "CONVERT(1,\"ft2\",\"m2\")", "CONVERT(1,\"us_acre\",\"m2\")",
        "CONVERT(1,\"uk_acre\",\"m2\")", "CONVERT(1,\"mi2\",\"km2\")", "CONVERT(1,\"ar\",\"m2\")",
        "CONVERT(1,\"byte\",\"bit\")", "CONVERT(1,\"kibyte\",\"byte\")", "CONVERT(1,\"Mibit\",\"kbit\")",
        "CONVERT(1,\"kn\",\"m/s\")", "CONVERT(1,\"mph\",\"m/s\")", "CONVERT(1,\"admkn\",\"kn\")",
        "CONVERT(1,\"m/hr\",\"m/s\")", "CONVERT(1,\"km/hr\",\"m/s\")", "CONVERT(1,\"MJ\",\"kWh\")",
        "CONVERT(1,\"GW\",\"MW\")", "CONVERT(1,\"mg\",\"ug\")", "CONVERT(1,\"dam\",\"m\")",
        "CONVERT(1,\"cm\",\"m\")", "CONVERT(1,\"km\",\"mi\")", "CONVERT(1,\"kft\",\"m\")",
        "CONVERT(1,\"LBM\",\"kg\")", "CONVERT(1,\"m\",\"kg\")", "CONVERT(1,\"x\",\"m\")",
        "CONVERT(\"x\",\"m\",\"m\")", "CONVERT(1,\"kibit\",\"bit\")", "CONVERT(1,\"kim\",\"m\")",
        "CONVERT(1,\"uk_qt\",\"l\")", "CONVERT(1,\"MTON\",\"m3\")", "CONVERT(1,\"GRT\",\"m3\")",
        "CONVERT(1,\"Torr\",\"Pa\")", "CONVERT(1,\"survey_mi\",\"m\")", "CONVERT(1,\"ell\",\"m\")",
        "CONVERT(1,\"Morgen\",\"m2\")", "CONVERT(1,\"pond\",\"N\")", "CONVERT(1,\"e\",\"J\")",
        "CONVERT(1,\"c\",\"J\")", "CONVERT(1,\"mK\",\"K\")", "CONVERT(1,\"kC\",\"C\")",
        # complex numbers
        "COMPLEX(3,4)", "COMPLEX(3,4,\"j\")", "COMPLEX(0,1)", "COMPLEX(0,-1)", "COMPLEX(1,0)", "COMPLEX(0,0)",
        "COMPLEX(1.5,-2.25)", "COMPLEX(3,4,\"k\")", "COMPLEX(3,4,\"I\")", "COMPLEX(1E-20,1E20)",
        "COMPLEX(1/3,2/3)", "COMPLEX(\"x\",1)", "COMPLEX(-1,1)",
        "IMABS(\"5+12i\")", "IMABS(Data!A1)", "IMABS(Data!A3)", "IMABS(\"x\")", "IMABS(Data!A5)",
        "IMAGINARY(\"3+4i\")", "IMAGINARY(\"0-j\")", "IMAGINARY(4)", "IMAGINARY(\"i\")", "IMAGINARY(\"-i\")",
        "IMAGINARY(\"+i\")", "IMAGINARY(\"4i\")", "IMAGINARY(\"1e2+1e-2i\")", "IMAGINARY(\"3+4\")",
        "IMAGINARY(\"3+4k\")", "IMAGINARY(\"i4\")", "IMAGINARY(\"1.5-i\")",
        "IMREAL(\"6-9i\")", "IMREAL(\"-2.5\")", "IMREAL(\"-i\")", "IMREAL(\".5+i\")",
        "IMARGUMENT(\"3+4i\")", "IMARGUMENT(\"-1\")", "IMARGUMENT(\"-i\")", "IMARGUMENT(0)",
        "IMCONJUGATE(\"3+4i\")", "IMCONJUGATE(\"3-4j\")", "IMCONJUGATE(5)",
        "IMCOS(\"1+i\")", "IMCOS(0)", "IMSIN(\"3+4i\")", "IMSIN(\"i\")",
        "IMDIV(\"-238+240i\",\"10+24i\")", "IMDIV(\"1\",\"i\")", "IMDIV(\"1+i\",0)", "IMDIV(\"1+i\",\"1+j\")",
        "IMDIV(\"3+4j\",\"1-2j\")",
        "IMEXP(\"1+i\")", "IMEXP(0)", "IMEXP(\"2j\")",
        "IMLN(\"3+4i\")", "IMLN(0)", "IMLN(\"-1\")", "IMLOG10(\"3+4i\")", "IMLOG10(100)", "IMLOG2(\"3+4i\")",
        "IMLOG2(8)", "IMLOG2(0)",
        "IMPOWER(\"2+3i\",3)", "IMPOWER(\"i\",2)", "IMPOWER(\"1+i\",0.5)", "IMPOWER(0,2)", "IMPOWER(0,0)",
        "IMPOWER(\"3+4i\",-1)", "IMPOWER(4,0.5)",
        "IMPRODUCT(\"3+4i\",\"5-3i\")", "IMPRODUCT(\"1+2i\",30)", "IMPRODUCT(Data!A1:A3)", "IMPRODUCT(Data!A1:A5)",
        "IMPRODUCT(\"i\",\"j\")",
        "IMSQRT(\"1+i\")", "IMSQRT(-4)", "IMSQRT(4)", "IMSQRT(\"-i\")", "IMSQRT(0)",
        "IMSUB(\"13+4i\",\"5+3i\")", "IMSUB(\"1+i\",\"1+i\")", "IMSUB(\"3j\",2)",
        "IMSUM(\"3+4i\",\"5-3i\")", "IMSUM(Data!A1:A3)", "IMSUM(Data!A1:A4)", "IMSUM({\"1+i\",\"2\"},3)",
        "IMSUM(Data!A2,Data!A7)",
    ],
}

ENGINEERING_HAND = [
    ("engineering", "HEX2BIN(\"FFFFFFFFFF\")", '"1111111111"', "a negative number down to FFFFFFFE00 is ten binary digits"),
    ("engineering", "HEX2BIN(\"FFFFFFFE00\")", '"1000000000"', "a negative number down to FFFFFFFE00 is ten binary digits"),
    ("engineering", "HEX2BIN(\"200\")", "#NUM!", "a positive number above 1FF has no ten binary digits"),
    ("engineering", "HEX2OCT(\"FFFFFFFF00\")", '"7777777400"', "the documented example"),
    ("engineering", "HEX2OCT(\"FFE0000000\")", '"4000000000"', "a negative number down to FFE0000000 is ten octal digits"),
    ("engineering", "OCT2BIN(\"1000\")", "#NUM!", "a positive number above 777 has no ten binary digits"),
    ("engineering", "BESSELI(2,2.9)", "0.688948447698738", "the order is cut to a whole number"),
    ("engineering", "BESSELK(5,2.5)", "0.00530894371222346", "the order is cut to a whole number"),
    ("engineering", "BESSELI(1,-1)", "#NUM!", "a negative order is #NUM!"),
    ("engineering", "BESSELJ(1,-1)", "#NUM!", "a negative order is #NUM!"),
    ("engineering", "BESSELY(-1,0)", "#NUM!", "Y is not defined for x <= 0"),
    ("engineering", "CONVERT(2.5,\"ft\",\"sec\")", "#N/A", "units of different quantities are #N/A"),
    ("engineering", "CONVERT(1,\"m\",\"kg\")", "#N/A", "units of different quantities are #N/A"),
    ("engineering", "CONVERT(1,\"Pica\",\"pt\")", "#N/A", "pt is the US pint, a volume: units of different quantities are #N/A"),
    ("engineering", "CONVERT(1,\"kft\",\"m\")", "#N/A", "prefixes go with metric units only"),
    ("engineering", "CONVERT(1,\"km2\",\"m2\")", "1000000.0", "the prefix of a square unit is squared with it"),
    ("engineering", "CONVERT(1,\"mi2\",\"km2\")", "2.589988110336", "the prefix of a square unit is squared with it"),
    ("engineering", "CONVERT(1,\"dam\",\"m\")", "10.0", "da is the prefix deka"),
    ("engineering", "CONVERT(1,\"mK\",\"K\")", "0.001", "the kelvin takes prefixes"),
    ("engineering", "CONVERT(1,\"Mibit\",\"kbit\")", "1048.576", "bit and byte take the binary prefixes"),
    ("engineering", "CONVERT(1,\"Torr\",\"Pa\")", "133.32236842105263", "the torr is 1/760 atm"),
    ("engineering", "CONVERT(1,\"atm\",\"Pa\")", "101325.0", "exact factor by definition; Gnumeric keeps an older rounded one"),
    ("engineering", "CONVERT(1,\"mmHg\",\"Pa\")", "133.322", "the conventional millimetre of mercury, 133.322 Pa; Gnumeric keeps an older factor"),
    ("engineering", "CONVERT(1,\"psi\",\"Pa\")", "6894.757293168361", "exact factor (lbf per square inch); Gnumeric keeps an older one"),
    ("engineering", "CONVERT(1,\"lbf\",\"N\")", "4.4482216152605", "exact factor (pound times standard gravity); Gnumeric keeps an older one"),
    ("engineering", "CONVERT(1,\"BTU\",\"J\")", "1055.05585262", "the international table BTU; Gnumeric keeps an older factor"),
    ("engineering", "CONVERT(1,\"cal\",\"J\")", "4.1868", "the international table calorie, 4.1868 J exactly"),
    ("engineering", "CONVERT(1,\"c\",\"J\")", "4.184", "the thermodynamic calorie, 4.184 J exactly"),
    ("engineering", "CONVERT(1,\"HPh\",\"J\")", "2684519.5376961706", "one horsepower for an hour, from the exact horsepower"),
    ("engineering", "CONVERT(1,\"HP\",\"W\")", "745.6998715822702", "the mechanical horsepower, 550 ft lbf/s exactly"),
    ("engineering", "CONVERT(1,\"flb\",\"J\")", "1.3558179483314003", "the foot-pound (Gnumeric gives the foot-poundal)"),
    ("engineering", "CONVERT(1,\"sg\",\"kg\")", "14.593902937206364", "the slug from the exact pound and standard gravity"),
    ("engineering", "CONVERT(1,\"bushel\",\"l\")", "35.23907016688", "the US bushel, 2150.42 cubic inches exactly"),
    ("engineering", "CONVERT(1,\"uk_qt\",\"l\")", "1.1365225", "the imperial quart is a quarter of 4.54609 l (Gnumeric doubles it)"),
    ("engineering", "CONVERT(1,\"pond\",\"N\")", "0.00980665", "the pond is a gram-force"),
    ("engineering", "IMPOWER(\"2+3i\",3)", '"-46+9.00000000000001i"', "the documented example (powers are taken in polar form)"),
    ("engineering", "IMPOWER(\"i\",2)", '"-1+1.22464679914735E-16i"', "powers are taken in polar form, as the documented example shows"),
    ("engineering", "IMARGUMENT(0)", "#DIV/0!", "the argument of 0 is undefined"),
    ("engineering", "IMSUB(\"3j\",2)", '"-2+3j"', "the result keeps the j of its arguments"),
    ("engineering", "IMDIV(\"1+i\",\"1+j\")", "#VALUE!", "arguments mixing i and j are #VALUE!"),
    ("engineering", "IMPRODUCT(\"i\",\"j\")", "#VALUE!", "arguments mixing i and j are #VALUE!"),
    ("engineering", "IMPRODUCT(Data!A1:A5)", "#VALUE!", "arguments mixing i and j are #VALUE!"),
    ("engineering", "IMSUM(Data!A1:A4)", "#VALUE!", "arguments mixing i and j are #VALUE!"),
    ("engineering", "DELTA(TRUE,1)", "#VALUE!", "a logical value is #VALUE! in the functions that take numbers only"),
    ("engineering", "GESTEP(TRUE)", "#VALUE!", "a logical value is #VALUE! in the functions that take numbers only"),
    ("engineering", "CONVERT(TRUE,\"m\",\"m\")", "#VALUE!", "a logical value is #VALUE! in the functions that take numbers only"),
]

# Functions whose result is a complex number as text: Gnumeric's text has up to 20 digits and a
# real result comes back as a number, so the table gets the text with 15 significant digits.
COMPLEX_RESULTS = ("COMPLEX(", "IMCONJUGATE(", "IMCOS(", "IMSIN(", "IMDIV(", "IMEXP(", "IMLN(", "IMLOG10(",
                   "IMLOG2(", "IMPOWER(", "IMPRODUCT(", "IMSQRT(", "IMSUB(", "IMSUM(")
IMAGINARY_TEXT = re.compile(r'^"([+-]?(?:[0-9.]+(?:[eE][+-]?[0-9]+)?)?)([ij])"$')
COMPLEX_TEXT = re.compile(r'^"([+-]?[0-9.]+(?:[eE][+-]?[0-9]+)?)?(?:([+-])([0-9.]+(?:[eE][+-]?[0-9]+)?)?([ij]))?"$')


def complex_part(v):
    return "0" if v == 0 else "%.15G" % v


def complex_text(re_part, im_part, suffix):
    out = complex_part(re_part) if re_part != 0 else ""
    if im_part != 0:
        if im_part > 0 and out:
            out += "+"
        out += "-" if im_part == -1 else "" if im_part == 1 else complex_part(im_part)
        out += suffix
    return '"%s"' % (out or "0")


def fifteen_digits(formula, value):
    """A complex result as the spreadsheet writes it: 15 significant digits per part."""
    if not formula.startswith(COMPLEX_RESULTS) or value.startswith("#"):
        return value
    if not value.startswith('"'):
        return complex_text(float(value), 0, "i")
    m = IMAGINARY_TEXT.match(value)
    if m:
        number, suffix = m.groups()
        unit = {"": 1.0, "+": 1.0, "-": -1.0}
        return complex_text(0, unit[number] if number in unit else float(number), suffix)
    m = COMPLEX_TEXT.match(value)
    if not m or value == '""':
        return value
    first, sign, second, suffix = m.groups()
    if suffix is None:
        return complex_text(float(first), 0, "i")
    im_part = float(second) if second else 1.0
    return complex_text(float(first or 0), -im_part if sign == "-" else im_part, suffix)

TABLES = {
    "financial": (FINANCIAL_FIXTURE, FINANCIAL, FINANCIAL_HAND),
    "engineering": (ENGINEERING_FIXTURE, ENGINEERING, ENGINEERING_HAND),
}


def main():
    names = sys.argv[1:] or list(TABLES)
    for name in names:
        fixture, cases, hand = TABLES[name]
        write_table(os.path.join(HERE, "%s_cases.tsv" % name), fixture, cases, hand,
                    os.path.basename(__file__), fifteen_digits)


if __name__ == "__main__":
    main()
