#!/usr/bin/python3
"""Writes finance_cases.tsv and engineering_cases.tsv, the tables of financial and engineering
function cases that test_interp_functions checks the interpreter's function library against:
formula, expected value, relative tolerance, the oracle, and why a row was set by hand.

Oracles, computed once here so that the tests need none of them:
- Gnumeric (ssconvert --recalc on a workbook of the same formulas);
- scipy for the Bessel functions (iv, jv, kv, yv at whole orders) and mpmath (50 digits) for the
  error function and its complement;
- textbook formulas computed here in Python (the annuity identity, NPV as a sum of discounted
  terms, a bond price as its discounted coupons and redemption);
- hand values of the documented behaviour, each with its reason, where Gnumeric differs.

Run with Debian's python3 (python3-openpyxl, python3-scipy, python3-mpmath) and gnumeric:
    /usr/bin/python3 make_finance_engineering_cases.py
"""
import datetime
import math
import os
import re
import sys

import mpmath
from scipy import special

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "sheet_functions"))
import make_function_cases as function_cases  # noqa: E402  (Gnumeric's recalculation of a table)
from make_financial_engineering_cases import ENGINEERING_FIXTURE, FINANCIAL_FIXTURE  # noqa: E402

mpmath.mp.dps = 50


def D(y, m, d):
    return "DATE(%d,%d,%d)" % (y, m, d)


def serial(y, m, d):
    return (datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days


# ---------------------------------------------------------------------------------------------
# Financial cases computed by Gnumeric.
FINANCE_GNUMERIC = [
    # annuities
    "FV(0.1,3,-100)", "FV(0.1,3,-100,0,1)", "FV(0,3,-100,-50)", "FV(0.06/12,10,-200,-500,1)", "FV(0.12/12,12,-1000)",
    "FV(0.1,2.5,-100,0,0)", "FV(-0.1,3,100,100,1)", "FV(0.1,3,-100,,2)", "FV(0,3,-100,,2)",
    "PV(0.08/12,12*20,500,,0)", "PV(0.1,5,-100)", "PV(0.1,5,-100,1000,1)", "PV(0,5,-100,50)", "PV(-0.05,4,100)",
    "PV(0.1,5,-100,0,2)", "PV(0,5,-100,0,2)",
    "PMT(0.08/12,10,10000)", "PMT(0.08/12,10,10000,0,1)", "PMT(0.06/12,18*12,0,50000)", "PMT(0,4,1000)",
    "PMT(0.05,10,1000,200,2)", "PMT(0.05,10,1000,,1)", "PMT(0,10,1000,0,2)", "PMT(0.1,0,1000)",
    "NPER(0.12/12,-100,-1000,10000,1)", "NPER(0.12/12,-100,-1000,10000)", "NPER(0.12/12,-100,-1000)",
    "NPER(0,-100,1000)", "NPER(0.05,-200,1000,0,1)", "NPER(0,0,1000)",
    "IPMT(0.1,1,3,1000)", "PPMT(0.1,1,3,1000)", "IPMT(0.1,3.5,3,1000)", "PPMT(0.1,3.5,3,1000)", "IPMT(0.1,4,3,1000)", "IPMT(0.1,2,3,1000,0,1)", "IPMT(0.1/12,1,3*12,8000)",
    "IPMT(0.1,3,3,8000)", "IPMT(0.1,0,3,8000)", "IPMT(0.1,4,3,8000)", "IPMT(0,2,10,1000)",
    "PPMT(0.1/12,1,2*12,2000)", "PPMT(0.08,10,10,200000)", "PPMT(0.08,3,10,200000,1000,1)", "PPMT(0.08,11,10,200000)",
    "CUMIPMT(0.09/12,30*12,125000,13,24,0)", "CUMIPMT(0.09/12,30*12,125000,1,1,0)",
    "CUMIPMT(0.09/12,30*12,125000,1,1,1)", "CUMIPMT(0.09/12,30*12,125000,13.9,24.2,0)",
    "CUMIPMT(0.09/12,30*12,125000,0,1,0)", "CUMIPMT(0.09/12,30*12,125000,5,4,0)", "CUMIPMT(0.1,3,1000,1,3,0)",
    "CUMIPMT(0.1,3,1000,1,3,1)", "CUMIPMT(0,30,125000,1,1,0)", "CUMIPMT(0.1,10,-5,1,1,0)",
    "CUMPRINC(0.09/12,30*12,125000,13,24,0)", "CUMPRINC(0.09/12,30*12,125000,1,1,0)",
    "CUMPRINC(0.09/12,30*12,125000,1,12,1)", "CUMPRINC(0.09/12,30*12,125000,1,361,0)", "CUMPRINC(0.1,3,1000,1,3,0)",
    "ISPMT(0.1,1,3,1000)", "ISPMT(0.1/12,1,3*12,8000000)", "ISPMT(0.1,1,0,100)",
    "FVSCHEDULE(1000,{0.1,0.2})", "FVSCHEDULE(1,{0.09,0.11,0.1})", "FVSCHEDULE(1000,Data!F1:F3)",
    "FVSCHEDULE(100,0.05)",
    "EFFECT(0.0525,4)", "EFFECT(0.1,1)", "EFFECT(0.12,12.9)", "EFFECT(0.12,12)", "EFFECT(0,4)", "EFFECT(0.12,0.5)",
    "NOMINAL(0.053543,4)", "NOMINAL(0.12,1)", "NOMINAL(0.1,12)", "NOMINAL(-0.1,4)", "NOMINAL(0.1,0)",
    "NOMINAL(0.1,1E10)",
    # cash flows
    "NPV(0.1,-1000,300,400,500)", "NPV(0.1,-10000,3000,4200,6800)", "NPV(0.08,Data!C2:C6)", "NPV(0.08,Data!C2:C6,-9000)", "NPV(0.1,Data!C1:D2)",
    "NPV(0.1,Data!E1:E6)", "NPV(0,1,2,3)",
    "XNPV(0.09,Data!A1:A5,Data!B1:B5)", "XNPV(0.09,Data!A1:A5,Data!B1:B4)", "XNPV(0,Data!A1:A5,Data!B1:B5)",
    "XNPV(0.1,{100,110},{40000,40365})",
    "XIRR(Data!A1:A5,Data!B1:B5)", "XIRR(Data!A1:A5,Data!B1:B5,0.5)", "XIRR({-100,110},{40000,39990})",
    "XIRR({100,110},{40000,40365})",
    "IRR({-100,110})", "IRR(Data!C1:C5)", "IRR(Data!C1:C6)", "IRR(Data!C1:C3,-0.1)", "IRR({-100,50,60})",
    "IRR({100,50,60})", "IRR({-1000,100,100,100,100,1200},0.05)", "IRR(Data!C1:C6,5)", "IRR(Data!C1:C6,-0.5)", "IRR(Data!C1:C6,2)", "IRR({0,0})",
    "MIRR({-120000,39000,30000,21000,37000,46000},0.1,0.12)", "MIRR(Data!D1:D6,0.1,0.12)",
    "MIRR(Data!D1:D4,0.1,0.12)", "MIRR(Data!D1:D6,0.1,0.14)", "MIRR({100,200},0.1,0.1)",
    "RATE(48,-200,8000)", "RATE(10,-100,1000,0,1)", "RATE(10,-100,800,-200,0,0.5)",
    "RATE(10,100,1000)", "RATE(60,-300,15000,0,0,0.01)", "RATE(360,-1000,150000)", "RATE(12,0,-100,200)",
    # depreciation
    "SLN(30000,7500,10)", "SLN(30000,7500,0)", "SYD(30000,7500,10,1)", "SYD(30000,7500,10,10)", "SYD(30000,7500,10,2.5)",
    "DB(1000000,100000,6,0.5,7)", "DB(0,0,5,1)", "DB(-1,0,5,1)",
    "DDB(2400,300,10,1)", "DDB(2400,300,10,10)", "DDB(2400,300,10*365,1)", "DDB(2400,300,10,2,1.5)",
    "DDB(2400,300,10,11)", "DDB(1000,100,2,1,3)", "DDB(300,2400,10,1)", "DDB(1000,100,0.5,0.5)",
    "DDB(1000,100,0.5,0.25)", "DDB(2400,300,10,1,)",
    "VDB(2400,300,10,0,1)", "VDB(2400,300,10,0,0.875,1.5)", "VDB(2400,300,120,6,18)", "VDB(2400,300,120,6,18,1.5)",
    "VDB(2400,300,3650,0,1)", "VDB(2400,300,120,0,1)", "VDB(2400,300,10,0,10)", "VDB(2400,300,10,8,10)",
    "VDB(2400,300,10,8,9)", "VDB(2400,300,10,9,10)", "VDB(10000,1000,5,3,4)", "VDB(10000,1000,5,4,5)",
    "VDB(2400,300,10,0,10,2,TRUE)", "VDB(2400,300,10,5,10)", "VDB(2400,300,10,3,11)", "VDB(2400,300,10,4,3)",
    "VDB(10000,1000,5,0,5,3)", "VDB(10000,1000,5,2,4,1)",
    "AMORDEGRC(2400,39679,39813,300,1,0.15,1)", "AMORLINC(2400,39679,39813,300,1,0.15,1)",
    "AMORDEGRC(2400,39679,39813,300,1,0.2,1)", "AMORDEGRC(2400,39679,39813,300,1,0.4,1)", "AMORDEGRC(2400,39679,39813,300,1,0.5,1)",
    "AMORLINC(2400,39679,39813,300,1,0.5,1)", "AMORDEGRC(2400,39679,39813,300,1,0.15,2)",
    "AMORLINC(2400,39679,39813,300,1,0.15,2)", "AMORDEGRC(2400,39679,39813,300,9,0.15,1)",
    "AMORLINC(2400,39679,39813,300,9,0.15,1)", "AMORDEGRC(2400,39679,39813,300,0,0.15,1)",
    "AMORLINC(2400,39679,39813,300,0,0.15,1)", "AMORDEGRC(2400,39679,39813,300,3,0.15,1)",
    "AMORLINC(10000,DATE(2008,3,1),DATE(2008,12,31),1000,2,0.1,3)",
    # fractional prices
    "DOLLARDE(1.02,16)", "DOLLARFR(1.125,16)", "DOLLARDE(1.1,32)", "DOLLARDE(1.02,0)", "DOLLARDE(1.02,-1)",
    "DOLLARDE(1.02,1)", "DOLLARDE(1.02,1.5)", "DOLLARFR(1.02,1.5)", "DOLLARDE(-1.02,16)", "DOLLARDE(1.5,0.5)",
    "DOLLARFR(1.5,0.5)", "DOLLARFR(1.125,32)",
    # coupon schedule
    "COUPDAYBS(%s,%s,2,1)" % (D(2011, 1, 25), D(2011, 11, 15)), "COUPDAYS(%s,%s,2,1)" % (D(2011, 1, 25), D(2011, 11, 15)),
    "COUPDAYSNC(%s,%s,2,1)" % (D(2011, 1, 25), D(2011, 11, 15)), "COUPNCD(%s,%s,2,1)" % (D(2011, 1, 25), D(2011, 11, 15)),
    "COUPNUM(%s,%s,2,1)" % (D(2011, 1, 25), D(2011, 11, 15)), "COUPPCD(%s,%s,2,1)" % (D(2011, 1, 25), D(2011, 11, 15)),
    "COUPPCD(%s,%s,2)" % (D(2020, 3, 1), D(2025, 6, 15)), "COUPNCD(%s,%s,2)" % (D(2020, 3, 1), D(2025, 6, 15)),
    "COUPNUM(%s,%s,2)" % (D(2020, 3, 1), D(2025, 6, 15)), "COUPPCD(%s,%s,4)" % (D(2020, 12, 20), D(2025, 6, 15)),
    "COUPNCD(%s,%s,4)" % (D(2020, 12, 20), D(2025, 6, 15)), "COUPNUM(%s,%s,4)" % (D(2020, 12, 20), D(2025, 6, 15)),
    "COUPPCD(%s,%s,2)" % (D(2021, 1, 10), D(2025, 6, 30)), "COUPNCD(%s,%s,2)" % (D(2021, 1, 10), D(2025, 6, 30)),
    "COUPNCD(%s,%s,2)" % (D(2021, 10, 10), D(2025, 6, 30)),
    "COUPDAYS(%s,%s,2,3)" % (D(2011, 1, 25), D(2011, 11, 15)),
    "COUPNUM(%s,%s,2)" % (D(2011, 11, 15), D(2011, 11, 15)), "COUPNUM(%s,%s,3)" % (D(2011, 1, 1), D(2012, 1, 1)),
    "COUPNUM(%s,%s,2,TRUE)" % (D(2011, 1, 1), D(2012, 1, 1)), "COUPNUM(%s,%s,TRUE)" % (D(2011, 1, 1), D(2012, 1, 1)),
    "COUPDAYBS(%s,%s,2,4.9)" % (D(2011, 1, 31), D(2021, 8, 31)), "COUPDAYBS(%s,%s,2,4)" % (D(2011, 1, 31), D(2021, 8, 31)),
] + ["%s(%s,%s,%d,%d)" % (f, D(*s), D(*m), q, b)
     for f in ("COUPDAYBS", "COUPDAYS", "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD")
     for s, m, q, b in (((2011, 1, 25), (2011, 11, 15), 4, 0), ((2011, 1, 31), (2021, 8, 31), 2, 0),
                        ((2012, 2, 29), (2020, 8, 31), 2, 4), ((2011, 3, 1), (2015, 2, 28), 1, 2),
                        ((2011, 12, 30), (2016, 6, 30), 4, 3), ((2012, 5, 31), (2014, 11, 30), 2, 1),
                        ((2011, 11, 15), (2021, 11, 15), 2, 0), ((2023, 1, 1), (2025, 1, 1), 1, 1),
                        ((2024, 2, 29), (2026, 2, 28), 2, 0), ((2023, 2, 28), (2027, 8, 31), 2, 0))] + [
    # coupon bonds
    "ACCRINT(%s,%s,%s,0.1,1000,2,0)" % (D(2008, 3, 1), D(2008, 8, 31), D(2008, 5, 1)),
    "ACCRINT(%s,%s,%s,0.1,1000,2,1)" % (D(2008, 3, 1), D(2008, 8, 31), D(2008, 5, 1)),
    "ACCRINT(%s,%s,%s,0.1,,2,0)" % (D(2008, 3, 1), D(2008, 8, 31), D(2008, 5, 1)),
    "ACCRINT(%s,%s,%s,0.1,1000,2,0)" % (D(2008, 3, 1), D(2008, 8, 31), D(2008, 2, 1)),
    "ACCRINTM(%s,%s,0.1,1000,3)" % (D(2008, 4, 1), D(2008, 6, 15)), "ACCRINTM(%s,%s,0.1)" % (D(2008, 4, 1), D(2008, 4, 1)),
    "ACCRINTM(%s,%s,0.1,1000,1)" % (D(2008, 4, 1), D(2009, 6, 15)), "ACCRINTM(%s,%s,-0.1)" % (D(2008, 4, 1), D(2008, 6, 15)),
    "PRICE(%s,%s,0.0575,0.065,100,2,0)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.0575,0.065,100,2,1)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.0575,0.065,100,4,3)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.0575,0.065,100,2,2)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.0575,0.065,100,1,0)" % (D(2008, 2, 15), D(2008, 11, 15)),
    "PRICE(%s,%s,0.05,0.04,100,2,2)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "PRICE(%s,%s,-0.01,0.065,100,2)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.05,0.06,0,2)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.05,0.06,100,3)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.05,0.06,100,2,5)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "PRICE(%s,%s,0.05,0.06,100,2)" % (D(2017, 11, 15), D(2008, 2, 15)),
    "PRICE(%s,%s,0.05,0.06,100,2)" % ("-1", D(2008, 2, 15)),
    "PRICE(%s,%s,0.05,0.06,100,2)" % (D(2008, 2, 15), "2958466"),
    "PRICE(%s,%s,0.05,0.06,100,\"2\")" % (D(2008, 2, 15), D(2017, 11, 15)),
    "YIELD(%s,%s,0.0575,95.04287,100,2,0)" % (D(2008, 2, 15), D(2016, 11, 15)),
    "YIELD(%s,%s,0.0575,95.04287,100,2,1)" % (D(2008, 2, 15), D(2016, 11, 15)),
    "YIELD(%s,%s,0.0575,99,100,2,0)" % (D(2008, 2, 15), D(2008, 11, 15)),
    "YIELD(%s,%s,0.0575,99,100,4,3)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "YIELD(%s,%s,0.0575,0,100,2)" % (D(2008, 2, 15), D(2016, 11, 15)),
    "YIELD(%s,%s,0.05,150,100,2)" % (D(2008, 2, 15), D(2016, 11, 15)),
    "DURATION(%s,%s,0.08,0.09,2,1)" % (D(2018, 7, 1), D(2048, 1, 1)),
    "DURATION(%s,%s,0.08,0.09,2,1)" % (D(2008, 1, 1), D(2016, 1, 1)),
    "DURATION(%s,%s,0.0575,0.065,4,0)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "DURATION(%s,%s,0.0575,0.065,2,2)" % (D(2008, 2, 15), D(2017, 11, 15)),
    "MDURATION(%s,%s,0.08,0.09,2,1)" % (D(2008, 1, 1), D(2016, 1, 1)),
    "MDURATION(%s,%s,0.0575,0.065,4,0)" % (D(2008, 2, 15), D(2017, 11, 15)),
    # odd-period bonds
    "ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,2,1)" % (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,2,0)" % (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,4,1)" % (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDFPRICE(%s,%s,%s,%s,0.05,0.06,100,2,0)" % (D(2008, 2, 1), D(2015, 12, 1), D(2007, 6, 1), D(2008, 6, 1)),
    "ODDFPRICE(%s,%s,%s,%s,0.05,0.06,100,2,0)" % (D(2007, 8, 1), D(2015, 12, 1), D(2007, 6, 1), D(2008, 6, 1)),
    "ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,2,1)" % (D(2009, 3, 1), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDFYIELD(%s,%s,%s,%s,0.0575,84.50,100,2,0)" % (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDFYIELD(%s,%s,%s,%s,0.0575,84.50,100,2,1)" % (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDFYIELD(%s,%s,%s,%s,0.0575,84.50,100,2,0)" % (D(2009, 3, 1), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
    "ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,0)" % (D(2008, 2, 7), D(2008, 6, 15), D(2007, 10, 15)),
    "ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,1)" % (D(2008, 2, 7), D(2008, 6, 15), D(2007, 10, 15)),
    "ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,3)" % (D(2008, 2, 7), D(2008, 6, 15), D(2007, 10, 15)),
    "ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,0)" % (D(2008, 5, 7), D(2008, 6, 15), D(2007, 10, 15)),
    "ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,0)" % (D(2007, 10, 15), D(2008, 6, 15), D(2007, 10, 15)),
    "ODDLYIELD(%s,%s,%s,0.0375,99.875,100,2,0)" % (D(2008, 4, 20), D(2008, 6, 15), D(2007, 12, 24)),
    "ODDLYIELD(%s,%s,%s,0.0375,99.875,100,2,1)" % (D(2008, 4, 20), D(2008, 6, 15), D(2007, 12, 24)),
    "ODDLYIELD(%s,%s,%s,0.0375,99.875,100,2,0)" % (D(2007, 12, 24), D(2008, 6, 15), D(2007, 12, 24)),
    # discount securities and Treasury bills
    "DISC(%s,%s,97.975,100,1)" % (D(2007, 1, 25), D(2007, 6, 15)), "DISC(%s,%s,99,100)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "DISC(%s,%s,0,100)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "INTRATE(%s,%s,1000000,1014420,2)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "INTRATE(%s,%s,-1,1014420,2)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "RECEIVED(%s,%s,1000000,0.0575,2)" % (D(2008, 2, 15), D(2008, 5, 15)),
    "PRICEDISC(%s,%s,0.0525,100,2)" % (D(2008, 2, 16), D(2008, 3, 1)),
    "YIELDDISC(%s,%s,99.795,100,2)" % (D(2008, 2, 16), D(2008, 3, 1)),
    "YIELDDISC(%s,%s,99.795,100,5)" % (D(2008, 2, 16), D(2008, 3, 1)),
    "PRICEMAT(%s,%s,%s,0.061,0.061,0)" % (D(2008, 2, 15), D(2008, 4, 13), D(2007, 11, 11)),
    "PRICEMAT(%s,%s,%s,0.061,0.061,1)" % (D(2008, 2, 15), D(2008, 4, 13), D(2007, 11, 11)),
    "YIELDMAT(%s,%s,%s,0.0625,100.0123,0)" % (D(2008, 3, 15), D(2008, 11, 3), D(2007, 11, 8)),
    "YIELDMAT(%s,%s,%s,0.0625,100.0123,1)" % (D(2008, 3, 15), D(2008, 11, 3), D(2007, 11, 8)),
    "TBILLPRICE(%s,%s,0.09)" % (D(2008, 3, 31), D(2008, 6, 1)), "TBILLYIELD(%s,%s,98.45)" % (D(2008, 3, 31), D(2008, 6, 1)),
    "TBILLEQ(%s,%s,0.0914)" % (D(2008, 3, 31), D(2008, 6, 1)), "TBILLEQ(%s,%s,0.0914)" % (D(2008, 3, 31), D(2009, 3, 1)),
    "TBILLPRICE(%s,%s,0.09)" % (D(2008, 3, 31), D(2009, 4, 1)), "TBILLPRICE(%s,%s,0.09)" % (D(2008, 3, 31), D(2009, 3, 31)),
    "TBILLEQ(%s,%s,0)" % (D(2008, 3, 31), D(2008, 6, 1)), "TBILLYIELD(%s,%s,TRUE)" % (D(2008, 3, 31), D(2008, 6, 1)),
]

# ---------------------------------------------------------------------------------------------
# Engineering cases computed by Gnumeric (Bessel functions and the error function below, by
# scipy and mpmath).
ENGINEERING_GNUMERIC = [
    # number bases
    "BIN2DEC(1111111111)", "BIN2DEC(111111111)", "BIN2DEC(1000000000)", "BIN2DEC(-1)", "BIN2DEC(102)", "BIN2DEC(1.5)",
    "BIN2DEC(Data!A5)", "BIN2DEC(1100100)", "BIN2DEC(11111111111)",
    "BIN2HEX(1111111111)", "BIN2OCT(1000000000)", "BIN2HEX(11111011,4)", "BIN2HEX(11111011,1)", "BIN2HEX(1111111111,3)",
    "BIN2HEX(1110,10)", "BIN2OCT(1111111111,3)", "HEX2OCT(\"FFE0000000\",2)", "OCT2BIN(7777777000,3)",
    "DEC2OCT(-1,2)", "HEX2BIN(\"FFFFFFFE00\",5)", "BIN2HEX(1110,11)", "BIN2HEX(1110,0)", "BIN2HEX(1110,3.9)", "BIN2OCT(1001,3)",
    "DEC2BIN(-512)", "DEC2BIN(512)", "DEC2BIN(9.9)", "DEC2BIN(9,11)", "DEC2BIN(9,0)", "DEC2BIN(9,4)", "DEC2BIN(-100)",
    "DEC2BIN(511)", "DEC2BIN(-513)", "DEC2BIN(-0.5)", "DEC2BIN(-1,2)", "DEC2BIN(0)",
    "DEC2HEX(-1)", "DEC2HEX(255)", "DEC2HEX(549755813888)", "DEC2HEX(549755813887)", "DEC2HEX(-549755813888)",
    "DEC2HEX(-549755813889)", "DEC2HEX(100,4)", "DEC2HEX(64,1)",
    "DEC2OCT(-536870912)", "DEC2OCT(536870912)", "DEC2OCT(536870911)", "DEC2OCT(58,3)", "DEC2OCT(-100)",
    "HEX2DEC(\"FFFFFFFFFF\")", "HEX2DEC(\"8000000000\")", "HEX2DEC(\"ff\")", "HEX2DEC(\"1G\")", "HEX2DEC(\"12345678901\")",
    "HEX2DEC(10)", "HEX2DEC(\"7FFFFFFFFF\")", "HEX2DEC(\"A5\")",
    "HEX2BIN(\"F\",8)", "HEX2BIN(\"B7\")", "HEX2BIN(\"1FF\")", "HEX2BIN(\"FFFFFFFDFF\")", "HEX2OCT(\"F\",3)",
    "HEX2OCT(\"3B4E\")", "HEX2OCT(\"FFDFFFFFFF\")",
    "OCT2DEC(7777777777)", "OCT2DEC(4000000000)", "OCT2DEC(8)", "OCT2DEC(-1)", "OCT2HEX(7777777777)",
    "OCT2BIN(7777777000)", "OCT2BIN(3,3)", "OCT2BIN(777)", "OCT2DEC(54)", "OCT2HEX(100,4)", "OCT2HEX(3777777777)",
    # comparisons and the error function
    "DELTA(5,4)", "DELTA(5,5)", "DELTA(0.5,0)", "DELTA(0)",
    "GESTEP(5,4)", "GESTEP(5,5)", "GESTEP(-4,-5)", "GESTEP(-1)", "GESTEP(0)",
    "ERF(-1)", "ERF(1,-1)", "ERF(29.9)", "ERFC(-1)", "ERFC(0)",
    "BESSELI(800,0)", "BESSELK(-1,1)", "BESSELY(0,0)", "BESSELI(1.5,-1)", "BESSELJ(1.9,-1)", "BESSELY(2.5,-1)",
    "BESSELK(1.5,-1)",
    # units
    "CONVERT(1,\"eV\",\"J\")", "CONVERT(1,\"lbm\",\"kg\")", "CONVERT(1,\"m\",\"ft\")", "CONVERT(1,\"km\",\"mi\")", "CONVERT(1,\"J\",\"e\")",
    "CONVERT(1,\"atm\",\"mmHg\")", "CONVERT(100,\"C\",\"F\")", "CONVERT(32,\"F\",\"C\")",
    "CONVERT(0,\"C\",\"K\")", "CONVERT(0,\"C\",\"kK\")", "CONVERT(1000,\"mK\",\"C\")", "CONVERT(68,\"F\",\"K\")",
    "CONVERT(300,\"K\",\"F\")", "CONVERT(1,\"yd\",\"in\")", "CONVERT(1,\"m\",\"km\")", "CONVERT(1,\"km\",\"m\")",
    "CONVERT(1,\"kg\",\"g\")", "CONVERT(1,\"kft\",\"m\")", "CONVERT(1,\"J\",\"kHPh\")", "CONVERT(1,\"W\",\"kHP\")",
    "CONVERT(1,\"kW\",\"HP\")", "CONVERT(1,\"Pa\",\"PPa\")", "CONVERT(1,\"m\",\"Pica\")", "CONVERT(1,\"eJ\",\"J\")",
    "CONVERT(1,\"M\",\"m\")", "CONVERT(1,\"m\",\"M\")", "CONVERT(1,\"j\",\"J\")", "CONVERT(1,\"m\",\"kg\")",
    "CONVERT(1,\"\",\"m\")", "CONVERT(1,5,\"m\")", "CONVERT(1E308,\"km\",\"m\")", "CONVERT(1,\"kw\",\"W\")",
    "CONVERT(1,\"kh\",\"W\")", "CONVERT(1,\"mmmHg\",\"mmHg\")", "CONVERT(1,\"dday\",\"day\")",
    "CONVERT(1,\"yd\",\"ft\")", "CONVERT(1,\"ft\",\"yd\")", "CONVERT(1,\"gal\",\"l\")", "CONVERT(1,\"mi\",\"Nmi\")",
    "CONVERT(1,\"yr\",\"day\")", "CONVERT(90,\"mn\",\"hr\")", "CONVERT(1,\"T\",\"ga\")", "CONVERT(1,\"dyn\",\"N\")",
    "CONVERT(1,\"ang\",\"nm\")", "CONVERT(1,\"cup\",\"tsp\")", "CONVERT(1,\"uk_pt\",\"pt\")", "CONVERT(1,\"us_pt\",\"qt\")",
    "CONVERT(1,\"sg\",\"lbm\")", "CONVERT(1,\"ozm\",\"g\")", "CONVERT(1,\"u\",\"g\")", "CONVERT(1,\"hr\",\"sec\")",
    "CONVERT(1,\"ksec\",\"hr\")", "CONVERT(1,\"at\",\"Pa\")", "CONVERT(1,\"p\",\"kPa\")", "CONVERT(1,\"kN\",\"lbf\")",
    "CONVERT(1,\"BTU\",\"btu\")", "CONVERT(1,\"cal\",\"c\")", "CONVERT(1,\"Wh\",\"wh\")", "CONVERT(1,\"flb\",\"J\")",
    "CONVERT(1,\"HP\",\"h\")", "CONVERT(1,\"cel\",\"fah\")", "CONVERT(1,\"kel\",\"C\")", "CONVERT(1,\"lt\",\"ml\")",
    "CONVERT(1,\"tbs\",\"oz\")", "CONVERT(1,\"Mg\",\"lbm\")", "CONVERT(1,\"Gm\",\"mi\")", "CONVERT(1,\"Tsec\",\"yr\")",
    "CONVERT(1,\"nm\",\"ang\")", "CONVERT(1,\"pN\",\"dyn\")", "CONVERT(1,\"fJ\",\"eV\")", "CONVERT(1,\"aJ\",\"eV\")",
    "CONVERT(1,\"EJ\",\"BTU\")", "CONVERT(1,\"uT\",\"ga\")", "CONVERT(1,\"dl\",\"cup\")", "CONVERT(1,\"cl\",\"tsp\")",
    "CONVERT(1,\"hPa\",\"mmHg\")", "CONVERT(1,\"HP\",\"kHP\")", "CONVERT(1,\"LBM\",\"kg\")", "CONVERT(\"x\",\"m\",\"m\")",
    "CONVERT(TRUE,\"m\",\"m\")", "CONVERT(,\"m\",\"ft\")",
    # complex numbers
    "COMPLEX(3,4)", "COMPLEX(3,4,\"j\")", "COMPLEX(3,-4)", "COMPLEX(0,1)", "COMPLEX(0,-1)", "COMPLEX(2,1)",
    "COMPLEX(2,-1)", "COMPLEX(3,0)", "COMPLEX(0,0)", "COMPLEX(0.05,0)", "COMPLEX(0.125,0)", "COMPLEX(1E20,1)",
    "COMPLEX(1,2,\"J\")", "COMPLEX(1,2,\"\")", "COMPLEX(1,2,5)", "COMPLEX(TRUE,2)", "COMPLEX(1.5,-2.25)",
    "COMPLEX(1/3,2/3)", "COMPLEX(-1,1)", "COMPLEX(0.05,0.001)",
    "IMREAL(\"3+4i\")", "IMAGINARY(\"3+4i\")", "IMAGINARY(\"4j\")", "IMAGINARY(\"-i\")", "IMAGINARY(\"\")",
    "IMAGINARY(5)", "IMREAL(5)", "IMREAL(\"3+4\")", "IMREAL(\"3+4k\")", "IMAGINARY(\"+i\")", "IMAGINARY(\"1.5-i\")",
    "IMAGINARY(\"1e2+1e-2i\")", "IMREAL(\".5+i\")", "IMREAL(\"-i\")", "IMAGINARY(\"i4\")", "IMAGINARY(\"1+2ii\")",
    "IMABS(\"3+4i\")", "IMABS(-2)", "IMABS(\"0\")", "IMABS(\"5+12i\")",
    "IMARGUMENT(\"i\")", "IMARGUMENT(\"-1\")", "IMARGUMENT(\"0\")", "IMARGUMENT(-3)", "IMARGUMENT(2)",
    "IMARGUMENT(\"3+4i\")", "IMARGUMENT(\"-i\")",
    "IMCONJUGATE(\"3+4i\")", "IMCONJUGATE(\"3-4j\")", "IMCONJUGATE(7)",
    "IMREAL(TRUE)", "IMAGINARY(TRUE)", "IMABS(TRUE)", "IMCONJUGATE(TRUE)", "IMARGUMENT(TRUE)",
    "IMSUM(\"3+4i\",\"5-3i\")", "IMSUM(\"1+2i\",\"3-2i\")", "IMSUM(\"3\",\"4j\")", "IMSUM(\"1+i\",\"2+j\")",
    "IMSUM(1,2)", "IMSUM(\"1+i\",TRUE)", "IMSUM(Data!A1:A3)", "IMSUM({\"1+i\",\"2\"},3)",
    "IMPRODUCT(\"3+4i\",\"5-3i\")", "IMPRODUCT(\"i\",\"i\")", "IMPRODUCT(\"1+i\",2)", "IMPRODUCT(Data!A1:A3)",
    "IMSUB(\"13+4j\",\"5+3j\")", "IMSUB(5,\"2+i\")", "IMSUB(\"1+i\",\"1+j\")", "IMSUB(3.14159265,\"1\")",
    "IMSUB(\"5\",\"5\")", "IMSUB(\"13+4i\",\"5+3i\")",
    "IMDIV(\"-238+240i\",\"10+24i\")", "IMDIV(\"1\",\"0\")", "IMDIV(6,3)", "IMDIV(\"6\",3)", "IMDIV(\"3+4j\",\"1-2j\")",
    "IMDIV(\"1\",\"i\")",
    "IMPOWER(\"0\",0)", "IMPOWER(\"0\",2)", "IMPOWER(\"4\",0.5)", "IMPOWER(2,3)", "IMPOWER(\"1+i\",0.5)",
    "IMPOWER(\"3+4i\",-1)",
    "IMSQRT(\"-4\")", "IMSQRT(\"0\")", "IMSQRT(9)", "IMSQRT(\"1+i\")", "IMSQRT(\"-i\")",
    "IMEXP(\"0\")", "IMEXP(\"1000\")", "IMEXP(\"1+i\")", "IMEXP(\"2j\")",
    "IMLN(\"0\")", "IMLN(\"1\")", "IMLN(\"3+4i\")", "IMLN(\"-1\")",
    "IMLOG10(\"100\")", "IMLOG2(\"8\")", "IMLOG10(\"0\")", "IMLOG10(\"3+4i\")", "IMLOG2(\"3+4i\")",
    "IMSIN(\"0\")", "IMCOS(\"0\")", "IMCOS(\"1000i\")", "IMSIN(\"3+4i\")", "IMCOS(\"1+i\")", "IMSIN(\"i\")",
]


# ---------------------------------------------------------------------------------------------
# Textbook values: (formula, value, tolerance).
def annuity_rows():
    rows = []
    # The identity pv (1+r)^n + pmt (1 + r t) ((1+r)^n - 1) / r + fv = 0 solved for each unknown.
    for r, n, t in ((0.05, 10, 0), (0.004, 360, 1), (0.25, 3.5, 0), (0.1, 2, 1)):
        pv, pmt, fv = 1000.0, -80.0, 250.0
        g = (1 + r) ** n
        k = (1 + r * t) * (g - 1) / r
        rows.append(("FV(%r,%r,%r,%r,%d)" % (r, n, pmt, pv, t), -(pv * g + pmt * k), 1e-12))
        rows.append(("PV(%r,%r,%r,%r,%d)" % (r, n, pmt, fv, t), -(pmt * k + fv) / g, 1e-12))
        rows.append(("PMT(%r,%r,%r,%r,%d)" % (r, n, pv, fv, t), -(pv * g + fv) / k, 1e-12))
        ratio = (pmt * (1 + r * t) - fv * r) / (pmt * (1 + r * t) + pv * r)
        if ratio > 0:
            rows.append(("NPER(%r,%r,%r,%r,%d)" % (r, pmt, pv, fv, t), math.log(ratio) / math.log(1 + r), 1e-12))
        rows.append(("RATE(%r,%r,%r,%r,%d)" % (n, -(pv * g + fv) / k, pv, fv, t), r, 1e-10))
    # NPV as a sum of discounted terms; the empty cell is no period, an omitted argument is one.
    flows = [-1000, 300, 400, 500]
    rows.append(("NPV(0.07,-1000,300,400,500)", sum(v / 1.07 ** (i + 1) for i, v in enumerate(flows)), 1e-12))
    rows.append(("NPV(0.07,-1000,,300)", -1000 / 1.07 + 300 / 1.07 ** 3, 1e-12))
    # A bond settled on a coupon date: its discounted coupons and redemption.
    price = sum(3 / 1.025 ** k for k in range(1, 21)) + 100 / 1.025 ** 20
    rows.append(("PRICE(%s,%s,0.06,0.05,100,2,0)" % (D(2008, 5, 15), D(2018, 5, 15)), price, 1e-12))
    rows.append(("YIELD(%s,%s,0.06,%r,100,2,0)" % (D(2008, 5, 15), D(2018, 5, 15), price), 0.05, 1e-10))
    # CUMPRINC over every period repays the loan.
    rows.append(("CUMPRINC(0.0075,360,125000,1,360,0)", -125000.0, 1e-10))
    # Price and yield round trips on the documented bonds, one coupon left (N = 1) included.
    for s, m, f in (((2008, 2, 15), (2016, 11, 15), 2), ((2008, 2, 15), (2008, 11, 15), 1), ((2008, 2, 15), (2008, 5, 15), 4)):
        price = "PRICE(%s,%s,0.0575,0.065,100,%d,0)" % (D(*s), D(*m), f)
        rows.append(("YIELD(%s,%s,0.0575,%s,100,%d,0)" % (D(*s), D(*m), price, f), 0.065, 1e-10))
    odd = (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1))
    rows.append(("ODDFYIELD(%s,%s,%s,%s,0.0785,ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,2,1),100,2,1)" % (odd + odd),
                 0.0625, 1e-10))
    last = (D(2008, 2, 7), D(2008, 6, 15), D(2007, 10, 15))
    rows.append(("ODDLYIELD(%s,%s,%s,0.0375,ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,0),100,2,0)" % (last + last),
                 0.0405, 1e-12))
    # XNPV with dates one year apart discounts by exactly (1 + rate) per 365 days.
    rows.append(("XNPV(0.1,{100,121},{40000,40730})", 200.0, 1e-12))
    return rows


def special_rows():
    """Bessel functions by scipy, the error function by mpmath: (formula, value, tolerance, oracle)."""
    rows = []
    # I and K come from polynomial approximations (Abramowitz and Stegun 9.8.1-9.8.8, relative
    # error below 2e-7); J and Y from the C library.
    for x, n in ((1.5, 1), (-1.5, 1), (0, 2), (0, 0), (2, 2.9), (10, 3), (0.1, 5), (30, 0), (5, 2)):
        rows.append(("BESSELI(%r,%r)" % (x, n), float(special.iv(int(n), x)), 2e-7, "scipy"))
    for x, n in ((1.5, 1), (0.5, 0), (2, 3), (5, 2.5), (0.1, 1), (10, 0), (3, 5)):
        rows.append(("BESSELK(%r,%r)" % (x, n), float(special.kv(int(n), x)), 2e-7, "scipy"))
    for x, n in ((1.9, 2), (1.9, 2.9), (-1.9, 1), (1.9, 1), (0, 0), (0, 1), (10, 5), (50, 2), (0.001, 3), (100, 10)):
        rows.append(("BESSELJ(%r,%r)" % (x, n), float(special.jv(int(n), x)), 1e-12, "scipy"))
    for x, n in ((2.5, 1), (1, 0), (10, 3), (0.1, 4), (50, 2)):
        rows.append(("BESSELY(%r,%r)" % (x, n), float(special.yv(int(n), x)), 1e-12, "scipy"))
    for x in (0.745, 1, 0.001, 2, 4, 6):
        rows.append(("ERF(%r)" % x, float(mpmath.erf(x)), 1e-9, "mpmath"))
    rows.append(("ERF(0,1)", float(mpmath.erf(1)), 1e-9, "mpmath"))
    rows.append(("ERF(1,2)", float(mpmath.erf(2) - mpmath.erf(1)), 1e-9, "mpmath"))
    rows.append(("ERF(0.5,2)", float(mpmath.erf(2) - mpmath.erf(0.5)), 1e-9, "mpmath"))
    rows.append(("ERF(1,0)", float(-mpmath.erf(1)), 1e-9, "mpmath"))
    for x in (1, 0.5, 3, 5, 10, 26):
        rows.append(("ERFC(%r)" % x, float(mpmath.erfc(x)), 1e-9, "mpmath"))
    return rows


# ---------------------------------------------------------------------------------------------
# Hand rows: (formula, expected, why). Where Gnumeric differs from the documented behaviour, or
# the value is a stated edge case of the functions.
def bond_price(a, dsc, e, n, rate, yld, f, redemption=100.0):
    """A bond price as its discounted coupons and redemption, less the accrued coupon."""
    c, q = 100 * rate / f, 1 + yld / f
    return (redemption / q ** (dsc / e + n - 1) + sum(c / q ** (dsc / e + k - 1) for k in range(1, n + 1))
            - c * a / e)


def bond_duration(dsc, e, n, coupon, yld, f):
    c, q = 100 * coupon / f, 1 + yld / f
    times = [dsc / e + k - 1 for k in range(1, n + 1)]
    pv = 100 / q ** times[-1] + sum(c / q ** t for t in times)
    w = times[-1] * 100 / q ** times[-1] + sum(t * c / q ** t for t in times)
    return w / pv / f


FEB15, NOV17 = D(2008, 2, 15), D(2017, 11, 15)

FEBRUARY_30360 = ("30/360: the last of February counts as the 30th, 31 August after it stays the 31st: 181 days"
                  " (Gnumeric agrees)")

# Where Gnumeric differs from the documented behaviour; each with its reason.
FINANCE_HAND = [
    ("IPMT(0.1,1,3,1000,0,1)", "0.0", "paid at the start, the first payment holds no interest"),
    ("PMT(0.1,0,1000)", "#NUM!", "no periods: #NUM! (Gnumeric agrees)"),
    ("ISPMT(0.1,1,0,100)", "#DIV/0!", "no periods: the interest divides by zero"),
    ("SLN(30000,7500,0)", "#DIV/0!", "a life of 0 divides by zero"),
    ("NPV(0.1,\"1000\",TRUE)", repr(1000 / 1.1 + 1 / 1.1 ** 2),
     "numbers as text and logical values typed in the argument list are counted"),
    ("XNPV(0,Data!A1:A5,Data!B1:B5)", "3000.0",
     "a rate of 0 discounts nothing; a rate of -1 or less is #NUM! (Gnumeric agrees)"),
    ("IRR(Data!C1:C6,5)", "0.08663094803653161", "one change of sign has one rate, reached from any guess (Gnumeric's value without a guess)"),
    ("IRR(Data!C1:C6,2)", "0.08663094803653161", "one change of sign has one rate, reached from any guess (Gnumeric's value without a guess)"),
    ("IRR({0,0})", "#NUM!", "the flows need a positive and a negative value"),
    ("IRR({-1000,3600,-4310,1716})", "0.1", "three rates (0.1, 0.2, 0.3): Newton's method stays at the default guess's"),
    ("IRR({-1000,3600,-4310,1716},0.19)", "0.2", "three rates (0.1, 0.2, 0.3): Newton's method from 0.19 reaches 0.2"),
    ("IRR({-100,50})", "-0.5", "Newton's method leaves the rates above -1; -100 + 50 / (1 + r) = 0"),
    ("RATE(10,-100,1000,0,1)", "0.0", "ten payments of 100 from the start repay 1000 exactly at rate 0"),
    ("DB(1000000,100000,6,0.5,7)", "#NUM!",
     "the period is truncated to a whole number, and period 0 is #NUM! (Gnumeric 15845.10)"),
    ("DB(1000000,100000,6,1,7)", repr(1e6 * 0.319 * 7 / 12),
     "the documented example, 186083.33: the rate is rounded to three decimals"),
    ("DB(0,0,5,1)", "#NUM!", "a cost of 0 is #NUM! (Gnumeric agrees)"),
    ("DB(-1,0,5,1)", "#NUM!", "a negative cost is #NUM!"),
    ("DDB(2400,300,10,1,)", "480.0", "a factor left empty takes its default, 2 (Gnumeric agrees)"),
    ("VDB(10000,1000,5,2,4,1)", "3500.0",
     "factor 1: from period 2 the straight line over the remaining life, (8000 - 1000) / 4 = 1750, exceeds the "
     "declining 1600, so periods 3 and 4 take 1750 each (Gnumeric agrees)"),
    ("AMORDEGRC(2400,39679,39813,300,1,0.4,1)", "820.0",
     "a useful life of 2.5 years takes the coefficient 1: period 0 takes 351 (134 of the 366 days of 2008), "
     "period 1 0.4 x 2049 = 820 (Gnumeric agrees)"),
    ("AMORDEGRC(2400,39679,39813,300,1,0.5,1)", "981.0",
     "a useful life of 2 years takes the coefficient 1: period 0 takes 439, period 1 0.5 x 1961 = 980.5, rounded "
     "half away from zero (Gnumeric 980)"),
    ("AMORDEGRC(2400,39679,39813,300,1,0.2,1)", "820.0",
     "a useful life of 5 years takes the coefficient 2, the rate 0.4 of the 0.4 row (Gnumeric agrees)"),
    ("AMORDEGRC(2400,39679,39813,300,1,0.15,2)", "#NUM!",
     "basis 2 is not among the bases of the French schedules (Gnumeric 774)"),
    ("AMORLINC(2400,39679,39813,300,1,0.15,2)", "#NUM!",
     "basis 2 is not among the bases of the French schedules (Gnumeric 360)"),
    ("AMORLINC(2400,39679,39813,300,0,0.15,1)", repr(2400 * 0.15 * 134 / 366),
     "actual/actual: 134 of the 366 days of 2008 (Gnumeric agrees)"),
    ("DOLLARDE(1.02,1.5)", repr(1.02), "a fraction of 1.5 counts as 1, which takes no decimals: 0.02 is 0.02 / 1"),
    ("DOLLARDE(1.5,10)", repr(1.5), "a denominator of 10 takes one decimal: 0.5 is 5/10 (Gnumeric agrees)"),
    ("DOLLARDE(1.5,100)", repr(1.5), "a denominator of 100 takes two decimals: 0.5 is 50/100 (Gnumeric agrees)"),
    ("DOLLARFR(1.02,1.5)", repr(1.02), "a fraction of 1.5 counts as 1, which takes no decimals"),
    ("COUPNUM(%s,%s,2,TRUE)" % (D(2011, 1, 1), D(2012, 1, 1)), "2.0", "a logical basis counts as its number (Gnumeric agrees)"),
    ("COUPNUM(%s,%s,TRUE)" % (D(2011, 1, 1), D(2012, 1, 1)), "1.0", "a logical frequency counts as its number (Gnumeric agrees)"),
    ("COUPDAYSNC(%s,%s,2,0)" % (D(2011, 1, 31), D(2021, 8, 31)), "28.0",
     "30/360 counts the days to the next coupon as DAYS360 does: 31 January to 28 February is 28 days (Gnumeric agrees)"),
    ("COUPDAYSNC(%s,%s,2,4)" % (D(2012, 2, 29), D(2020, 8, 31)), "181.0",
     "30E/360: 29 February to 31 August (the 30th) is 181 days (Gnumeric agrees)"),
    ("COUPDAYSNC(%s,%s,2,0)" % (D(2024, 2, 29), D(2026, 2, 28)), "181.0", FEBRUARY_30360),
    ("COUPDAYSNC(%s,%s,2,0)" % (D(2023, 2, 28), D(2027, 8, 31)), "181.0", FEBRUARY_30360),
    ("ACCRINT(%s,%s,%s,0.1,1000,2,1)" % (D(2008, 3, 1), D(2008, 8, 31), D(2008, 5, 1)), repr(50 * 61 / 184),
     "actual/actual: 61 of the 184 days from 29 February to 31 August"),
    ("ACCRINTM(%s,%s,0.1,1000,1)" % (D(2008, 4, 1), D(2009, 6, 15)), repr(100 * 440 / 366),
     "actual/actual takes the 366 days of 2008, the year the span starts in (Gnumeric agrees)"),
    ("PRICE(%s,%s,0.0575,0.065,100,4,3)" % (FEB15, NOV17), repr(bond_price(0, 90, 91.25, 39, 0.0575, 0.065, 4)),
     "the days to the next coupon are the actual days, 90 (Gnumeric agrees)"),
    ("PRICE(%s,%s,0.0575,0.065,100,2,2)" % (FEB15, NOV17), repr(bond_price(92, 90, 180, 20, 0.0575, 0.065, 2)),
     "the days to the next coupon are the actual days, 90 (Gnumeric agrees)"),
    ("PRICE(%s,%s,0.05,0.04,100,2,2)" % (FEB15, D(2008, 5, 15)),
     repr((100 + 2.5) / ((0.04 / 2) * (90 / 180) + 1) - 2.5 * 92 / 180), "one coupon left: the actual 90 days to it (Gnumeric agrees)"),
    ("PRICE(%s,%s,0.05,0.06,100,2,5)" % (FEB15, NOV17), "#NUM!", "a basis above 4 is #NUM!"),
    ("PRICE(-1,%s,0.05,0.06,100,2)" % FEB15, "#VALUE!", "a number below 0 is no date: #VALUE!"),
    ("PRICE(%s,2958466,0.05,0.06,100,2)" % FEB15, "#VALUE!", "a number beyond 2958465 is no date: #VALUE! (Gnumeric agrees)"),
    ("PRICE(%s,%s,0.05,0.06,100,\"2\")" % (FEB15, NOV17), "92.68942169486478",
     "a number typed as text reads as the number (Gnumeric agrees)"),
    ("YIELD(%s,%s,0.0575,99,100,4,3)" % (FEB15, D(2008, 5, 15)),
     repr(((0.0575 / 4 + 1 - 0.99) / 0.99) * (91.25 * 4 / 90)),
     "one coupon left: the closed form with the actual 90 days to it (Gnumeric agrees)"),
    ("YIELD(%s,%s,0.0575,0,100,2)" % (FEB15, D(2016, 11, 15)), "#NUM!", "a price of 0 is #NUM!"),
    ("DURATION(%s,%s,0.0575,0.065,2,2)" % (FEB15, NOV17), repr(bond_duration(90, 180, 20, 0.0575, 0.065, 2)),
     "duration keeps the actual days to the next coupon (90) with actual/360"),
    ("ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,4,2)" % (D(2008, 11, 11), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
     "113.65027773911771", "bases 2 and 3 count their own days in the quasi-coupon periods (Gnumeric agrees)"),
    ("ODDFPRICE(%s,%s,%s,%s,0.0785,0.0625,100,2,1)" % (D(2009, 3, 1), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
     "#NUM!", "settlement on the first coupon date is #NUM!"),
    ("ODDFYIELD(%s,%s,%s,%s,0.0575,84.50,100,2,0)" % (D(2009, 3, 1), D(2021, 3, 1), D(2008, 10, 15), D(2009, 3, 1)),
     "#NUM!", "settlement on the first coupon date is #NUM!"),
    ("ODDLPRICE(%s,%s,%s,0.0375,0.0405,100,2,0)" % (D(2007, 10, 15), D(2008, 6, 15), D(2007, 10, 15)), "#NUM!",
     "settlement on the last interest date is #NUM!"),
    ("ODDLYIELD(%s,%s,%s,0.0375,99.875,100,2,0)" % (D(2007, 12, 24), D(2008, 6, 15), D(2007, 12, 24)), "#NUM!",
     "settlement on the last interest date is #NUM!"),
    ("DISC(%s,%s,99,100)" % (FEB15, D(2008, 5, 15)), "0.04", "30/360: 90 days from 15 February to 15 May"),
    ("DISC(%s,%s,0,100)" % (FEB15, D(2008, 5, 15)), "#NUM!", "a price of 0 is #NUM!"),
    ("INTRATE(%s,%s,-1,1014420,2)" % (FEB15, D(2008, 5, 15)), "#NUM!", "a negative investment is #NUM!"),
    ("YIELDDISC(%s,%s,99.795,100,5)" % (D(2008, 2, 16), D(2008, 3, 1)), "#NUM!", "a basis above 4 is #NUM!"),
    ("PRICEMAT(%s,%s,%s,0.061,0.061,0)" % (FEB15, D(2008, 4, 13), D(2007, 11, 11)),
     repr((100 + 152 / 360 * 100 * 0.061) / (1 + 58 / 360 * 0.061) - 94 / 360 * 0.061 * 100),
     "the documented example, 99.98449888 (30/360: 94 days issued, 58 to go)"),
    ("TBILLEQ(%s,%s,0.0914)" % (D(2008, 3, 31), D(2009, 3, 1)),
     repr(365 * 0.0914 / (360 - 0.0914 * 335)),
     "the documented bond-equivalent yield 365 x rate / (360 - rate x days) over any term (Gnumeric agrees)"),
    ("TBILLEQ(%s,%s,0)" % (D(2008, 3, 31), D(2008, 6, 1)), "#NUM!", "a discount of 0 is #NUM!"),
    ("XIRR({-100,110},{40000,39990})", "#NUM!", "a date before the first date is #NUM!"),
    ("XIRR({100,110},{40000,40365})", "#NUM!", "flows without a negative one are #NUM!"),
    ("IPMT(0.1,3.5,3,1000)", "#NUM!", "a period beyond the number of periods is #NUM! (Gnumeric -18.71)"),
    ("PPMT(0.1,3.5,3,1000)", "#NUM!", "a period beyond the number of periods is #NUM! (Gnumeric -383.40)"),
    ("YIELD(%s,%s,0.05,150,100,2)" % (FEB15, D(2016, 11, 15)), "-0.005658152612720925",
     "a price above the sum of the flows has a negative yield (Gnumeric #NUM!)"),
    ("ACCRINTM(%s,%s,0.1)" % (D(2008, 4, 1), D(2008, 4, 1)), "#NUM!",
     "an issue on the settlement date is #NUM!, as for any issue not before it (Gnumeric 0)"),
]

# CONVERT's documented units, in grams, litres, newtons and joules: the pound is 0.45359237 kg and
# the US gallon 231 cubic inches exactly; Gnumeric keeps older definitions of some.
GALLON = 3.785411784
UNIT = {"lbm": 453.59237, "gal": GALLON, "uk_pt": 0.56826125, "pt": GALLON / 8, "sg": 14593.902937206364,
        "ozm": 453.59237 / 16, "lbf": 0.45359237 * 9.80665, "cal": 4.1868, "c": 4.184, "yr": 31557600,
        "eV": 1.60217653e-19, "BTU": 1055.05585262, "cup": GALLON / 16, "tsp": GALLON / 768}

ENGINEERING_HAND = [
    ('IMSUM("1+2i","3-2i")', '"4"', "the complex functions give texts: \"4\" for a real result (Gnumeric the number 4)"),
    ('IMPRODUCT("i","i")', '"-1"', "the complex functions give texts: \"-1\" for a real result (Gnumeric the number -1)"),
    ('CONVERT(1,"J","e")', "10000000.0", "the erg is 1E-7 J exactly (Gnumeric 9999995.193)"),
    ('CONVERT(1,"atm","mmHg")', "760.0021001785152", "the mmHg is 133.322 Pa (Gnumeric 760)"),
    ('CONVERT(1,"kW","HP")', "1.3410220895950278", "the horsepower is 550 foot-pounds-force per second (Gnumeric 1.34102006)"),
    ('CONVERT(1,"u","g")', "1.66053886e-24", "the atomic mass unit is 1.66053886E-24 g (Gnumeric 1.66053100E-24)"),
    ('CONVERT(1,"flb","J")', "1.3558179483314006", "flb is the foot-pound-force (Gnumeric the foot-poundal)"),
    ('CONVERT(1,"hPa","mmHg")', "0.7500637554192107", "the mmHg is 133.322 Pa (Gnumeric 0.750061708)"),
    ('IMSUB(3.14159265,"1")', '"2.14159265"', "a number operand takes part with its full double"),
    ("BIN2DEC(1.5)", "#NUM!", "a binary number must be whole"),
    ("BIN2DEC(Data!A5)", "0.0", "an empty cell reads as 0"),
    ("ERF(-1)", repr(float(mpmath.erf(-1))), "a negative limit is taken: erf is odd"),
    ("ERF(1,-1)", repr(float(mpmath.erf(-1) - mpmath.erf(1))), "a negative limit is taken: erf is odd"),
    ("ERFC(-1)", repr(float(mpmath.erfc(-1))), "a negative argument is taken: 2 - erfc(1)"),
    ("BESSELI(1.5,-1)", "#NUM!", "a negative order is #NUM!"),
    ("BESSELJ(1.9,-1)", "#NUM!", "a negative order is #NUM!"),
    ("BESSELY(2.5,-1)", "#NUM!", "a negative order is #NUM!"),
    ("BESSELK(1.5,-1)", "#NUM!", "a negative order is #NUM!"),
    ('CONVERT(1,"lbm","kg")', repr(UNIT["lbm"] / 1000), "the pound is 0.45359237 kg exactly"),
    ('CONVERT(0,"C","kK")', "0.27315", "the kelvin takes prefixes"),
    ('CONVERT(1000,"mK","C")', "-272.15", "the kelvin takes prefixes"),
    ('CONVERT(1,"kft","m")', "#N/A", "the foot takes no prefix"),
    ('CONVERT(1,"J","kHPh")', "#N/A", "HPh takes no prefix"),
    ('CONVERT(1,"W","kHP")', "#N/A", "HP takes a prefix only when converting from HP or h"),
    ('CONVERT(1,"m","M")', "#N/A", "a single character is never a prefix"),
    ('CONVERT(1,"m","kg")', "#N/A", "units of different groups are #N/A"),
    ('CONVERT(1,5,"m")', "#N/A", "a number names no unit (Gnumeric agrees)"),
    ('CONVERT(1E308,"km","m")', "#NUM!", "a result beyond the doubles is #NUM!"),
    ('CONVERT(1,"kw","W")', "1000.0", "w is the watt and takes prefixes"),
    ('CONVERT(1,"gal","l")', repr(UNIT["gal"]), "the US gallon is 231 cubic inches"),
    ('CONVERT(1,"uk_pt","pt")', repr(UNIT["uk_pt"] / UNIT["pt"]), "the imperial pint is 0.56826125 l, the US pint an eighth gallon"),
    ('CONVERT(1,"sg","lbm")', repr(UNIT["sg"] / UNIT["lbm"]), "the slug is a pound-force second squared per foot"),
    ('CONVERT(1,"ozm","g")', repr(UNIT["ozm"]), "the ounce is a sixteenth pound"),
    ('CONVERT(1,"ksec","hr")', repr(1000 / 3600), "the second takes prefixes"),
    ('CONVERT(1,"at","Pa")', "101325.0", "at is the standard atmosphere, 101325 Pa"),
    ('CONVERT(1,"p","kPa")', "0.001", "p is the pascal"),
    ('CONVERT(1,"kN","lbf")', repr(1000 / UNIT["lbf"]), "the pound-force is the pound at standard gravity"),
    ('CONVERT(1,"BTU","btu")', "1.0", "btu is BTU"),
    ('CONVERT(1,"cal","c")', repr(UNIT["cal"] / UNIT["c"]), "the IT calorie is 4.1868 J, the thermochemical 4.184 J"),
    ('CONVERT(1,"Wh","wh")', "1.0", "wh is Wh"),
    ('CONVERT(1,"HP","h")', "1.0", "h is HP"),
    ('CONVERT(1,"cel","fah")', "33.8", "cel and fah are C and F"),
    ('CONVERT(1,"kel","C")', "-272.15", "kel is K"),
    ('CONVERT(1,"Mg","lbm")', repr(1e6 / UNIT["lbm"]), "the pound is 0.45359237 kg exactly"),
    ('CONVERT(1,"Tsec","yr")', repr(1e12 / UNIT["yr"]), "the second takes prefixes"),
    ('CONVERT(1,"fJ","eV")', repr(1e-15 / UNIT["eV"]), "the electronvolt is 1.60217653E-19 J"),
    ('CONVERT(1,"aJ","eV")', repr(1e-18 / UNIT["eV"]), "the electronvolt is 1.60217653E-19 J"),
    ('CONVERT(1,"EJ","BTU")', repr(1e18 / UNIT["BTU"]), "the IT BTU is 1055.05585262 J"),
    ('CONVERT(1,"dl","cup")', repr(0.1 / UNIT["cup"]), "the cup is a sixteenth US gallon"),
    ('CONVERT(1,"cl","tsp")', repr(0.01 / UNIT["tsp"]), "the teaspoon is a 768th US gallon"),
    ('CONVERT(TRUE,"m","m")', "#VALUE!", "a Boolean number is #VALUE!"),
    ('CONVERT(,"m","ft")', "0.0", "an empty number is 0 (Gnumeric agrees)"),
    ("COMPLEX(TRUE,2)", "#VALUE!", "a Boolean part is #VALUE!"),
    ('IMAGINARY("")', "#NUM!", "an empty text is no complex number (Gnumeric agrees)"),
    ('IMARGUMENT("0")', "#DIV/0!", "the angle of 0 is #DIV/0!"),
    ("IMCONJUGATE(7)", '"7"', "the complex functions write their results as texts, real ones included (Gnumeric the number 7)"),
    ("IMREAL(TRUE)", "#VALUE!", "a Boolean is #VALUE!"),
    ("IMAGINARY(TRUE)", "#VALUE!", "a Boolean is #VALUE!"),
    ("IMABS(TRUE)", "#VALUE!", "a Boolean is #VALUE!"),
    ("IMCONJUGATE(TRUE)", "#VALUE!", "a Boolean is #VALUE!"),
    ("IMARGUMENT(TRUE)", "#VALUE!", "a Boolean is #VALUE!"),
    ('IMSUM("1+i","2+j")', "#VALUE!", "arguments mixing i and j are #VALUE!"),
    ('IMSUM("1+i",TRUE)', "#VALUE!", "a Boolean is #VALUE!"),
    ('IMSUB("1+i","1+j")', "#VALUE!", "arguments mixing i and j are #VALUE!, as in IMSUM (Gnumeric 0)"),
    ('IMDIV("1","0")', "#DIV/0!", "division by the complex 0 is #DIV/0! (Gnumeric agrees)"),
    ("IMDIV(6,3)", '"2"', "the complex functions write their results as texts, real ones included (Gnumeric the number 2)"),
    ('IMPOWER("0",0)', "#DIV/0!", "0 to the power 0 divides by zero (Gnumeric agrees)"),
    ('IMPOWER("0",2)', '"0"', "0 to a positive power is 0 (Gnumeric the number 0)"),
    ("IMPOWER(2,3)", '"8"', "the complex functions write their results as texts, real ones included (Gnumeric the number 8)"),
    ('IMSQRT("-4")', '"1.22464679914735E-16+2i"', "the root is taken in polar form: 2 cos(pi/2) is not 0"),
    ("IMSQRT(9)", '"3"', "the complex functions write their results as texts, real ones included (Gnumeric the number 3)"),
    ('IMSQRT("-i")', '"0.707106781186548-0.707106781186547i"', "the root is taken in polar form"),
    ('IMEXP("1000")', "#NUM!", "a result beyond the doubles is #NUM!"),
    ('IMCOS("1000i")', "#NUM!", "a result beyond the doubles is #NUM!"),
    ('HEX2OCT("FFE0000000",2)', '"4000000000"', "a negative number ignores places"),
    ('HEX2BIN("FFFFFFFE00",5)', '"1000000000"', "a negative number ignores places"),
    ('CONVERT(1,"eV","J")', repr(UNIT["eV"]), "the electronvolt is 1.60217653E-19 J"),
    ("ERF(30)", "1.0", "erf(30) rounds to 1"),
    ("ERF(0,30)", "1.0", "erf(30) rounds to 1"),
    ("ERFC(30)", "0.0", "erfc(30), 2.6E-393, is below the smallest double"),
    ("ERF(1,)", repr(float(mpmath.erf(1))), "an empty upper limit is left out, as an omitted one (Gnumeric agrees)"),
    ('BIN2HEX(1110,)', '"E"', "an empty number of places is left out, as an omitted one (Gnumeric agrees)"),
    ("BESSELK(0,1)", "#NUM!", "K is defined for x > 0 only"),
    ('CONVERT(1,"W","kh")', "#N/A", "the horsepower takes no prefix"),
    ('CONVERT(1,"J","khh")', "#N/A", "the horsepower-hour takes no prefix"),
    ('CONVERT(1,"HP","kHP")', "#N/A", "the horsepower takes no prefix"),
    ('COMPLEX(1,2,"")', '"1+2i"', "an empty suffix is the default i (Gnumeric #VALUE!)"),
    ("IMSUM(1,2)", '"3"', "the complex functions write their results as texts, real ones included (Gnumeric the number 3)"),
]

COMPLEX_RESULTS = ("COMPLEX(", "IMCONJUGATE(", "IMCOS(", "IMSIN(", "IMDIV(", "IMEXP(", "IMLN(", "IMLOG10(",
                   "IMLOG2(", "IMPOWER(", "IMSQRT(", "IMSUB(")


def literal_arguments(formula):
    """The formula with products and quotients of numbers computed: the test's formula reader takes
    calls, literals, arrays and references, not operators."""
    return re.sub(r"(?<![A-Za-z0-9.!$])(\d+(?:\.\d+)?(?:[*/]\d+(?:\.\d+)?)+)", lambda m: repr(eval(m.group(1))), formula)


def write(path, fixture, gnumeric, textbook, special, hand, adjust):
    gnumeric = [literal_arguments(f) for f in gnumeric]
    hand_formulas = {f for f, _, _ in hand}
    cases = [("x", f) for f in gnumeric if f not in hand_formulas]
    values = function_cases.recalc(cases, fixture)
    version = function_cases.subprocess.run(["ssconvert", "--version"], capture_output=True,
                                            text=True).stdout.split("\n")[0].strip()
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Financial and engineering function cases for test_interp_functions, written by\n")
        out.write("# make_finance_engineering_cases.py. Lines \"cell<TAB>address<TAB>value\" fill the sheet Data;\n")
        out.write("# the others are formula, expected value, relative tolerance, oracle and, for hand rows, why.\n")
        out.write("# Oracles: gnumeric (%s, ssconvert --recalc), scipy (%s), mpmath (%s, 50 digits),\n"
                  % (version, special_version(), mpmath.__version__))
        out.write("# textbook (the formula computed in make_finance_engineering_cases.py), hand (documented).\n")
        for address, value in fixture:
            out.write("cell\t%s\t%s\n" % (address, function_cases.fixture_literal(value)))
        for (_, formula), value in zip(cases, values):
            value = adjust(formula, value)
            out.write("%s\t%s\t%s\tgnumeric\n" % (formula, value, "1e-9" if not value.startswith(("#", '"')) else "0"))
        for formula, value, tolerance in textbook:
            out.write("%s\t%r\t%g\ttextbook\n" % (formula, float(value), tolerance))
        for formula, value, tolerance, oracle in special:
            out.write("%s\t%r\t%g\t%s\n" % (formula, value, tolerance, oracle))
        for formula, expected, why in hand:
            out.write("%s\t%s\t1e-9\thand\t%s\n" % (formula, expected, why))
    print("wrote %s" % path)


def special_version():
    import scipy
    return scipy.__version__


def complex_digits(formula, value):
    """A complex result as the spreadsheet writes it: 15 significant digits per part."""
    if formula.startswith(COMPLEX_RESULTS) and not value.startswith("#"):
        from make_financial_engineering_cases import fifteen_digits
        return fifteen_digits("COMPLEX(", value)
    return value


def main():
    write(os.path.join(HERE, "finance_cases.tsv"), FINANCIAL_FIXTURE, FINANCE_GNUMERIC, annuity_rows(), [],
          FINANCE_HAND, lambda f, v: v)
    write(os.path.join(HERE, "engineering_cases.tsv"), ENGINEERING_FIXTURE, ENGINEERING_GNUMERIC, [],
          special_rows(), ENGINEERING_HAND, complex_digits)


if __name__ == "__main__":
    main()
