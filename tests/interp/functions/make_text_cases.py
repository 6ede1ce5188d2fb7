#!/usr/bin/python3
"""Writes text_cases.tsv, the table of text function cases (CHAR ... VALUE, and CLEAN, DOLLAR,
FIND, FIXED, PROPER, REPT, SEARCH, SUBSTITUTE, TEXT and TRIM, which the interpreter asks the
spreadsheet for) that test_interp_functions checks the interpreter's function library against, as
make_math_cases.py does for the math functions: Gnumeric's ssconvert recalculates a generated
workbook once, and the test also computes each case in the stand-in spreadsheet in process.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_text_cases.py
"""
import os

import make_math_cases as math_cases

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "text_cases.tsv")

# Texts read from cells: Q1 "12", Q2 "  a  b ", Q3 "Straße", Q4 "ÉCOLE été", Q5 "Ωμέγα Жук", Q6 a
# text with control characters.
FIXTURE = math_cases.FIXTURE + [
    ("Q1", "12"), ("Q2", "  a  b "), ("Q3", "Straße"), ("Q4", "ÉCOLE été"), ("Q5", "Ωμέγα Жук"),
    ("Q6", "=\"a\"&CHAR(7)&\"b\"&CHAR(31)&\"c\""), ("Q7", "2007-01-15"),
]

CASES = [
    # CHAR and CODE over the code page.
    "CHAR(65)", "CODE(CHAR(1))", "CHAR(0)", "CHAR(256)", "CHAR(65.9)", "CHAR(\"66\")", "CHAR(128)", "CHAR(150)",
    "CHAR(159)", "CHAR(169)", "CHAR(255)", "CODE(CHAR(128))", "CODE(CHAR(150))", "CODE(CHAR(200))", "CODE(CHAR(255))",
    "CODE(\"A\")", "CODE(\"\")", "CODE(5)", "CODE(TRUE)", "CODE(\"€uro\")", "CODE(#N/A)", "CHAR(#DIV/0!)", "CHAR(-1)",
    # CONCATENATE and EXACT.
    "CONCATENATE(\"a\",1,TRUE)", "CONCATENATE(\"x\",1.5,Data!M1)", "CONCATENATE()", "CONCATENATE(\"a\",#N/A)",
    "EXACT(\"abc\",\"ABC\")", "EXACT(\"abc\",\"abc\")", "EXACT(1,1)", "EXACT(1,\"1\")", "EXACT(TRUE,\"TRUE\")",
    "EXACT(#N/A,1)",
    # LEFT, RIGHT, MID, LEN.
    "LEFT(\"abc\",0)", "LEFT(\"abc\")", "LEFT(\"abc\",99)", "LEFT(\"abc\",-1)", "LEFT(\"abc\",\"2\")", "LEFT(12345,2)",
    "LEFT(\"\")", "RIGHT(\"abc\",99)", "RIGHT(\"abc\")", "RIGHT(\"abc\",2.9)", "RIGHT(\"abc\",-1)", "RIGHT(TRUE,2)",
    "MID(\"abc\",5,2)", "MID(\"abc\",2,0)", "MID(\"abc\",0,1)", "MID(\"abc\",2,-1)", "MID(\"abcdef\",2,3)",
    "MID(\"abc\",3,99)", "MID(\"abc\",\"x\",1)", "MID(1234.5,2,3)",
    "LEN(12)", "LEN(TRUE)", "LEN(1234567.5)", "LEN(0.1+0.2)", "LEN(1E+20)", "LEN(\"\")", "LEN(Data!M1)", "LEN(-0.000001)",
    "LEN(1/3)", "LEN(Data!Q3)",
    # LOWER, UPPER across alphabets.
    "UPPER(\"abc\")", "LOWER(\"ABC\")", "UPPER(Data!Q3)", "LOWER(Data!Q4)", "UPPER(Data!Q4)", "UPPER(Data!Q5)",
    "LOWER(Data!Q5)", "UPPER(1.5)", "LOWER(TRUE)",
    # T and VALUE.
    "T(5)", "T(\"abc\")", "T(TRUE)", "T(#N/A)", "T(Data!Q1)",
    "VALUE(\"12\")", "VALUE(Data!Q1)", "VALUE(TRUE)", "VALUE(Data!M1)", "VALUE(\"x\")", "VALUE(\"1.5E3\")",
    "VALUE(\" 12 \")", "VALUE(\"-3\")", "VALUE(7)", "VALUE(Data!Q7)", "VALUE(\"50%\")",
    # REPLACE.
    "REPLACE(\"abcdef\",2,3,\"X\")", "REPLACE(\"abc\",5,1,\"X\")", "REPLACE(\"abc\",1,0,\"X\")", "REPLACE(\"abc\",0,1,\"X\")",
    "REPLACE(\"abc\",1,-1,\"X\")", "REPLACE(12345,2,2,0)", "REPLACE(\"abc\",2,99,\"\")", "REPLACE(#N/A,1,1,\"x\")",
    # The functions the spreadsheet computes.
    "CLEAN(Data!Q6)", "CLEAN(\"abc\")", "TRIM(Data!Q2)", "TRIM(\"  x  \")", "PROPER(\"hello wORLD o'neil\")",
    "PROPER(Data!Q4)", "REPT(\"ab\",3)", "REPT(\"ab\",0)", "REPT(\"ab\",-1)", "REPT(\"ab\",2.9)",
    "FIND(\"b\",\"abcb\")", "FIND(\"B\",\"abcb\")", "FIND(\"b\",\"abcb\",3)", "FIND(\"b\",\"abcb\",9)", "FIND(\"\",\"abc\")",
    "SEARCH(\"B\",\"abcb\")", "SEARCH(\"b?\",\"abcb\")", "SEARCH(\"z\",\"abc\")", "SEARCH(\"É\",Data!Q4,2)",
    "SUBSTITUTE(\"aaa\",\"a\",\"b\")", "SUBSTITUTE(\"aaa\",\"a\",\"b\",2)", "SUBSTITUTE(\"aaa\",\"a\",\"b\",0)",
    "SUBSTITUTE(\"abc\",\"\",\"x\")",
    "DOLLAR(1234.567)", "DOLLAR(1234.567,1)", "DOLLAR(-1234.567,-2)", "DOLLAR(0.5,\"1\")",
    "FIXED(1234.567)", "FIXED(1234.567,1)", "FIXED(1234.567,1,TRUE)", "FIXED(1234.5,,TRUE)", "FIXED(-0.5)",
    "FIXED(1234.567,-2)", "FIXED(\"x\")",
    "TEXT(1234.567,\"0.00\")", "TEXT(0.25,\"0%\")", "TEXT(1234567.891,\"#,##0.000\")", "TEXT(39083,\"yyyy-mm-dd\")",
    "TEXT(\"abc\",\"@\")", "TEXT(#N/A,\"0\")", "TEXT(-1.5,\"0.0;(0.0)\")",
]

# (formula, expected, why): Gnumeric differs from the common spreadsheet here.
HAND = [
    ("LEN(1E+20)", "5.0", "a number's text is the General format's, \"1E+20\" (Gnumeric 21)"),
    ("LEN(-0.000001)", "9.0", "a number's text is the General format's, \"-0.000001\" (Gnumeric 6)"),
    ("LEN(1/3)", "17.0", "a number's text keeps 15 significant digits (Gnumeric 22)"),
    ("UPPER(Data!Q3)", "\"STRAßE\"", "letters map one for one, so ß stays (Gnumeric STRASSE)"),
    ("T(5)", "\"\"", "T of a number is the empty text (Gnumeric writes 0)"),
    ("T(TRUE)", "\"\"", "T of a Boolean is the empty text (Gnumeric writes 0)"),
    ("VALUE(TRUE)", "#VALUE!", "VALUE takes no Boolean (Gnumeric TRUE)"),
]

# Formulas the stand-in spreadsheet computes differently from the common spreadsheet.
STAND_IN_DIFFERS = {
}


def main():
    math_cases.write_cases(OUT, "Text function", FIXTURE, CASES, HAND, STAND_IN_DIFFERS)


if __name__ == "__main__":
    main()
