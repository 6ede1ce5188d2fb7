#!/usr/bin/python3
"""Writes statistical_cases.tsv, the table of statistical worksheet-function cases (descriptive
statistics, distributions and tests, regression) that test_sheet_functions checks the stand-in
spreadsheet against, in the same way and format as make_function_cases.py.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_statistical_cases.py
"""
import os
import re

from make_function_cases import write_table

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "statistical_cases.tsv")


def column(letter, values, first=1):
    return [("%s%d" % (letter, first + i), v) for i, v in enumerate(values) if v is not None]


# Sheet "Data": A a sample (mean 5, population deviation 2); B numbers, a text, booleans and a
# blank for the "A" rule; C, D two regressors, E twice C (collinear), F a response; G an error;
# H positive values; I1:K2 observed and I4:K5 expected counts; L bins; M, N a discrete
# distribution; O labels for the criteria; P, Q two samples; R a growing series.
FIXTURE = (
    column("A", [2, 4, 4, 4, 5, 5, 7, 9])
    + column("B", [1, "x", True, None, 3, False])
    + column("C", [1, 2, 3, 4, 5, 6, 7, 8])
    + column("D", [3, 1, 4, 1, 5, 9, 2, 6])
    + column("E", [2, 4, 6, 8, 10, 12, 14, 16])
    + column("F", [5.2, 5.9, 9.1, 8.8, 13.2, 17.9, 13.1, 18.8])
    + column("G", [1, "=1/0", 3])
    + column("H", [1.5, 2, 8, 4.5, 3, 6])
    + [("I1", 58), ("J1", 35), ("K1", 7), ("I2", 11), ("J2", 25), ("K2", 23),
       ("I4", 45.35), ("J4", 47.65), ("K4", 7.0), ("I5", 23.65), ("J5", 12.35), ("K5", 23.0)]
    + column("L", [3, 6, 1])
    + column("M", [1, 2, 3, 4])
    + column("N", [0.1, 0.2, 0.3, 0.4])
    + column("O", ["a", "b", "a", "c", "a", "b", "a", "c"])
    + column("P", [19.1, 20.3, 18.7, 21.5, 22.0, 19.9])
    + column("Q", [17.8, 19.2, 18.1, 20.4, 19.6, 18.9])
    + column("R", [3.1, 4.4, 6.5, 9.4, 13.1, 19.2])
)

A = "Data!A1:A8"

CASES = {
    "statistical": [
        # the "A" rule against the plain one
        "AVERAGEA(Data!B1:B6)", "AVERAGE(Data!B1:B6)", "AVERAGEA(1,TRUE,\"3\")", "AVERAGEA(\"x\")",
        "AVERAGEA({1,\"a\",TRUE})", "MAXA(Data!B1:B6)", "MINA(Data!B1:B6)", "MAXA(Data!B4)", "MINA(" + A + ")",
        "MAXA(-1,FALSE)", "AVERAGEA(Data!G1:G3)", "STDEVA(Data!B1:B6)", "STDEVPA(Data!B1:B6)",
        "VARA(Data!B1:B6)", "VARPA(Data!B1:B6)", "VARA(Data!B1:B6,TRUE)",
        # deviations and variances
        "STDEV(" + A + ")", "STDEVP(" + A + ")", "STDEV.S(" + A + ")", "STDEV.P(" + A + ")", "VAR(" + A + ")",
        "VARP(" + A + ")", "VAR.S(" + A + ")", "VAR.P(" + A + ")", "STDEV(1)", "STDEV(Data!G1:G3)",
        "STDEV(2,4,\"6\")", "STDEV(2,4,TRUE)", "STDEV(\"a\",1)", "VAR(Data!B1:B6)", "VARP(5)",
        "STDEV({1,2,3},4)", "MEDIAN({1,\"a\",TRUE,5})", "SUM(LARGE({1,2;3,4},{1,2}))", "STDEV(NA(),1/0)",
        "AVERAGEA(1/0,NA())", "VARPA({1,\"a\",TRUE})",
        # order statistics
        "MEDIAN(" + A + ")", "MEDIAN(1,2,3)", "MEDIAN(Data!B1:B6)", "MEDIAN(Data!Z1:Z3)", "MEDIAN(" + A + ",\"x\")",
        "MODE(" + A + ")", "MODE(1,2,3)", "MODE.SNGL(5,5,3,3)", "INDEX(MODE.MULT(1,2,2,3,3),2)",
        "ROWS(MODE.MULT(1,2,2,3,3,4))", "LARGE(" + A + ",2)", "SMALL(" + A + ",3)", "LARGE(" + A + ",0)",
        "LARGE(" + A + ",9)", "SMALL(" + A + ",1.5)", "LARGE({3,1,2},1)", "SMALL(Data!B1:B6,2)",
        "RANK(4," + A + ")", "RANK(4," + A + ",1)", "RANK.AVG(4," + A + ")", "RANK.AVG(5," + A + ",1)",
        "RANK.EQ(9," + A + ")", "RANK(6," + A + ")",
        "PERCENTILE(" + A + ",0.3)", "PERCENTILE.INC(" + A + ",1)", "PERCENTILE(" + A + ",1.1)",
        "PERCENTILE.EXC(" + A + ",0.3)", "PERCENTILE.EXC(" + A + ",0.05)", "PERCENTILE.EXC(" + A + ",0.95)",
        "QUARTILE(" + A + ",1)", "QUARTILE(" + A + ",3)", "QUARTILE(" + A + ",5)", "QUARTILE.EXC(" + A + ",1)",
        "QUARTILE.EXC(" + A + ",0)", "QUARTILE.INC(" + A + ",2.7)",
        "PERCENTRANK(" + A + ",4)", "PERCENTRANK(" + A + ",6)", "PERCENTRANK(" + A + ",6,5)",
        "PERCENTRANK(" + A + ",10)", "PERCENTRANK(" + A + ",6,0)", "PERCENTRANK.INC(" + A + ",7)",
        "PERCENTRANK.EXC(" + A + ",5)", "PERCENTRANK.EXC(" + A + ",4.5,4)",
        "PERCENTRANK({1,2,3,4,5,6,7,8,9,10},4.5)", "PERCENTRANK({1,2,3,4,5,6,7,8,9,10},1)",
        "TRIMMEAN(" + A + ",0.25)", "TRIMMEAN(" + A + ",0.2)", "TRIMMEAN(" + A + ",1)",
        "TRIMMEAN({4,5,6,7,2,3,4,5,1,2,3},0.2)",
        # moments
        "AVEDEV(" + A + ")", "DEVSQ(" + A + ")", "DEVSQ(Data!H1:H6)", "GEOMEAN(Data!H1:H6)", "GEOMEAN(1,0)",
        "HARMEAN(Data!H1:H6)", "HARMEAN(-1,2)", "KURT(" + A + ")", "KURT(Data!H1:H6)", "KURT(1,2,3)",
        "SKEW(" + A + ")", "SKEW(Data!H1:H6)", "SKEW(1,1,1)", "SKEW.P(" + A + ")", "SKEW.P(Data!H1:H6)",
        # paired data
        "CORREL(Data!C1:C8,Data!F1:F8)", "PEARSON(Data!C1:C8,Data!F1:F8)", "CORREL(Data!C1:C8,Data!F1:F7)",
        "CORREL({1,2},{3,3})", "CORREL(Data!G1:G3,Data!A1:A3)", "COVAR(Data!C1:C8,Data!F1:F8)",
        "COVARIANCE.P(Data!C1:C8,Data!F1:F8)", "COVARIANCE.S(Data!C1:C8,Data!F1:F8)",
        "RSQ(Data!F1:F8,Data!C1:C8)", "SLOPE(Data!F1:F8,Data!C1:C8)", "INTERCEPT(Data!F1:F8,Data!C1:C8)",
        "STEYX(Data!F1:F8,Data!C1:C8)", "FORECAST(10,Data!F1:F8,Data!C1:C8)",
        "FORECAST.LINEAR(10,Data!F1:F8,Data!C1:C8)", "SLOPE(Data!B1:B6,Data!A1:A6)",
        "SLOPE({1,2,3},{2,2,2})", "STEYX({1,2},{3,4})",
        # FREQUENCY, PROB and the small ones
        "INDEX(FREQUENCY(" + A + ",Data!L1:L3),1,1)", "INDEX(FREQUENCY(" + A + ",Data!L1:L3),2,1)",
        "INDEX(FREQUENCY(" + A + ",Data!L1:L3),3,1)", "INDEX(FREQUENCY(" + A + ",Data!L1:L3),4,1)",
        "ROWS(FREQUENCY(" + A + ",Data!L1:L3))", "INDEX(FREQUENCY(" + A + ",Data!Z1),1,1)",
        "PROB(Data!M1:M4,Data!N1:N4,2)", "PROB(Data!M1:M4,Data!N1:N4,2,3)", "PROB({1,2},{0.5,0.6},1)",
        "PROB({1,2},{0.5},1)",
        "STANDARDIZE(42,40,1.5)", "STANDARDIZE(1,2,0)", "FISHER(0.75)", "FISHER(1)", "FISHERINV(0.972955)",
        "PERMUT(100,3)", "PERMUT(3,4)", "PERMUT(5.9,2.1)", "PERMUTATIONA(3,2)",
        # multi-criteria
        "COUNTIFS(Data!O1:O8,\"a\"," + A + ",\">4\")", "COUNTIFS(Data!O1:O8,\"a\")", "COUNTIFS(Data!O1:O10,\"\")",
        "COUNTIFS(Data!O1:O8,\"a\",Data!A1:A7,\">4\")", "COUNTIFS(" + A + ",\">=4\"," + A + ",\"<=5\")",
        "COUNTIFS(Data!B1:B6,\"<>x\")",
        "AVERAGEIFS(" + A + ",Data!O1:O8,\"a\")", "AVERAGEIFS(" + A + ",Data!O1:O8,\"z\")",
        "AVERAGEIFS(" + A + ",Data!O1:O8,\"<>a\"," + A + ",\">4\")", "MAXIFS(" + A + ",Data!O1:O8,\"b\")",
        "MINIFS(" + A + ",Data!O1:O8,\"a\"," + A + ",\">2\")", "MAXIFS(" + A + ",Data!O1:O8,\"z\")",
    ],
    "distribution": [
        "NORMDIST(42,40,1.5,TRUE)", "NORMDIST(42,40,1.5,FALSE)", "NORMDIST(1,0,0,TRUE)",
        "NORM.DIST(42,40,1.5,TRUE)", "NORMSDIST(1.333333)", "NORMSDIST(-8)", "NORM.S.DIST(1.333333,FALSE)",
        "NORM.S.DIST(1.333333,TRUE)", "NORMINV(0.908789,40,1.5)", "NORMINV(0,0,1)", "NORM.INV(0.02,5,2)",
        "NORMSINV(0.908789)", "NORM.S.INV(0.5)", "NORMSINV(1)",
        "LOGNORMDIST(4,3.5,1.2)", "LOGNORM.DIST(4,3.5,1.2,FALSE)", "LOGNORM.DIST(4,3.5,1.2,TRUE)",
        "LOGNORMDIST(0,3.5,1.2)", "LOGINV(0.039084,3.5,1.2)", "LOGNORM.INV(0.5,0,1)",
        "EXPONDIST(0.2,10,TRUE)", "EXPONDIST(0.2,10,FALSE)", "EXPON.DIST(-1,10,TRUE)",
        "GAMMADIST(10.00001131,9,2,FALSE)", "GAMMADIST(10.00001131,9,2,TRUE)", "GAMMA.DIST(3,0.5,1,TRUE)",
        "GAMMADIST(1,0,2,TRUE)", "GAMMAINV(0.068094,9,2)", "GAMMA.INV(0.5,0.5,1)", "GAMMAINV(1.5,9,2)",
        "GAMMALN(4)", "GAMMALN(0)", "GAMMALN.PRECISE(4.5)", "GAMMALN(1E-10)", "GAMMA(2.5)", "GAMMA(-1)",
        "GAMMA(-1.5)", "GAMMA(0.1)",
        "BETADIST(2,8,10,1,3)", "BETADIST(0.5,2,3)", "BETADIST(4,8,10,1,3)", "BETADIST(0.5,0,3)",
        "BETA.DIST(2,8,10,TRUE,1,3)", "BETA.DIST(2,8,10,FALSE,1,3)", "BETA.DIST(0.3,2,3,FALSE)",
        "BETAINV(0.685470581,8,10,1,3)", "BETA.INV(0.5,2,3)", "BETAINV(0,2,3)",
        "BINOMDIST(6,10,0.5,FALSE)", "BINOMDIST(6,10,0.5,TRUE)", "BINOMDIST(11,10,0.5,TRUE)",
        "BINOM.DIST(6.7,10,0.5,FALSE)", "BINOMDIST(3,10,1.5,FALSE)", "BINOMDIST(0,10,0,FALSE)",
        "BINOM.DIST.RANGE(60,0.75,48)", "BINOM.DIST.RANGE(60,0.75,45,50)", "BINOM.DIST.RANGE(60,0.75,50,45)",
        "CRITBINOM(6,0.5,0.75)", "BINOM.INV(6,0.5,0.75)", "CRITBINOM(100,0.3,0.999)", "CRITBINOM(10,0.5,0)",
        "CRITBINOM(10,0.5,1.5)",
        "NEGBINOMDIST(10,5,0.25)", "NEGBINOM.DIST(10,5,0.25,TRUE)", "NEGBINOM.DIST(10,5,0.25,FALSE)",
        "NEGBINOMDIST(10,0,0.25)",
        "HYPGEOMDIST(1,4,8,20)", "HYPGEOM.DIST(1,4,8,20,TRUE)", "HYPGEOM.DIST(1,4,8,20,FALSE)",
        "HYPGEOMDIST(5,4,8,20)", "HYPGEOMDIST(1,4,8,3)",
        "POISSON(2,5,FALSE)", "POISSON(2,5,TRUE)", "POISSON.DIST(2.9,5,TRUE)", "POISSON(2,-1,TRUE)",
        "WEIBULL(105,20,100,TRUE)", "WEIBULL(105,20,100,FALSE)", "WEIBULL.DIST(105,20,100,TRUE)",
        "WEIBULL(-1,20,100,TRUE)",
        "CHIDIST(18.307,10)", "CHIDIST(-1,2)", "CHIDIST(1,0.5)", "CHIDIST(3,2.9)", "CHIINV(0.050001,10)",
        "CHIINV(1,10)", "CHIINV(1.5,10)", "CHISQ.DIST(0.5,1,TRUE)", "CHISQ.DIST(2,3,FALSE)",
        "CHISQ.DIST.RT(18.307,10)", "CHISQ.INV(0.93,1)", "CHISQ.INV(0,1)", "CHISQ.INV.RT(0.050001,10)",
        "CHITEST(Data!I1:K2,Data!I4:K5)", "CHISQ.TEST(Data!I1:K2,Data!I4:K5)", "CHITEST(Data!I1:K2,Data!I4:J5)",
        "CHITEST({1,2,3},{2,2,2})",
        "TDIST(1.96,60,2)", "TDIST(1.96,60,1)", "TDIST(-1,2,1)", "TDIST(1,2,3)", "T.DIST(60,1,TRUE)",
        "T.DIST(8,3,FALSE)", "T.DIST(-1.5,4,TRUE)", "T.DIST.2T(1.96,60)", "T.DIST.2T(-1,60)",
        "T.DIST.RT(1.96,60)", "T.DIST.RT(-1,3)", "TINV(0.05,60)", "TINV(1,10)", "TINV(0,10)", "T.INV(0.75,2)",
        "T.INV(0.1,7)", "T.INV.2T(0.546449,60)",
        "TTEST(Data!P1:P6,Data!Q1:Q6,2,1)", "TTEST(Data!P1:P6,Data!Q1:Q6,2,2)", "TTEST(Data!P1:P6,Data!Q1:Q6,2,3)",
        "TTEST(Data!P1:P6,Data!Q1:Q6,1,3)", "TTEST(Data!P1:P6,Data!Q1:Q6,3,1)", "T.TEST(Data!P1:P6,Data!Q1:Q5,1,2)",
        "TTEST(Data!P1:P6,Data!Q1:Q5,1,1)",
        "FDIST(15.2069,6,4)", "FDIST(-1,6,4)", "FINV(0.01,6,4)", "F.DIST(15.2069,6,4,TRUE)",
        "F.DIST(15.2069,6,4,FALSE)", "F.DIST.RT(15.2069,6,4)", "F.INV(0.01,6,4)", "F.INV.RT(0.01,6,4)",
        "FTEST(Data!P1:P6,Data!Q1:Q6)", "F.TEST(Data!P1:P6," + A + ")", "FTEST({1},{1,2})",
        "ZTEST(" + A + ",4)", "ZTEST(" + A + ",6,2)", "Z.TEST(" + A + ",5.5)",
        "CONFIDENCE(0.05,2.5,50)", "CONFIDENCE.NORM(0.05,2.5,50)", "CONFIDENCE(0.05,2.5,0.5)",
        "CONFIDENCE.T(0.05,1,50)", "CONFIDENCE.T(0.05,1,1)", "GAUSS(2)", "PHI(0.75)",
    ],
    "regression": [
        "INDEX(LINEST(Data!F1:F8,Data!C1:C8),1,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:C8),1,2)",
        "INDEX(LINEST(Data!F1:F8),1,1)", "INDEX(LINEST({1,2,3,4.5},{1,2,3,4}),1,1)",
        "INDEX(LINEST({1,2,3,4.5},{1,2,3,4}),1,2)",
    ] + ["INDEX(LINEST(Data!F1:F8,Data!C1:C8,TRUE,TRUE),%d,%d)" % (r, c) for r in range(1, 6) for c in (1, 2)]
      + ["INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),%d,%d)" % (r, c) for r in range(1, 6) for c in (1, 2, 3)]
      + ["INDEX(LINEST(Data!F1:F8,Data!C1:D8,FALSE,TRUE),%d,%d)" % (r, c) for r in range(1, 6) for c in (1, 2, 3)]
      + [
        "LINEST(Data!F1:F8,Data!C1:C7)", "LINEST(Data!B1:B6)",
        "INDEX(LINEST({3,5,7,9},{1,2,3,4},TRUE,TRUE),4,1)", "INDEX(LINEST({3,5,7,9},{1,2,3,4},TRUE,TRUE),3,2)",
        "INDEX(LINEST({1,3},{1,2},TRUE,TRUE),3,2)", "INDEX(LINEST({1,3},{1,2},TRUE,TRUE),4,2)",
        "INDEX(LINEST({1,2,3,4.5},{1,2,3,4;2,1,0,3}),1,1)", "INDEX(LINEST({1,2,3,4.5},{1,2,3,4;2,1,0,3}),1,3)",
        "INDEX(LINEST(Data!F1:F8,Data!C1:E8,TRUE,TRUE),1,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:E8,TRUE,TRUE),1,3)",
        "INDEX(LINEST(Data!F1:F8,Data!C1:E8,TRUE,TRUE),4,2)",
        "INDEX(LOGEST(Data!R1:R6,Data!C1:C6),1,1)", "INDEX(LOGEST(Data!R1:R6,Data!C1:C6),1,2)",
        "INDEX(LOGEST(Data!R1:R6,Data!C1:C6,TRUE,TRUE),2,1)", "INDEX(LOGEST(Data!R1:R6,Data!C1:C6,TRUE,TRUE),3,1)",
        "INDEX(LOGEST(Data!R1:R6,Data!C1:C6,FALSE),1,1)", "INDEX(LOGEST(Data!R1:R6,Data!C1:C6,FALSE),1,2)",
        "LOGEST({1,-2,3})",
        "TREND(Data!F1:F8,Data!C1:C8,10)", "INDEX(TREND(Data!F1:F8,Data!C1:C8,{9;10}),2)",
        "INDEX(TREND(Data!F1:F8,Data!C1:C8),3)", "TREND(Data!F1:F8,Data!C1:D8,{9,2})",
        "TREND(Data!F1:F8,Data!C1:C8,10,FALSE)", "INDEX(TREND(Data!F1:F8),8)",
        "GROWTH(Data!R1:R6,Data!C1:C6,7)", "GROWTH(Data!R1:R6,,7)", "INDEX(GROWTH(Data!R1:R6),2)",
        "GROWTH(Data!R1:R6,Data!C1:C6,7,FALSE)",
    ],
}

# (family, formula, expected, why Gnumeric is not taken), as in make_function_cases.py.
HAND = [
    ("statistical", "AVERAGEA(1,TRUE,\"3\")", "1.6666666666666667", "a number text typed as an argument counts as its number"),
    ("statistical", "AVERAGEA(\"x\")", "#VALUE!", "a text typed as an argument that is no number is #VALUE!"),
    ("statistical", "STDEV(2,4,\"6\")", "2.0", "a number text typed as an argument counts as its number"),
    ("statistical", "STDEV(2,4,TRUE)", "1.5275252316519468", "a Boolean typed as an argument counts as 1 or 0"),
    ("statistical", "STDEV(\"a\",1)", "#VALUE!", "a text typed as an argument that is no number is #VALUE!"),
    ("statistical", "MEDIAN(Data!A1:A8,\"x\")", "#VALUE!", "a text typed as an argument that is no number is #VALUE!"),
    ("statistical", "SUM(LARGE({1,2;3,4},{1,2}))", "7.0", "an array constant as k computes LARGE for each element"),
    ("statistical", "RANK(6,Data!A1:A8)", "#N/A", "a number that is not in the list has no rank"),
    ("statistical", "CORREL(Data!C1:C8,Data!F1:F7)", "#N/A", "arrays of different sizes give #N/A"),
    ("statistical", "CORREL({1,2},{3,3})", "#DIV/0!", "a list without spread divides by 0"),
    ("statistical", "SLOPE({1,2,3},{2,2,2})", "#DIV/0!", "known x values without spread divide by 0"),
    ("statistical", "STEYX({1,2},{3,4})", "#DIV/0!", "fewer than three points divide by 0"),
    ("statistical", "INDEX(FREQUENCY(Data!A1:A8,Data!L1:L3),1,1)", "1.0", "counts follow the order of the bins as given"),
    ("statistical", "INDEX(FREQUENCY(Data!A1:A8,Data!L1:L3),2,1)", "5.0", "counts follow the order of the bins as given"),
    ("statistical", "INDEX(FREQUENCY(Data!A1:A8,Data!L1:L3),3,1)", "0.0", "counts follow the order of the bins as given"),
    ("statistical", "INDEX(FREQUENCY(Data!A1:A8,Data!Z1),1,1)", "8.0", "without bins the count is that of all the data"),
    ("statistical", "MAXIFS(Data!A1:A8,Data!O1:O8,\"z\")", "0.0", "no selected cell gives 0"),
    ("distribution", "BETAINV(0,2,3)", "#NUM!", "a probability of 0 is outside the domain"),
    ("distribution", "BINOM.DIST.RANGE(60,0.75,50,45)", "#NUM!", "an upper count below the lower one is #NUM!"),
    ("distribution", "HYPGEOMDIST(5,4,8,20)", "#NUM!", "more successes than draws is #NUM!"),
    ("distribution", "CHIDIST(-1,2)", "#NUM!", "a negative x is #NUM!"),
    ("distribution", "TDIST(-1,2,1)", "#NUM!", "a negative x is #NUM!"),
    ("distribution", "CONFIDENCE(0.05,2.5,0.5)", "#NUM!", "the size is cut to 0, below 1"),
    ("distribution", "T.DIST.2T(-1,60)", "#NUM!", "a negative x is #NUM!"),
    ("regression", "GROWTH(Data!R1:R6,,7)", "27.608415797193796", "omitted known x values are 1, 2, 3, ..."),
    ("statistical", "COUNTA(1,TRUE,\"2\",,5)", "5.0", "every argument counts, the empty one too (Gnumeric 4)"),
    ("statistical", "PERMUT(0,0)", "1.0", "no item chosen from none is one arrangement"),
]

# Functions that files store with the "_xlfn." prefix.
PREFIXED = re.compile(r"\b(?<![._])([A-Z]+\.[A-Z0-9.]+|GAUSS|PHI|GAMMA|PERMUTATIONA|MAXIFS|MINIFS)\(")


# Newer functions that Gnumeric does not know, computed through an equivalent of older ones (or
# of Gnumeric's own R.* functions).
EQUIVALENT = {
    "SKEW.P(Data!A1:A8)": "SKEWP(Data!A1:A8)",
    "SKEW.P(Data!H1:H6)": "SKEWP(Data!H1:H6)",
    "FORECAST.LINEAR(10,Data!F1:F8,Data!C1:C8)": "FORECAST(10,Data!F1:F8,Data!C1:C8)",
    "NORM.S.DIST(1.333333,FALSE)": "NORMDIST(1.333333,0,1,FALSE)",
    "NORM.S.DIST(1.333333,TRUE)": "NORMSDIST(1.333333)",
    "GAMMALN.PRECISE(4.5)": "GAMMALN(4.5)",
    "T.DIST(60,1,TRUE)": "R.PT(60,1)",
    "T.DIST(8,3,FALSE)": "R.DT(8,3)",
    "T.DIST(-1.5,4,TRUE)": "R.PT(-1.5,4)",
    "T.DIST.2T(1.96,60)": "TDIST(1.96,60,2)",
    "T.DIST.RT(1.96,60)": "TDIST(1.96,60,1)",
    "T.DIST.RT(-1,3)": "R.PT(-1,3,FALSE)",
    "GAUSS(2)": "NORMSDIST(2)-0.5",
    "PHI(0.75)": "NORMDIST(0.75,0,1,FALSE)",
}


def file_text(formula):
    formula = EQUIVALENT.get(formula, formula)
    return PREFIXED.sub(lambda m: "_xlfn." + m.group(1) + "(", formula)


def main():
    write_table(OUT, FIXTURE, CASES, HAND, "make_statistical_cases.py", file_text=file_text)


if __name__ == "__main__":
    main()
