#!/usr/bin/python3
"""Writes statistics_cases.tsv, the table of statistical function cases that test_interp_functions
checks the interpreter's function library against: formula, expected value, relative tolerance,
the oracle, and why a row was set by hand.

Oracles, computed once here so that the tests need none of them:
- Gnumeric (ssconvert --recalc on a workbook of the same formulas) for the list functions,
  counting, moments, order statistics, tests and regression;
- mpmath (50 digits) for the distribution functions in the middle and both tails, and scipy for
  their inverses; each inverse is also checked against its forward function;
- hand values of the common spreadsheet's documented behaviour where Gnumeric differs.
Rows where Gnumeric disagrees with mpmath or scipy beyond the tolerance are listed as comments.

Run with Debian's python3 (python3-openpyxl, python3-scipy, python3-mpmath) and gnumeric:
    /usr/bin/python3 make_statistics_cases.py
"""
import os
import sys

import mpmath
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "sheet_functions"))
import make_function_cases as function_cases  # noqa: E402  (Gnumeric's recalculation of a table)
import make_statistical_cases as stand_in_cases  # noqa: E402  (the stand-in's statistical fixture)

OUT = os.path.join(HERE, "statistics_cases.tsv")
mpmath.mp.dps = 50


# Sheet Data: the stand-in's statistical fixture (make_statistical_cases.py: A a sample of mean 5,
# B numbers with a text, Booleans and a blank, C, D regressors, F a response, G an error among
# numbers, H positive values, I:K observed and expected counts, L bins, M, N a discrete
# distribution, O labels, P, Q two samples, R a growing series), and S large close values, T every
# kind of cell.
FIXTURE = stand_in_cases.FIXTURE + (
    stand_in_cases.column("S", [1000000001, 1000000002, 1000000003])
    + stand_in_cases.column("T", [1, True, "x", "=NA()"])
    + [("U1", 2), ("U2", 3)]
)

A = "Data!A1:A8"
CF = "Data!C1:C8,Data!F1:F8"

GNUMERIC = [
    # Counting.
    "COUNT(1,TRUE,\"2\",,Data!B3)", "COUNTA(1,TRUE,\"2\",,Data!B3)", "COUNT(Data!T1:T5)", "COUNTA(Data!T1:T5)",
    "COUNT(Data!B1:B6)", "COUNTA(Data!B1:B6)", "COUNTIF(" + A + ",\">4\")", "COUNTIF(Data!O1:O8,\"a\")",
    "COUNTIFS(Data!O1:O8,\"a\",Data!A1:A8,\">4\")", "COUNTIFS(Data!O1:O8,\"a\")", "COUNTIFS(Data!B1:B6,\"<>x\")",
    "COUNTIFS(Data!A1:A8,\">=4\",Data!A1:A8,\"<=5\")",
    "AVERAGEIF(" + A + ",\">4\")", "AVERAGEIF(Data!O1:O8,\"a\"," + A + ")", "AVERAGEIF(" + A + ",\">10\")",
    "AVERAGEIFS(" + A + ",Data!O1:O8,\"a\")", "AVERAGEIFS(" + A + ",Data!O1:O8,\"<>a\"," + A + ",\">4\")",
    "AVERAGEIFS(" + A + ",Data!O1:O8,\"z\")", "AVERAGEIF({1,2,3},\">1\")",
    # Means and moments.
    "AVERAGE(" + A + ")", "AVERAGE(Data!B1:B6)", "AVERAGE(Data!G1:G3)", "AVERAGE(Data!O1:O8)",
    "AVERAGEA(Data!B1:B6)", "AVERAGEA({1,\"a\",TRUE})", "AVERAGE(1,)",
    "VAR(" + A + ")", "VARP(" + A + ")", "STDEV(" + A + ")", "STDEVP(" + A + ")", "VAR(5)", "VARP(5)",
    "VARA(Data!B1:B6)", "VARPA(Data!B1:B6)", "STDEVA(Data!B1:B6)", "STDEVPA(Data!B1:B6)",
    "VAR(Data!S1:S3)", "STDEV(Data!S1:S3)", "VARP(Data!S1:S3)",
    "DEVSQ(" + A + ")", "DEVSQ(Data!S1:S3)", "AVEDEV(" + A + ")", "AVEDEV(Data!O1:O8)",
    "GEOMEAN(Data!H1:H6)", "GEOMEAN(2,8)", "GEOMEAN(-2,8)", "HARMEAN(Data!H1:H6)", "HARMEAN(1,0)",
    "KURT(" + A + ")", "KURT(1,2,3)", "KURT(3,3,3,3,3)", "SKEW(" + A + ")", "SKEW(1,2)", "SKEW(Data!F1:F8)",
    "KURT(Data!F1:F8)",
    "MAX(" + A + ")", "MIN(" + A + ")", "MAX(Data!O1:O8)", "MAX(-5,Data!O1)", "MAXA(-5,Data!O1)",
    "MAXA(Data!B1:B6)", "MINA(Data!B1:B6)", "MIN(Data!G1:G3)", "MAX(TRUE,-3)", "MAXA(-1,FALSE)",
    # Order statistics.
    "MEDIAN(3,1,2)", "MEDIAN(4,1,3,2)", "MEDIAN(" + A + ")", "MEDIAN(Data!B1:B6)",
    "LARGE({5,9,7},1)", "LARGE(" + A + ",2)", "LARGE(" + A + ",0)", "LARGE(" + A + ",9)", "SMALL({4,1,3},2)",
    "SMALL(" + A + ",3)", "SMALL({4,1,3},0)", "SMALL({4,1,3},4)",
    "MODE(1,2,2,3,3)", "MODE(1,2,3)", "MODE(" + A + ")", "MODE(5)",
    "PERCENTILE({1,2,3,4},0.5)", "PERCENTILE(" + A + ",0.3)", "PERCENTILE({1,2,3,4},1.2)",
    "QUARTILE({1,2,3,4},1)", "QUARTILE({1,2,3,4},3)", "QUARTILE(" + A + ",1)", "QUARTILE({1,2,3,4},1.9)",
    "QUARTILE({1,2,3,4},5)", "QUARTILE(" + A + ",4)",
    "PERCENTRANK({1,2,4},3)", "PERCENTRANK({1,2,3,4},3)", "PERCENTRANK({1,2,3,4},3,1)",
    "PERCENTRANK({1,2,3,4},0)", "PERCENTRANK(" + A + ",4)", "PERCENTRANK(" + A + ",6,5)",
    "PERCENTRANK({1,2,3,4,5,6,7,8,9,10},4.5)",
    "RANK(3,{1,3,3,5})", "RANK(3,{1,3,3,5},1)", "RANK(7," + A + ")", "RANK(7," + A + ",1)",
    "TRIMMEAN({1,2,3,4,100},0.4)", "TRIMMEAN({1,2,3,4,100},0.3)", "TRIMMEAN(" + A + ",0.25)",
    "TRIMMEAN(" + A + ",1)",
    "PROB({1,2},{0.5,0.5},2)", "PROB({1,2},{0.5,0.6},1)", "PROB(Data!M1:M4,Data!N1:N4,2)",
    "PROB(Data!M1:M4,Data!N1:N4,2,3)", "PROB(Data!M1:M4,Data!N1:N4,3,2)",
    "PROB({1,2,3},{0.75,0.75,-0.5},1,2)",
    "INDEX(FREQUENCY({1,2,3,4,5},{4,2}),1,1)", "INDEX(FREQUENCY({1,2,3,4,5},{4,2}),2,1)",
    "INDEX(FREQUENCY({1,2,3,4,5},{4,2}),3,1)", "INDEX(FREQUENCY({1,2,3,4,5},{2,2}),1,1)",
    "INDEX(FREQUENCY({1,2,3,4,5},{2,2}),2,1)",
    # Paired data.
    "CORREL(" + CF + ")", "PEARSON(" + CF + ")", "RSQ(Data!F1:F8,Data!C1:C8)", "COVAR(" + CF + ")",
    "COVAR({1,2,3},{1,2,3})", "CORREL({1,2,3},{1,2,3})", "SLOPE({2,4,6},{1,2,3})", "INTERCEPT({2,4,6},{1,2,3})",
    "FORECAST(4,{2,4,6},{1,2,3})", "SLOPE(Data!F1:F8,Data!C1:C8)", "INTERCEPT(Data!F1:F8,Data!C1:C8)",
    "STEYX(Data!F1:F8,Data!C1:C8)", "FORECAST(10,Data!F1:F8,Data!C1:C8)", "PEARSON({1,2,3},{4,4,4})",
    "SLOPE({1,2,3},{1,2})", "CORREL(Data!S1:S3,{1,2,4})", "SLOPE({1,2,4},Data!S1:S3)",
    # Tests.
    "CHITEST(Data!I1:K2,Data!I4:K5)", "CHITEST({10;20;30},{15;20;25})", "CHITEST(5,5)",
    "FTEST({1,2,3},{2,4,6})", "FTEST(Data!P1:P6,Data!Q1:Q6)", "FTEST({1},{2,3})",
    "TTEST(Data!P1:P6,Data!Q1:Q6,2,1)", "TTEST(Data!P1:P6,Data!Q1:Q6,1,2)", "TTEST(Data!P1:P6,Data!Q1:Q6,2,3)",
    "TTEST(Data!P1:P6,Data!Q1:Q6,2,4)", "TTEST(Data!P1:P6,Data!Q1:Q6,3,2)",
    "ZTEST(" + A + ",4)", "ZTEST(" + A + ",6,1.5)", "ZTEST(Data!O1:O8,1)", "ZTEST({3},1)",
    # Regression.
    "INDEX(LINEST(Data!F1:F8,Data!C1:C8),1,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:C8),1,2)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8),1,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:D8),1,2)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8),1,3)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),2,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),2,2)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),2,3)", "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),3,1)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),3,2)", "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),4,1)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),4,2)", "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),5,1)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),5,2)", "INDEX(LINEST(Data!F1:F8,Data!C1:D8,TRUE,TRUE),3,3)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:C8,FALSE,TRUE),1,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:C8,FALSE,TRUE),2,1)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:C8,FALSE,TRUE),3,1)", "INDEX(LINEST(Data!F1:F8,Data!C1:C8,FALSE,TRUE),4,1)",
    "INDEX(LINEST(Data!F1:F8,Data!C1:C8,FALSE,TRUE),4,2)",
    "INDEX(LINEST({1,3,5},{1,2,3}),1,1)", "LINEST({5})", "INDEX(LINEST({5},{2},FALSE),1,1)",
    "INDEX(LOGEST(Data!R1:R6,Data!C1:C6),1,1)", "INDEX(LOGEST(Data!R1:R6,Data!C1:C6),1,2)",
    "INDEX(LOGEST({2;4;8},{1;2;3}),1,1)", "LOGEST({2;0;8})",
    "INDEX(TREND(Data!F1:F8,Data!C1:C8,{9;10}),2)", "INDEX(TREND(Data!F1:F8),8)",
    "TREND(Data!F1:F8,Data!C1:D8,{9,2})", "TREND(Data!F1:F8,Data!C1:C8,10,FALSE)",
    "GROWTH(Data!R1:R6,Data!C1:C6,7)", "INDEX(GROWTH(Data!R1:R6),2)", "GROWTH(Data!R1:R6,Data!C1:C6,7,FALSE)",
    "TREND({1;3;5},{1;2;3},{4;5})", "GROWTH({2;4;8},{1;2;3},5)", "TREND({2;4},{1;2},{3},FALSE)",
    "TREND({1;3;5},{1;2;3},{4,5})", "TREND({1;3;5},{1;2;3},{\"a\"})",
    # Scalar functions with their argument rules.
    "STANDARDIZE(5,3,2)", "STANDARDIZE(5,3,0)", "FISHER(0.5)", "FISHER(1)", "FISHERINV(0.5)",
    "FISHERINV(25)", "PERMUT(5,2)", "PERMUT(5.9,2)", "PERMUT(0,1)", "PERMUT(3,4)", "PERMUT(100,10)",
    "EXPONDIST(1,2,TRUE)", "EXPONDIST(1,2,FALSE)", "EXPONDIST(-1,2,TRUE)", "EXPONDIST(1,0,TRUE)",
    "EXPONDIST(1,2,\"a\")", "WEIBULL(1,1,1,TRUE)", "WEIBULL(1,0,1,TRUE)", "WEIBULL(2.5,1.5,2,FALSE)",
    "NEGBINOMDIST(2,3,0.5)", "NEGBINOMDIST(2.9,3.9,0.5)", "NEGBINOMDIST(2,0,0.5)",
    "POISSON(2,1,FALSE)", "POISSON(2,1,TRUE)", "POISSON(2.7,1,FALSE)", "POISSON(-1,1,TRUE)",
    "POISSON(2,-1,TRUE)", "GAMMALN(1)", "GAMMALN(0)", "GAMMALN(0.5)",
    "BETADIST(0.5,2,2)", "BETADIST(2,2,2,1,3)", "BETADIST(0.5,0,2)", "BETADIST(4,2,2,1,3)",
    "BETADIST(3,2,2,3,3)", "BETADIST(\"a\",2,2,NA())",
    "BINOMDIST(2.7,5,0.5,TRUE)", "BINOMDIST(2,5,0.5,FALSE)", "BINOMDIST(6,5,0.5,TRUE)",
    "BINOMDIST(3,5,0,TRUE)", "BINOMDIST(3,5,0,FALSE)", "BINOMDIST(0,5,0,FALSE)",
    "CRITBINOM(10,0.5,0.5)", "CRITBINOM(10,0.5,1)", "CRITBINOM(10,1,0.5)",
    "HYPGEOMDIST(1,4,8,20)", "HYPGEOMDIST(5,4,8,20)", "HYPGEOMDIST(0,15,8,20)",
    "CHIDIST(0,3)", "CHIDIST(2,0.5)", "CHIDIST(2,1E+11)", "CHIINV(0,2)", "CHIINV(1.2,2)", "CHIINV(1,2)",
    "CONFIDENCE(0.05,1,100)", "CONFIDENCE(0.05,1,100.9)", "CONFIDENCE(1,1,10)",
    "FDIST(1,5,5)", "GAMMADIST(0,2,1,FALSE)", "GAMMADIST(1,0,1,TRUE)",
    "NORMDIST(0,0,1,TRUE)", "NORMDIST(0,0,1,FALSE)", "NORMDIST(0,0,0,TRUE)", "NORMINV(0,0,1)",
    "NORMSINV(1)", "NORMSDIST(\"a\")", "LOGNORMDIST(1,0,1)", "LOGNORMDIST(0,0,1)", "LOGINV(0.5,0,1)",
    "TDIST(1,0.5,1)", "TDIST(1,10,3)", "TINV(-0.1,10)", "TINV(1.5,10)",
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet's documented behaviour,
# or the value is set by hand.
HAND = [
    ("COUNT(1,TRUE,\"2\",,Data!B3)", "3.0", "the number, the written TRUE and the omitted argument (Gnumeric 2)"),
    ("COUNTA(1,TRUE,\"2\",,Data!B3)", "5.0", "every argument, the omitted one too (Gnumeric 4)"),
    ("AVERAGE(1,)", "0.5", "an omitted argument counts as 0 (Gnumeric 1)"),
    ("MAX(TRUE,-3)", "1.0", "a Boolean written in the formula counts (Gnumeric skips it)"),
    ("SMALL(" + A + ",1.5)", "4.0", "a fractional k is taken to the next rank, as for LARGE (Gnumeric truncates)"),
    ("LARGE({5,9,7},1.2)", "7.0", "a fractional k is taken to the next rank (Gnumeric truncates)"),
    ("LARGE({5,9,7},TRUE)", "9.0", "a logical value typed in the call counts as its number, 1 (Gnumeric agrees)"),
    ("SMALL({4,1,3},TRUE)", "1.0", "a logical value typed in the call counts as its number, 1 (Gnumeric agrees)"),
    ("LARGE({5,9,7},0.5)", "9.0", "a fractional k is taken to the next whole rank; only k <= 0 is #NUM! (Gnumeric #NUM!)"),
    ("SMALL({4,1,3},0.5)", "1.0", "a fractional k is taken to the next whole rank; only k <= 0 is #NUM! (Gnumeric #NUM!)"),
    ("RANK(6," + A + ")", "#N/A", "a number that is not in the list has no rank"),
    ("CORREL({1,2},{3,3})", "#DIV/0!", "a list without spread divides by 0"),
    ("SLOPE({1,2,3},{2,2,2})", "#DIV/0!", "known x values without spread divide by 0"),
    ("STEYX({1,2},{3,4})", "#DIV/0!", "fewer than three points divide by 0"),
    ("INDEX(FREQUENCY(" + A + ",Data!L1:L3),1,1)", "1.0", "counts follow the order of the bins as given"),
    ("INDEX(FREQUENCY(" + A + ",Data!L1:L3),2,1)", "5.0", "counts follow the order of the bins as given"),
    ("INDEX(FREQUENCY(" + A + ",Data!L1:L3),3,1)", "0.0", "counts follow the order of the bins as given"),
    ("INDEX(FREQUENCY(" + A + ",Data!L1:L3),4,1)", "2.0", "counts follow the order of the bins as given"),
    ("CHIDIST(-1,2)", "#NUM!", "a negative x is #NUM!"),
    ("TDIST(-1,2,1)", "#NUM!", "a negative x is #NUM!, as the spreadsheet gives it"),
    ("HYPGEOMDIST(5,4,8,20)", "#NUM!", "more successes than draws is #NUM!"),
    ("CONFIDENCE(0.05,2.5,0.5)", "#NUM!", "a size below 1 is #NUM!"),
    ("BETAINV(0,2,3,1,5)", "#NUM!", "a probability of 0 is #NUM!; only 0 < p <= 1 is taken"),
    ("BETAINV(1,2,3,1,5)", "5.0", "probability 1 gives the upper end B"),
    ("BETAINV(1.5,2,3)", "#NUM!", "a probability above 1 is #NUM!"),
    ("TINV(0,10)", "#NUM!", "probability 0 has no finite quantile"),
    ("FINV(0,5,5)", "#NUM!", "probability 0 has no finite quantile"),
    ("GAMMADIST(0,1,2,FALSE)", "0.5", "the density at 0 for shape 1 is 1 / beta (Gnumeric agrees)"),
    ("WEIBULL(0,1,2,FALSE)", "0.5", "the density at 0 for shape 1 is 1 / beta"),
    ("WEIBULL(0,2,1,FALSE)", "0.0", "the density at 0 above shape 1 is 0"),
    ("STDEV(2,4,\"6\")", "2.0", "a number text written as an argument counts as its number (Gnumeric skips it)"),
    ("STDEV(2,4,TRUE)", "1.5275252316519468", "a Boolean written as an argument counts as 1 (Gnumeric skips it)"),
    ("STDEV(\"a\",1)", "#VALUE!", "a written text that is no number is #VALUE! (Gnumeric skips it)"),
    ("AVERAGEA(1,TRUE,\"3\")", "1.6666666666666667", "a number text written as an argument counts as its number"),
    ("MEDIAN(" + A + ",\"x\")", "#VALUE!", "a written text that is no number is #VALUE! (Gnumeric skips it)"),
    ("MEDIAN(Data!O1:O8)", "#NUM!", "a list without numbers has no median"),
    ("QUARTILE(Data!O1:O8,1)", "#NUM!", "a list without numbers has no quartile"),
    ("PERCENTRANK(Data!O1:O8,1)", "#NUM!", "a list without numbers has no rank"),
    ("PERCENTRANK({5},7)", "#N/A", "an x outside the numbers has no rank (Gnumeric agrees)"),
    ("VAR(1000000001,1000000002,1000000003)", "1.0", "deviations about the mean keep the digits"),
    ("MAX(-1.75E+308)", "-1.75E+308", "the running value starts from the first value"),
    ("MIN(1.75E+308)", "1.75E+308", "the running value starts from the first value"),
    ("MAXA(-1.75E+308)", "-1.75E+308", "the running value starts from the first value"),
    ("MAX()", "0.0", "no value gives 0"),
    ("LINEST({5})", "#NUM!", "one observation cannot fit two coefficients"),
    ("TREND({1;3;5},{1;2;3},{4,5})", "7.0", "with one x variable every new x is a point, in the new x's shape (Gnumeric agrees)"),
    ("TREND({1;3;5},{1;2;3},{\"a\"})", "#VALUE!", "a text among the new x values"),
    ("LOGEST({2;0;8})", "#NUM!", "LOGEST needs positive y values"),
    ("INDEX(LINEST({1;3;5},,TRUE,TRUE),2,1)", "0.0", "a perfect fit has standard errors 0"),
    ("INDEX(LINEST({1;3;5},,TRUE,TRUE),4,1)", "#NUM!", "a perfect fit has no F statistic"),
    ("INDEX(LINEST({1;3;5},,TRUE,TRUE),5,1)", "8.0", "the regression sum of squares"),
    ("INDEX(LINEST({1;3;5},,TRUE,TRUE),4,2)", "1.0", "the residual degrees of freedom"),
    ("INDEX(LINEST({1;3;5},,TRUE,TRUE),3,1)", "1.0", "R squared of a perfect fit"),
    ("ZTEST({1,1,1},1)", "#DIV/0!", "no spread divides by a deviation of 0 (Gnumeric agrees)"),
    ("ZTEST(Data!O1:O8,1)", "#N/A", "a list without numbers"),
    ("FTEST({1},{2,3})", "#DIV/0!", "one number has no variance"),
    ("CHITEST(5,5)", "#NUM!", "single cells have no degrees of freedom"),
    ("BETADIST(\"a\",2,2,NA())", "#VALUE!", "the arguments are read in their order: the text comes before the error (Gnumeric agrees)"),
    ("EXPONDIST(1,2,\"a\")", "#VALUE!", "a text that is no number is #VALUE!"),
    ("NORMSDIST(\"a\")", "#VALUE!", "a text that is no number is #VALUE!"),
    ("NORMSDIST(\"1\")", "0.8413447460685429", "a number text written as an argument is its number"),
    ("PERMUT(0,0)", "1.0", "no item chosen from none is one arrangement"),
    ("AVEDEV(Data!O1:O8)", "#NUM!", "no number to deviate from (Gnumeric agrees)"),
    ("AVERAGEIF({1,2,3},\">1\")", "#VALUE!", "the range must be a reference: an array of values is #VALUE! (Gnumeric 2.5)"),
    ("PEARSON({1,2,3},{4,4,4})", "#DIV/0!", "a list without spread divides by 0 (Gnumeric #VALUE!)"),
    ("SLOPE({1,2,3},{1,2})", "#N/A", "lists of different sizes are #N/A (Gnumeric #VALUE!)"),
    ("CRITBINOM(10,0.5,1)", "10.0", "alpha may be 1: only alpha below 0 or above 1 is #NUM! (Gnumeric 10)"),
    ("CRITBINOM(10,1,0.5)", "10.0", "a probability of 1 makes every trial a success (Gnumeric 10)"),
    ("HYPGEOMDIST(0,15,8,20)", "#NUM!", "at least 3 successes are forced in 15 draws (Gnumeric 0)"),
    ("CHIDIST(2,1E+11)", "#NUM!", "degrees of freedom above 1e10 are refused (Gnumeric 1)"),
    ("CHIDIST(2,2E+10)", "#NUM!", "degrees of freedom above 1e10 are refused (Gnumeric 1)"),
    ("FDIST(1.5,1E+10,7)", "#NUM!", "F's degrees of freedom from 1e10 on are refused (Gnumeric 0.2994)"),
    ("FINV(0.5,2.9,1E+10)", "#NUM!", "F's degrees of freedom from 1e10 on are refused (Gnumeric 0.6931)"),
    ("CONFIDENCE(1,1,10)", "#NUM!", "alpha must lie strictly between 0 and 1 (Gnumeric 0)"),
    # Huge numbers: a value that no double holds is #NUM!, never an infinity or a hang.
    ("PERMUT(1E+300,5)", "#NUM!", "the count overflows"),
    ("STDEV(1E+308,-1E+308)", "#NUM!", "the sum of squares overflows"),
    ("AVERAGE(1E+308,1E+308)", "#NUM!", "the sum overflows"),
    ("EXPONDIST(1E+308,1E+308,TRUE)", "1.0", "lambda x beyond the doubles lies in the far tail: all of the mass (Gnumeric agrees)"),
    ("LOGNORMDIST(1E+308,0,1E-308)", "1.0", "a standardised value beyond the doubles lies in the upper tail (Gnumeric agrees)"),
    ("GAMMAINV(0.5,1E+300,1)", "1e+300", "a huge shape is normal about its mean, 1E+300 to the doubles' precision (Gnumeric agrees)"),
    ("POISSON(1E+15,1E+15,TRUE)", "#NUM!", "a mean beyond what the series can sum to full precision (Gnumeric 0.5000000084)"),
    ("LARGE({1,2},1E+300)", "#NUM!", "k beyond the list"),
    ("PERCENTRANK({1,2,3},2,1E+300)", "#NUM!", "a significance beyond any double's digits"),
    ("VAR(1E+200,1E+200)", "0.0", "equal values have no spread, however large"),
]


def mp(x):
    return mpmath.mpf(x)


def q(v):
    return float(v)


# Distribution rows: (formula, oracle value, relative tolerance, oracle name).
def invert(f, target, guess, increasing):
    """The x > 0 with f(x) = target, by the secant method on ln f(e^u) - ln target in 50-digit
    arithmetic, started from the guess (scipy's value, or one near it)."""
    target = mp(target)
    h = lambda u: mpmath.log(f(mpmath.exp(u))) - mpmath.log(target)
    u0 = mpmath.log(mp(guess))
    u1 = u0 + mp("1e-6")
    h0, h1 = h(u0), h(u1)
    for _ in range(100):
        if h1 == h0:
            break
        u2 = u1 - h1 * (u1 - u0) / (h1 - h0)
        u0, h0 = u1, h1
        u1, h1 = u2, h(u2)
        if abs(u1 - u0) < mp("1e-25"):
            break
    return mpmath.exp(u1)


def inverse_row(formula, f, p, guess, increasing, scipy_value, tol=1e-10):
    """A quantile row: the mpmath inverse; scipy's value is listed when it differs."""
    v = float(invert(f, p, guess if guess > 0 else 1, increasing))
    note = ""
    if not abs(scipy_value - v) <= tol * abs(v):
        note = "scipy gives %r" % scipy_value
    return (formula, v, tol, "mpmath", note)


def distribution_rows():
    rows = []
    ncdf = lambda z: mpmath.ncdf(mp(z))
    for z in [-37.5, -8.2, -1.5, 0, 0.3, 3, 8.2]:
        # erfc near the bottom of the normal range keeps about 12 digits.
        rows.append(("NORMSDIST(%r)" % z, q(ncdf(z)), 1e-11 if z < -37 else 1e-13, "mpmath"))
    for p in [1e-300, 1e-12, 1e-7, 1e-8, 0.025, 0.5, 0.9, 1 - 1e-7, 1 - 1e-12]:
        z = -mpmath.sqrt(2) * mpmath.erfinv(1 - 2 * mp(p))
        rows.append(("NORMSINV(%r)" % p, q(z), 1e-13, "mpmath"))
        if p > 1e-300:
            rows.append(("NORMSDIST(NORMSINV(%r))" % p, p, 1e-12, "inverse"))
    for x, m, s, c in [(1, 0, 1, "TRUE"), (1, 0, 1, "FALSE"), (-20, 3, 2, "TRUE"), (50, 3, 2, "FALSE")]:
        w = (mp(x) - m) / s
        v = mpmath.ncdf(w) if c == "TRUE" else mpmath.npdf(w) / s
        rows.append(("NORMDIST(%r,%r,%r,%s)" % (x, m, s, c), q(v), 1e-13, "mpmath"))
    for p in [1e-12, 1e-7, 0.5, 1 - 1e-7]:
        z = -mpmath.sqrt(2) * mpmath.erfinv(1 - 2 * mp(p))
        rows.append(("NORMINV(%r,3,2)" % p, q(3 + 2 * z), 1e-13, "mpmath"))
        rows.append(("LOGINV(%r,0.5,0.25)" % p, q(mpmath.exp(mp(0.5) + mp(0.25) * z)), 1e-13, "mpmath"))
    for x in [1e-5, 0.5, 1.6487212707, 40]:
        rows.append(("LOGNORMDIST(%r,0.5,0.25)" % x, q(mpmath.ncdf((mpmath.log(mp(x)) - mp(0.5)) / mp(0.25))),
                     1e-12, "mpmath"))
    rows.append(("CONFIDENCE(1E-07,1,1)", q(-mpmath.sqrt(2) * mpmath.erfinv(2 * mp(5e-8) - 1)), 1e-13, "mpmath"))
    rows.append(("CONFIDENCE(0.05,1,100)", q(-mpmath.sqrt(2) * mpmath.erfinv(2 * mp(0.025) - 1) / 10), 1e-13,
                 "mpmath"))
    # Chi-square: upper tails over x for degrees of freedom 1, 2.9 (2), 1e5 and 1e10.
    chi = lambda x, d: mpmath.gammainc(mp(d) / 2, mp(x) / 2, mpmath.inf, regularized=True)
    for d, xs in [(1, [1e-10, 0.5, 3.84, 60]), (2.9, [2, 50]), (1e5, [9e4, 1e5, 1.02e5, 1.1e5]),
                  (1e10, [1e10 - 2e5, 1e10, 1e10 + 5e5])]:
        dd = int(d)
        for x in xs:
            rows.append(("CHIDIST(%r,%r)" % (x, d), q(chi(x, dd)), 1e-9, "mpmath"))
    for d in [1, 2.9, 1e5, 1e10]:
        dd = int(d)
        for p in [1e-12, 1e-7, 0.5, 1 - 1e-7]:
            sv = float(stats.chi2.isf(p, dd))
            rows.append(inverse_row("CHIINV(%r,%r)" % (p, d), lambda x, dd=dd: chi(x, dd), p, sv, False, sv))
            rows.append(("CHIDIST(CHIINV(%r,%r),%r)" % (p, d, d), p, 1e-8, "inverse"))
    # Student t: two tails and one.
    t2 = lambda x, d: mpmath.betainc(mp(d) / 2, mp(0.5), 0, mp(d) / (mp(d) + mp(x) ** 2), regularized=True)
    for d, xs in [(1, [0.5, 1000]), (2.9, [1.5, 30]), (10, [1, 12.492]), (1e5, [2, 7]), (1e10, [2, 7])]:
        dd = int(d)
        for x in xs:
            rows.append(("TDIST(%r,%r,2)" % (x, d), q(t2(x, dd)), 1e-9, "mpmath"))
            rows.append(("TDIST(%r,%r,1)" % (x, d), q(t2(x, dd) / 2), 1e-9, "mpmath"))
    for d in [1, 2.9, 10, 1e5, 1e10]:
        dd = int(d)
        for p in [1e-12, 2e-7, 0.5, 1 - 1e-7]:
            sv = float(stats.t.isf(p / 2, dd))
            rows.append(inverse_row("TINV(%r,%r)" % (p, d), lambda x, dd=dd: t2(x, dd), p, sv, False, sv))
            rows.append(("TDIST(TINV(%r,%r),%r,2)" % (p, d, d), p, 1e-8, "inverse"))
    # F: upper tails and quantiles.
    fu = lambda x, a, b: mpmath.betainc(mp(b) / 2, mp(a) / 2, 0, mp(b) / (mp(b) + mp(a) * mp(x)), regularized=True)
    for a, b, xs in [(5, 5, [1, 0.01, 1240.2]), (1, 2.9, [3]), (3, 1e5, [1, 8]), (1e9, 7, [1.5])]:
        for x in xs:
            rows.append(("FDIST(%r,%r,%r)" % (x, a, b), q(fu(x, int(a), int(b))), 1e-9, "mpmath"))
    for a, b in [(5, 5), (1, 2.9), (3, 1e5), (2.9, 1e9)]:
        for p in [1e-12, 1e-7, 0.5, 1 - 1e-7]:
            sv = float(stats.f.isf(p, int(a), int(b)))
            guess = float(stats.f.isf(p, int(a), min(int(b), 100000)))
            rows.append(inverse_row("FINV(%r,%r,%r)" % (p, a, b), lambda x, a=a, b=b: fu(x, int(a), int(b)), p, guess,
                                    False, sv))
            rows.append(("FDIST(FINV(%r,%r,%r),%r,%r)" % (p, a, b, a, b), p, 1e-8, "inverse"))
    # Gamma and beta.
    for x, al, be in [(2, 1, 1), (1e-8, 2.5, 3), (40, 2.5, 3), (1e6, 1e6, 1), (3e6, 1.5e6, 2)]:
        rows.append(("GAMMADIST(%r,%r,%r,TRUE)" % (x, al, be),
                     q(mpmath.gammainc(mp(al), 0, mp(x) / be, regularized=True)), 1e-9, "mpmath"))
        rows.append(("GAMMADIST(%r,%r,%r,FALSE)" % (x, al, be),
                     q(mp(x) ** (al - 1) * mpmath.exp(-mp(x) / be) / (mp(be) ** al * mpmath.gamma(al))), 1e-9,
                     "mpmath"))
    for p, al, be in [(1e-12, 2.5, 3), (1e-7, 2.5, 3), (0.5, 1, 1), (1 - 1e-7, 2.5, 3), (0.999999, 1, 1e6),
                      (0.3, 1e5, 2)]:
        sv = float(stats.gamma.ppf(p, al, scale=be))
        rows.append(inverse_row("GAMMAINV(%r,%r,%r)" % (p, al, be),
                                lambda x, al=al, be=be: mpmath.gammainc(mp(al), 0, x / be, regularized=True), p, sv,
                                True, sv))
        rows.append(("GAMMADIST(GAMMAINV(%r,%r,%r),%r,%r,TRUE)" % (p, al, be, al, be), p, 1e-8, "inverse"))
    for x, a, b in [(0.2, 2, 3), (1e-6, 0.5, 4), (0.999, 3, 0.5), (0.3, 200, 400)]:
        rows.append(("BETADIST(%r,%r,%r)" % (x, a, b), q(mpmath.betainc(a, b, 0, mp(x), regularized=True)), 1e-9,
                     "mpmath"))
    for p, a, b in [(1e-12, 2, 3), (1e-7, 0.5, 4), (0.5, 2, 3), (1 - 1e-7, 3, 0.5)]:
        sv = float(stats.beta.ppf(p, a, b))
        if p < 0.5:
            rows.append(inverse_row("BETAINV(%r,%r,%r)" % (p, a, b),
                                    lambda x, a=a, b=b: mpmath.betainc(a, b, 0, x, regularized=True), p, sv, True, sv))
        else:
            # Near 1 the search runs on 1 - x against the upper tail.
            y = invert(lambda y, a=a, b=b: mpmath.betainc(b, a, 0, y, regularized=True), 1 - mp(p), 1 - sv, True)
            v = float(1 - y)
            note = "" if abs(sv - v) <= 1e-10 * abs(v) else "scipy gives %r" % sv
            rows.append(("BETAINV(%r,%r,%r)" % (p, a, b), v, 1e-10, "mpmath", note))
        rows.append(("BETADIST(BETAINV(%r,%r,%r),%r,%r)" % (p, a, b, a, b), p, 1e-8, "inverse"))
    rows.append(("BETAINV(0.5,2,3,1,5)", 1 + 4 * float(stats.beta.ppf(0.5, 2, 3)), 1e-9, "scipy"))
    # Discrete distributions, where coefficients and powers overflow a plain product.
    binom = lambda k, n, p: mpmath.binomial(n, k) * mp(p) ** k * (1 - mp(p)) ** (n - k)
    for k, n, p in [(1030, 2000, 0.5), (3, 10, 0.2), (0, 1000, 0.3), (500, 1000, 0.5)]:
        rows.append(("BINOMDIST(%r,%r,%r,FALSE)" % (k, n, p), q(binom(k, n, p)), 1e-11, "mpmath"))
        rows.append(("BINOMDIST(%r,%r,%r,TRUE)" % (k, n, p), q(mpmath.fsum(binom(j, n, p) for j in range(k + 1))),
                     1e-9, "mpmath"))
    for n, p, al in [(10, 0.5, 0.5), (2000, 0.5, 0.3), (100000, 0.01, 0.99), (3000000000, 0.5, 0.5)]:
        rows.append(("CRITBINOM(%r,%r,%r)" % (n, p, al), float(stats.binom.ppf(al, n, p)), 0, "scipy"))
    # A symmetric binomial at its centre: P(X <= n/2) = 1/2 + P(X = n/2) / 2.
    for n in [10 ** 8, 10 ** 10, 10 ** 12]:
        rows.append(("BINOMDIST(%d,%d,0.5,TRUE)" % (n // 2, n), q(mp(0.5) + binom(n // 2, n, 0.5) / 2), 1e-9, "mpmath"))
    poi = lambda k, m: mpmath.exp(-mp(m)) * mp(m) ** k / mpmath.factorial(k)
    for k, m in [(200, 200), (2, 1), (0, 800), (1000, 800), (5, 0.001)]:
        rows.append(("POISSON(%r,%r,FALSE)" % (k, m), q(poi(k, m)), 1e-11, "mpmath"))
        rows.append(("POISSON(%r,%r,TRUE)" % (k, m), q(mpmath.gammainc(k + 1, mp(m), mpmath.inf, regularized=True)),
                     1e-9, "mpmath"))
    hyp = lambda s, n, K, N: mpmath.binomial(K, s) * mpmath.binomial(N - K, n - s) / mpmath.binomial(N, n)
    for s, n, K, N in [(1, 4, 8, 20), (500, 1000, 5000, 10000), (0, 50, 30, 2000)]:
        rows.append(("HYPGEOMDIST(%r,%r,%r,%r)" % (s, n, K, N), q(hyp(s, n, K, N)), 1e-10, "mpmath"))
    nb = lambda f, s, p: mpmath.binomial(f + s - 1, s - 1) * mp(p) ** s * (1 - mp(p)) ** f
    for f, s, p in [(2, 3, 0.5), (1000, 400, 0.3), (10, 1, 0.999)]:
        rows.append(("NEGBINOMDIST(%r,%r,%r)" % (f, s, p), q(nb(f, s, p)), 1e-10, "mpmath"))
    for x, l in [(1e-10, 2), (3, 0.5)]:
        rows.append(("EXPONDIST(%r,%r,TRUE)" % (x, l), q(-mpmath.expm1(-mp(l) * x)), 1e-13, "mpmath"))
    for x, a, b in [(1e-8, 1.5, 2), (2.5, 1.5, 2)]:
        rows.append(("WEIBULL(%r,%r,%r,TRUE)" % (x, a, b), q(-mpmath.expm1(-(mp(x) / b) ** a)), 1e-13, "mpmath"))
    for x in [1e-10, 0.999999]:
        rows.append(("FISHER(%r)" % x, q(mpmath.atanh(mp(x))), 1e-12, "mpmath"))
    for y in [1e-10, 3]:
        rows.append(("FISHERINV(%r)" % y, q(mpmath.tanh(mp(y))), 1e-13, "mpmath"))
    for x in [1e-300, 0.5, 171.5, 1e10]:
        rows.append(("GAMMALN(%r)" % x, q(mpmath.loggamma(mp(x))), 1e-13, "mpmath"))
    rows.append(("PERMUT(100,10)", q(mpmath.rf(91, 10)), 1e-15, "mpmath"))
    return rows


def main():
    hand = {f: (e, why) for f, e, why in HAND}
    dist = distribution_rows()
    gnumeric_formulas = [f for f in GNUMERIC if f not in hand]
    everything = gnumeric_formulas + [r[0] for r in dist]
    computed = dict(zip(everything, function_cases.recalc([("case", f) for f in everything], FIXTURE)))
    version = function_cases.subprocess.run(["ssconvert", "--version"], capture_output=True,
                                            text=True).stdout.split("\n")[0]
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Statistical function cases for test_interp_functions, written by make_statistics_cases.py.\n")
        out.write("# Lines \"cell<TAB>address<TAB>value\" fill the sheet Data (a value starting with \"=\" is a\n")
        out.write("# formula); the others are formula, expected value, relative tolerance, oracle and, for hand\n")
        out.write("# rows, why. Oracles: gnumeric (%s, ssconvert --recalc), mpmath (%s, 50 digits),\n"
                  % (version.strip(), mpmath.__version__))
        out.write("# scipy (%s), inverse (the forward function of the row's inverse gives the probability\n"
                  % __import__("scipy").__version__)
        out.write("# back), hand (the common spreadsheet's documented behaviour).\n")
        for address, value in FIXTURE:
            out.write("cell\t%s\t%s\n" % (address, function_cases.fixture_literal(value)))
        for f in GNUMERIC:
            if f in hand:
                continue
            out.write("%s\t%s\t1e-12\tgnumeric\t\n" % (f, computed[f]))
        out.write("# Distribution values in the middle and both tails.\n")
        for row in dist:
            f, v, tol, oracle = row[:4]
            note = row[4] if len(row) > 4 else ""
            g = computed[f]
            try:
                gv = float(g)
                agree = abs(gv - v) <= max(tol, 1e-9) * max(abs(v), 1e-300) if v else gv == 0
            except ValueError:
                agree = False
            if not agree:
                out.write("# Gnumeric gives %s for %s\n" % (g, f))
            if note:
                out.write("# %s for %s\n" % (note[0].upper() + note[1:], f))
            out.write("%s\t%r\t%g\t%s\t\n" % (f, v, tol, oracle))
        out.write("# Set by hand.\n")
        for f, e, why in HAND:
            out.write("%s\t%s\t1e-12\thand\t%s\n" % (f, e, why))


if __name__ == "__main__":
    main()
