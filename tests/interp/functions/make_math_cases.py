#!/usr/bin/python3
"""Writes math_cases.tsv, the table of math and trigonometry function cases that
test_interp_functions checks the interpreter's function library against.

Each case is one formula of literal arguments and references to the sheet Data. Its expected
value comes from an independent engine: a workbook holding the fixture cells and one formula per
case is written with openpyxl, recalculated by Gnumeric's ssconvert and read back. The test also
computes each formula in the stand-in spreadsheet in process. Rows where Gnumeric differs from the
common spreadsheet's behaviour carry the expected value by hand and the reason (DIFFERS below).

COUNTIF cases check the criteria matcher through COUNTIF itself.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_math_cases.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "sheet_functions"))
import make_function_cases as function_cases  # noqa: E402  (Gnumeric's recalculation of a table)

OUT = os.path.join(HERE, "math_cases.tsv")

FIXTURE = [
    ("A1", 1), ("A2", 2), ("A3", 3), ("A4", 4),
    ("B1", 10), ("B2", 20), ("B3", 30), ("B4", 40),
    ("C1", "Apple"), ("C2", "banana"), ("C3", "Cherry"), ("C4", "apple pie"),
    ("D1", True), ("D2", "5"), ("D4", -2.5),
    ("E1", 5), ("E2", "=1/0"), ("E3", 7),
    ("F1", 1), ("G1", 2), ("F2", 3), ("G2", 4),
    ("H1", 2), ("I1", 0), ("H2", 0), ("I2", 4),
    ("J1", 1), ("K1", 2), ("L1", 3), ("J2", 4), ("K2", 5), ("L2", 6),
    ("J4", 1), ("K4", 2), ("J5", 3), ("K5", 4), ("J6", 5), ("K6", 6),
    ("N1", 5), ("N2", "5"), ("N3", True), ("N4", "b"), ("N5", "B"), ("N7", 0), ("N8", False),
    ("N9", "=NA()"), ("N10", "apple"), ("N11", '=""'), ("N12", 4.5), ("N13", "a*c"), ("N14", "abc"),
    ("O1", 1), ("O2", 2), ("O3", 3), ("O4", 4), ("O5", 5), ("O6", 6), ("O7", 7), ("O8", 8),
    ("O9", 9), ("O10", 10), ("O11", 11), ("O12", 12), ("O13", 13), ("O14", 14),
    ("P1", 2), ("P2", 6), ("P3", 0), ("P4", "x"),
]

CASES = [
    # Elementary functions (the edge cases of their domains).
    "ABS(-3)", "ABS(TRUE)", "ABS(2.5)", "ABS(\"-4\")", "ABS(\"x\")", "ABS(#N/A)", "ABS(Data!M1)",
    "ACOS(0.5)", "ACOS(1)", "ACOS(-1)", "ACOS(1.0001)", "ASIN(0.3)", "ASIN(1)", "ASIN(-2)",
    "ATAN(1)", "ATAN(-1E+10)", "COS(0)", "COS(PI())", "COSH(2)", "COSH(-0.5)", "EXP(1)", "EXP(-745)",
    "EXP(710)", "LN(2.5)", "LN(\"2.5\")", "LN(0)", "LN(-1)", "LN(\"abc\")", "LN(TRUE)", "SIGN(-2.5)",
    "SIGN(0)", "SIGN(7)", "SIGN(FALSE)", "SIN(1)", "SIN(-3)", "SINH(1.5)", "SQRT(0)", "SQRT(2)",
    "SQRT(-1)", "SQRT(\"16\")", "TAN(0.5)", "TANH(0.3)", "TANH(-20)", "EXP(Data!A1:A2)",
    # Powers.
    "POWER(2,3)", "POWER(2,0.5)", "POWER(0,-1)", "POWER(0,0)", "POWER(-8,1/3)", "POWER(-8,3)",
    "POWER(TRUE,TRUE)", "POWER(\"2\",\"3\")", "POWER(10,400)", "POWER(2,-1)", "POWER(#DIV/0!,2)",
    "POWER(2,\"x\")", "POWER(0,2)", "POWER(-2,-2)",
    # Derived functions.
    "DEGREES(PI())", "DEGREES(1)", "RADIANS(180)", "RADIANS(-45)", "PI()", "LOG10(1000)", "LOG10(-1)",
    "LOG(8,2)", "LOG(100)", "LOG(5,1)", "LOG(0)", "LOG(2,0.5)", "LOG(9,-3)", "SQRTPI(2)", "SQRTPI(-1)",
    "ACOSH(1)", "ACOSH(10)", "ACOSH(0.5)", "ASINH(-2.5)", "ASINH(-1E+10)", "ASINH(0)", "ATANH(0.5)",
    "ATANH(1)", "ATANH(-0.99)", "ATAN2(0,0)", "ATAN2(0,-3)", "ATAN2(-1,0)", "ATAN2(-1,-1)", "ATAN2(1,2)",
    "ATAN2(-2,3)", "ATAN2(0,2)", "ATAN2(\"1\",1)",
    # Sums and products.
    "SUM(1,TRUE,\"2\")", "SUM(Data!A1:A4)", "SUM(Data!D1:D4)", "SUM(Data!E1:E3)", "SUM(Data!M1:M3)",
    "SUM(Data!A1:A4,5)", "SUM(Data!C1:C4)", "SUM()", "PRODUCT(Data!M1:M3)", "PRODUCT(Data!A1:A4)",
    "PRODUCT(2,\"3\")", "PRODUCT(Data!D1:D4)", "SUMSQ(1,2,3)", "SUMSQ(Data!A1:A4)", "SUMSQ(Data!D1:D4)",
    "SUMPRODUCT(Data!A1:A4,Data!B1:B4)", "SUMPRODUCT({1,\"a\"},{2,3})", "SUMPRODUCT(Data!A1:A4,Data!B1:B3)",
    "SUMPRODUCT(Data!F1:G2,Data!H1:I2)", "SUMPRODUCT(2,3)", "SUMPRODUCT(Data!A1:A4)",
    "SUMPRODUCT(Data!D1:D4,Data!A1:A4)", "SUMPRODUCT(Data!E1:E3,Data!A1:A3)",
    "SUMX2MY2(Data!F1:G2,Data!A1:A4)", "SUMX2MY2(Data!A1:A3,Data!B1:B4)", "SUMX2MY2(Data!A1:A4,Data!B1:B4)",
    "SUMX2PY2(Data!A1:A4,Data!B1:B4)", "SUMXMY2(3,1)", "SUMXMY2(Data!A1:A4,Data!B1:B4)",
    "SUMXMY2(Data!D1:D4,Data!A1:A4)", "SUMX2PY2(Data!A1:A2,Data!J1:K1)",
    "SERIESSUM(2,1,2,{1,2,3})", "SERIESSUM(0.5,0,1,Data!A1:A4)", "SERIESSUM(2,1,1,5)",
    # Conditional sums.
    "SUMIF(Data!A1:A4,\">2\")", "SUMIF(Data!A1:A4,\">2\",Data!B1:B4)", "SUMIF(Data!A1:A4,\">=2\",Data!B1:B3)",
    "SUMIF(Data!C1:C4,\"apple*\",Data!B1:B4)", "SUMIF(Data!C1:C4,\"?anana\",Data!B1:B4)",
    "SUMIF(Data!A1:A4,3,Data!B1:B4)", "SUMIF(Data!A1:A4,\"<>3\",Data!B1:B4)", "SUMIF(Data!D1:D4,TRUE,Data!B1:B4)",
    "SUMIF(Data!D1:D4,\"\",Data!B1:B4)", "SUMIF(Data!A1:A3,\">0\",Data!E1:E3)", "SUMIF(Data!A1:A4,\"<c\",Data!B1:B4)",
    "SUMIF(Data!C1:C4,\"<c\",Data!B1:B4)", "SUMIF(Data!N1:N14,5,Data!O1:O14)",
    "SUMIFS(Data!B1:B4,Data!A1:A4,\">1\",Data!C1:C4,\"*e*\")", "SUMIFS(Data!B1:B4,Data!A1:A4,\">=3\")",
    # Rounding and integer functions.
    "ROUND(2.5,0)", "ROUND(-2.5,0)", "ROUND(1234.5678,-2)", "ROUND(1.25,1.9)", "ROUND(1.005,2)",
    "ROUND(\"2.45\",1)", "ROUND(2.5,\"x\")", "ROUND(123.456,20)", "ROUNDUP(-3.2,0)", "ROUNDUP(3.2001,2)",
    "ROUNDDOWN(-3.7,0)", "ROUNDDOWN(3.789,-1)", "TRUNC(-2.5)", "TRUNC(3.789,2)", "TRUNC(-3.789,-1)",
    "INT(-2.5)", "INT(2.5)", "INT(TRUE)", "MOD(-3,2)", "MOD(3,-2)", "MOD(5,0)", "MOD(5.5,2)",
    "MOD(-7.5,2)", "QUOTIENT(5,0)", "QUOTIENT(-7,2)", "QUOTIENT(7.9,2)", "CEILING(5,0)", "FLOOR(5,0)",
    "FLOOR(0,0)", "CEILING(-2.5,1)", "CEILING(-2.5,-1)", "FLOOR(-2.5,-1)", "FLOOR(-2.5,1)", "CEILING(2.5,-1)",
    "FLOOR(2.5,-1)", "CEILING(4.42,0.05)", "FLOOR(4.42,0.05)", "CEILING(7,2)", "FLOOR(7,2)",
    "EVEN(-1)", "EVEN(0)", "EVEN(1.5)", "EVEN(2)", "ODD(0)", "ODD(2)", "ODD(-0.5)", "ODD(3)",
    "MROUND(11,3)", "MROUND(10,3)", "MROUND(-10,3)", "MROUND(-10,-3)", "MROUND(1.3,0.2)", "MROUND(7.5,5)",
    "MROUND(0,5)", "MROUND(5,0)",
    # Combinatorics and number theory.
    "FACT(5.9)", "FACT(-1)", "FACT(0)", "FACT(170)", "FACT(171)", "FACTDOUBLE(6)", "FACTDOUBLE(7)",
    "FACTDOUBLE(0)", "FACTDOUBLE(301)", "FACTDOUBLE(-1)", "FACTDOUBLE(6.9)", "COMBIN(5,2)",
    "COMBIN(5.9,2.2)", "COMBIN(2,3)", "COMBIN(1000,500)", "COMBIN(1024,512)", "COMBIN(30,0)",
    "COMBIN(-1,0)", "GCD(12,18)", "GCD(12,TRUE)", "GCD(-4,2)", "GCD(Data!M1:M3,8)", "GCD(5.9,10)",
    "GCD(Data!P1:P3)", "GCD(Data!P1:P4)", "GCD(7,0)", "LCM(4,6)", "LCM(Data!P1:P3)", "LCM(0,5)",
    "LCM(3,5,7)", "LCM(-2,3)", "LCM(4,TRUE)", "MULTINOMIAL(2,3,4)", "MULTINOMIAL(2,-1)",
    "MULTINOMIAL(Data!A1:A3)", "MULTINOMIAL(0)", "MULTINOMIAL(1.5,2.5)",
    # Matrices (array results through INDEX).
    "MDETERM({1,2;3,4})", "MDETERM(Data!J1:L2)", "MDETERM({1,2;2,4})", "MDETERM(Data!F1:G2)",
    "MDETERM({2,0,1;1,3,2;1,1,1})", "MDETERM(5)", "MDETERM({1,\"a\";3,4})", "MDETERM(Data!E1:E2)",
    "MINVERSE(4)", "MINVERSE(0)", "MINVERSE({1,2;2,4})", "INDEX(MINVERSE({2,0;0,4}),1,1)",
    "INDEX(MINVERSE({2,0;0,4}),2,2)", "INDEX(MINVERSE({4,7;2,6}),2,1)", "INDEX(MINVERSE(Data!F1:G2),1,2)",
    "INDEX(MMULT(Data!J1:L2,Data!J4:K6),1,1)", "INDEX(MMULT(Data!J1:L2,Data!J4:K6),2,2)",
    "MMULT(Data!J1:L2,Data!J1:L2)", "MMULT(2,3)", "INDEX(MMULT({1,2},{3;4}),1,1)",
    # Roman numerals.
    "ROMAN(1999)", "ROMAN(4000)", "ROMAN(-1)", "ROMAN(10,5)", "ROMAN(499,1)", "ROMAN(499,4)", "ROMAN(0)",
    "ROMAN(12.9)",
    # Subtotal over references without nested subtotals.
    "SUBTOTAL(9,Data!A1:A4)", "SUBTOTAL(109,Data!A1:A4)", "SUBTOTAL(9.7,Data!A1:A4)", "SUBTOTAL(6,Data!A1:A4)",
    "SUBTOTAL(12,Data!A1:A4)", "SUBTOTAL(0,Data!A1:A4)", "SUBTOTAL(#N/A,Data!A1:A4)",
    # The criteria matcher, counted over Data!N1:N14.
] + ["COUNTIF(Data!N1:N14,%s)" % c for c in [
    "5", "\"5\"", "\">4\"", "\">=5\"", "\"<5\"", "\"<>5\"", "\"=5.0\"", "\"5x\"", "\"<>abc\"", "TRUE",
    "\"TRUE\"", "\"1\"", "\"b\"", "\"=b\"", "\"<c\"", "\">a\"", "\"a*\"", "\"a?ple\"", "\"*le\"", "\"*\"",
    "\"?\"", "\"\"", "\"=\"", "\"<>\"", "0", "\"0\"", "FALSE", "#N/A", "\"#N/A\"", "\"<>#N/A\"",
    "\"a~*c\"", "\"a*c\"", "\">=4.5\"", "\"<=4.5\"", "\"APPLE\"", "\"=apple\"",
]]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here.
HAND = [
    ("EXP(710)", "#NUM!", "Gnumeric gives infinity; the common spreadsheet #NUM!"),
    ("POWER(10,400)", "#NUM!", "Gnumeric gives infinity; the common spreadsheet #NUM!"),
    ("FACT(171)", "#NUM!", "Gnumeric gives infinity; the common spreadsheet #NUM!"),
    ("FACTDOUBLE(301)", "#NUM!", "Gnumeric gives infinity; the common spreadsheet #NUM!"),
    ("LOG(5,1)", "#DIV/0!", "a base of 1 divides by its logarithm 0: #DIV/0! (Gnumeric #NUM!)"),
    ("SUM(1,TRUE,\"2\")", "4.0", "Booleans and number texts typed as arguments count (Gnumeric skips them)"),
    ("PRODUCT(2,\"3\")", "6.0", "number texts typed as arguments count (Gnumeric skips them)"),
    ("SUMX2MY2(Data!A1:A3,Data!B1:B4)", "#N/A", "arrays of different sizes are #N/A (Gnumeric #VALUE!)"),
    ("SUMIF(Data!A1:A4,\">=2\",Data!B1:B3)", "90.0",
     "the sum range takes the shape of A1:A4 from its first cell, B1:B4 (Gnumeric #VALUE!)"),
    ("SUMIF(Data!N1:N14,5,Data!O1:O14)", "1.0", "a number criterion meets numbers only (Gnumeric also number texts)"),
    ("CEILING(-2.5,1)", "-2.0", "a negative number with a positive significance rounds toward zero (Gnumeric #NUM!)"),
    ("FLOOR(-2.5,1)", "-3.0", "a negative number with a positive significance rounds away from zero (Gnumeric #NUM!)"),
    ("MROUND(1.3,0.2)", "1.4", "the documented example: 1.3 / 0.2 is 6.5, a half that rounds up (Gnumeric 1.2)"),
    ("FACT(5.9)", "120.0", "the argument is truncated (Gnumeric takes the gamma function)"),
    ("GCD(12,TRUE)", "1.0", "a Boolean typed as an argument is its number (Gnumeric skips it)"),
    ("LCM(Data!P1:P3)", "0.0", "a zero makes the least common multiple 0 (Gnumeric #NUM!)"),
    ("LCM(0,5)", "0.0", "a zero makes the least common multiple 0 (Gnumeric #NUM!)"),
    ("MDETERM({1,\"a\";3,4})", "#VALUE!", "a text element is #VALUE! (Gnumeric reads it as 0)"),
    ("SUBTOTAL(109,Data!A1:A4)", "10.0", "codes 101 to 111 are 1 to 11 without hidden rows (Gnumeric lacks them)"),
    ("SUBTOTAL(12,Data!A1:A4)", "#VALUE!", "a code outside the table is #VALUE! (Gnumeric #NUM!)"),
    ("SUBTOTAL(0,Data!A1:A4)", "#VALUE!", "a code outside the table is #VALUE! (Gnumeric #NUM!)"),
    # The add-in's own model functions, which Gnumeric does not have: computed by hand. The add-in
    # registers the same functions with the spreadsheet (checked through xlhost by test_math_eval.py).
    ("DOTPRODUCT(Data!A1:A4,Data!B1:B4)", "300.0", "the add-in's function: 1*10 + 2*20 + 3*30 + 4*40"),
    ("DOTPRODUCT(Data!J1:L2,Data!J4:K6)", "91.0",
     "the add-in's function: as many cells pair in reading order whatever the shapes, 1 + 4 + 9 + 16 + 25 + 36"),
    ("DOTPRODUCT(Data!F1:G2,Data!J1:K4)", "#VALUE!", "the add-in's function: 6 cells are no multiple of 4"),
    ("DOTPRODUCT(Data!A1:A3,Data!J1:L2)", "14.0",
     "the add-in's function: runs of 3 cells give {14; 32}, of which a cell shows the first"),
    ("QUADPRODUCT(Data!A1:A2,Data!A3:A4,Data!F1:G2)", "38.0",
     "the add-in's function: c'x = 3 + 8, x'Qx = 1 + 4 + 6 + 16 with Q read row by row"),
    ("QUADTERM(Data!A1:A2,Data!A3:A4,Data!F1:G2)", "61.0", "the add-in's function: x'Qy = 3 + 8 + 18 + 32"),
    ("GEXP(0.5,2,1,3)", "11.154845485377136", "the add-in's function: (e^(2*0.5) + 1) * 3"),
    ("LX(0.25)", "-1.0986122886681098", "the add-in's function: ln(0.25 / 0.75)"),
    ("POLY3(2,1,-2,0.5,0.25)", "1.0", "the add-in's function: 1 - 2*2 + 0.5*4 + 0.25*8"),
] + [("COUNTIF(Data!N1:N14,%s)" % c, e, why) for c, e, why in [
    ("5", "1.0", "a number criterion meets numbers only (Gnumeric also number texts)"),
    ("\"5\"", "1.0", "a number criterion meets numbers only (Gnumeric also number texts)"),
    ("\"=5.0\"", "1.0", "a number criterion meets numbers only (Gnumeric also number texts)"),
    ("\"<>5\"", "13.0", "an error cell is not equal to 5 (Gnumeric gives #N/A for the whole count)"),
    ("\"<>abc\"", "13.0", "an error cell is not equal to abc (Gnumeric gives #N/A for the whole count)"),
    ("\"=\"", "2.0", "the equals sign alone meets empty cells and empty texts (Gnumeric empty cells only)"),
    ("\"<>\"", "12.0", "every cell but the empty ones (Gnumeric gives #N/A for the whole count)"),
    ("#N/A", "1.0", "an error criterion meets the same error (Gnumeric gives #N/A for the whole count)"),
    ("\"#N/A\"", "1.0", "the text of an error meets that error (Gnumeric counts none)"),
    ("\"<>#N/A\"", "13.0", "every cell but the #N/A (Gnumeric gives #N/A for the whole count)"),
]]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet's documented
# behaviour, with the reason; the test then holds the interpreter to Gnumeric's value alone.
# Formulas the stand-in spreadsheet computes differently from the common spreadsheet's documented
# behaviour, with the reason; the test then holds the interpreter to Gnumeric's value alone.
STAND_IN_DIFFERS = {
}


def write_cases(out_path, title, fixture, formulas, hand, stand_in_differs):
    """Recalculates the formulas (those without a hand row) in Gnumeric and writes the table."""
    cases = [("case", formula) for formula in formulas if formula not in {h[0] for h in hand}]
    results = function_cases.recalc(cases, fixture)
    version = function_cases.subprocess.run(["ssconvert", "--version"], capture_output=True,
                                            text=True).stdout.split("\n")[0]
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# %s cases for test_interp_functions, written by %s.\n"
                  % (title, os.path.basename(sys.argv[0])))
        out.write("# Lines \"cell<TAB>address<TAB>value\" fill the sheet Data (a value starting with \"=\" is a\n")
        out.write("# formula); the others are formula, expected value (Gnumeric %s, ssconvert --recalc) and,\n"
                  % version.strip().replace("ssconvert version ", ""))
        out.write("# when present, why the stand-in spreadsheet differs.\n")
        for address, value in fixture:
            out.write("cell\t%s\t%s\n" % (address, function_cases.fixture_literal(value)))
        for (_, formula), value in zip(cases, results):
            out.write("%s\t%s\t%s\n" % (formula, value, stand_in_differs.get(formula, "")))
        for formula, expected, why in hand:
            out.write("# %s\n%s\t%s\t%s\n" % (why, formula, expected, stand_in_differs.get(formula, "")))
    print("wrote %d cases to %s" % (len(cases) + len(hand), out_path))


def main():
    write_cases(OUT, "Math function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
