#!/usr/bin/python3
"""Writes format_cases.tsv, the table of TEXT(value, code) results that test_sheet_numfmt checks
the number-format renderer against.

The expected texts come from an independent engine: a workbook of TEXT formulas is written with
openpyxl, recalculated by Gnumeric's ssconvert, and read back. Where Gnumeric is known to differ
from the common spreadsheet behaviour (the General width, rounding at 15 significant digits,
the 1900 calendar quirks, "-0", fractions), the expected text is computed by hand and the line
says why.

Run with Debian's python3 (python3-openpyxl) and gnumeric installed:
    /usr/bin/python3 make_format_cases.py
"""
import csv
import os
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "format_cases.tsv")

NUMBER_CODES = [
    "0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.00E+00", "##0.0E+0", "0.000E-00", "0E+0",
    "#,##0,", "0.0,,", "#.##", "#,###", '0 "units"', '"$"#,##0.00', "[$\u20ac-407] #,##0.00",
    "0.00_);(0.00)", "#,##0;[Red]-#,##0", '0;-0;"zero"', '0.0;(0.0);"-"',
    '[<=100]0.0;[>100]"big"', "[Blue][<0]0;[Red]0", "00000", "???.???", "0.0?", "\\$0.00",
    "0*-", "_(0_)", "# ?/?", "# ??/??", "?/8", "0 ??/100",
]
NUMBER_VALUES = [0, 1, -1, 0.5, -0.5, 1.5, 2.5, -2.5, 1234.5678, -1234.5678, 0.000123, 1e15,
                 1.23456789e20, 1e-20, 999.9999, 12345678.9, 0.125, 150]

DATE_CODES = [
    "d", "dd", "ddd", "dddd", "m", "mm", "mmm", "mmmm", "mmmmm", "yy", "yyyy", "m/d/yyyy",
    "d-mmm-yy", "d-mmm", "mmm-yy", "m/d/yyyy h:mm", "yyyy-mm-dd hh:mm:ss", "dddd, mmmm d, yyyy",
    "d.m.yy",
]
DATE_VALUES = [61, 365.5, 36526, 44197.75, 45000.999999, 45000.99999999, 2958465,
               43831.0416666667, 45678.123456]
TIME_CODES = ["h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss", "mm:ss", "[h]:mm:ss", "mm:ss.0",
              "h:mm:ss.00", "[mm]:ss", "[ss]", "hh:mm a/p"]
TIME_VALUES = DATE_VALUES + [0.5, 0.25, 1.5, 0.0000115740740740741, 0.99999, 0.999999999]

EXTRA = [
    (8675309, "###-####"), (2813308004, "(###) ###-####"), (-5, '"$"0'), (12345, "##0.0E+0"),
    (0, "0.00E+00"), (1234567, "#,##0,"), (1234567, "0.0,,"), (0.5, "#.00"), (5, "#.##"),
    (12.5, '[Red]General" kg"'), (-5, "General;-General"), (0.125, "0.00"), (0.5, "0"),
    (-26, "[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General"),
    (-1, "[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General"),
    (30, "[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General"),
    (-0.0001, "0;(0)"), (5, '0;-0;"zero";@'), (1.5, "@"), (1, "0.0%"), (0.0525, "0.0%"),
    (-1234567.891, "#,##0.00"), (1e9, "#,##0"), (0.001, "0.0E+00"), (9.99, "0.0E+00"),
    (-0.000123, "0.00E+00"), (123456, "0.00E-00"), (0.05, "0%"), (-1, "0.00;-0.00;0.00"),
    (3.14159, '"pi = "0.000'), (42, "\\#0"), (7, "[$USD] 0.00"), (1234.5, "$#,##0.00"),
]
# Conditional sections, fractions, General below 0.0001 and elapsed time.
CONDITION_CODES = ['[>5]0;[<=0]0.0', '[>5]"big";0.00', '[>=10]0;[<10]0.0;"other"',
                   '[<0]"neg "0;[>0]"pos "0;"zero"', '[=1]"one";[=2]"two";0', '[<>0]0.0;"nil"']
CONDITION_VALUES = [-7, -1.5, 0, 1, 2, 3, 5, 6, 10, 12.25]
FRACTION_CODES = ["# ?/?", "# ??/??", "?/8", "# ?/4", "??/??", "# ???/???", "0 ?/16"]
FRACTION_VALUES = [0.2, 1.25, -3.3, 5.0625, 0.01, 2.999, 7.4, -0.625]
SMALL_VALUES = [1e-9, -1e-9, 1.5e-8, 2.5e-9, 1.23e-7, 0.000012, 9e-5, 1e-10, 1.234e-7, 0.00001]
ELAPSED_CODES = ["[h]", "[m]", "[s]", "[hh]:mm", "[h]:mm:ss", "[mm]:ss.00"]
ELAPSED_VALUES = [0, 0.75, 1.5, 2.0416666666666665, 43831.5, 0.0000057870370370370]

# (value, code, expected, why Gnumeric is not taken)
HAND = [
    # General: up to 11 characters besides the sign; Gnumeric's TEXT shows 15 digits instead.
    (1 / 3, "General", "0.333333333", "General shows 11 characters"),
    (-1 / 3, "General", "-0.333333333", "General shows 11 characters besides the sign"),
    (2 / 3, "General", "0.666666667", "General shows 11 characters, rounded"),
    (123456789012, "General", "1.23457E+11", "12 integer digits switch General to scientific"),
    (12345678901, "General", "12345678901", "11 integer digits still fit"),
    (99999999999.6, "General", "1E+11", "rounding to 12 digits switches to scientific"),
    (1234.567891234, "General", "1234.567891", "10 significant digits beside the point"),
    (1234567.8915, "General", "1234567.892", "rounded half up in the last place"),
    (0.0001, "General", "0.0001", "0.0001 is still fixed"),
    (0.00012345678, "General", "0.000123457", "nine decimals"),
    (0.00001, "General", "0.00001", "below 0.0001, fixed while every digit fits in 11 characters"),
    (1 / 30000, "General", "3.33333E-05", "six significant digits in scientific"),
    (-1e-7, "General", "-0.0000001", "fixed while every digit fits, with sign"),
    (-1.234e-7, "General", "-1.234E-07", "scientific with sign: the digits do not fit"),
    (1e-9, "General", "0.000000001", "11 characters hold every digit"),
    (-1e-9, "General", "-0.000000001", "11 characters besides the sign hold every digit"),
    (1.5e-8, "General", "0.000000015", "11 characters hold every digit"),
    (1.23e-7, "General", "0.000000123", "11 characters hold every digit"),
    (0.000012, "General", "0.000012", "fixed while every digit fits"),
    (9e-5, "General", "0.00009", "15 significant digits first; then every digit fits"),
    # Fractions (continued): the closest fraction within the denominator's digits, the blank
    # after an empty whole part kept, the sign in front.
    (0.2, "# ?/?", " 1/5", "the blank after an empty whole part stays"),
    (5.0625, "# ?/?", "5 1/9", "1/9 is closer to 0.0625 than 0/1"),
    (-0.625, "# ?/?", "- 5/8", "sign, then the blank after an empty whole part"),
    (0.2, "# ??/??", "  1/5 ", "numerator right-aligned, denominator left-aligned"),
    (0.01, "# ??/??", "  1/99", "1/99 is the closest fraction with two digits"),
    (-0.625, "# ??/??", "-  5/8 ", "sign, blank, numerator right-aligned"),
    (0.2, "# ?/4", " 1/4", "the blank after an empty whole part stays"),
    (-0.625, "# ?/4", "- 3/4", "sign, then the blank after an empty whole part"),
    (0.01, "??/??", " 1/99", "1/99 is the closest fraction with two digits"),
    (0.2, "# ???/???", "   1/5  ", "numerator right-aligned, denominator left-aligned"),
    (0.01, "# ???/???", "   1/100", "the blank after an empty whole part stays"),
    (-0.625, "# ???/???", "-   5/8  ", "sign, blank, numerator right-aligned"),
    (1e11, "General", "1E+11", "12 digits"),
    (1e100, "General", "1E+100", "three-digit exponent"),
    (1.5e-300, "General", "1.5E-300", "tiny number"),
    (0.1 + 0.2, "General", "0.3", "15 significant digits first"),
    (9.999999999999, "General", "10", "rounds up to an integer"),
    (123456.789, "General", "123456.789", "plain"),
    (0, "General", "0", "zero"),
    (-12.5, "", "", "an empty code shows nothing"),
    # Rounding: digits are taken to 15 significant places, then rounded half away from zero.
    # Gnumeric rounds the binary value, which lies just below the half for these.
    (2.675, "0.00", "2.68", "2.675 is 2.67499999999999982 in binary; 15 digits give 2.675"),
    (1.005, "0.00", "1.01", "1.00499999999999989 in binary; 15 digits give 1.005"),
    (0.005, "0.00", "0.01", "half rounds away from zero"),
    (-0.005, "0.00", "-0.01", "half rounds away from zero"),
    (0.005, "#.##", ".01", "half rounds away from zero"),
    (0.005, "0.0?", "0.01", "half rounds away from zero"),
    (1.45, "0.0", "1.5", "1.4499999999999999556 in binary; 15 digits give 1.45"),
    (2 ** 60, "0", "1152921504606850000", "only 15 significant digits are shown"),
    (12345678901234567, "#,##0", "12,345,678,901,234,600", "only 15 significant digits are shown"),
    # A negative number that rounds to zero keeps its sign in a one-section code ("-0");
    # Gnumeric drops it.
    (-0.4, "0", "-0", "a negative value keeps its minus sign"),
    (-0.04, "0.0", "-0.0", "a negative value keeps its minus sign"),
    (-1, "#,##0,", "-0", "scaled to -0.001, shown with its sign"),
    (-0.5, "0.0,,", "-0.0", "scaled to -0.0000005, shown with its sign"),
    (-0.0004, "00000", "-00000", "a negative value keeps its minus sign"),
    (-0.2, "_(0_)", "- 0 ", "the minus sign goes in front of the whole text"),
    (-0.5, "#,##0,", "-0", "scaled to -0.0005, shown with its sign"),
    (-2.5, "#,##0,", "-0", "scaled to -0.0025, shown with its sign"),
    (-1, "0.0,,", "-0.0", "scaled to -0.000001, shown with its sign"),
    (-2.5, "0.0,,", "-0.0", "scaled to -0.0000025, shown with its sign"),
    (-1234.5678, "0.0,,", "-0.0", "scaled to -0.0012345678, shown with its sign"),
    # Conditional sections: a section whose condition admits no positive value shows negative
    # numbers without sign; Gnumeric keeps the sign for "[<=0]".
    (-7, "[>5]0;[<=0]0.0", "7.0", "a [<=0] section carries its own sign"),
    (-1.5, "[>5]0;[<=0]0.0", "1.5", "a [<=0] section carries its own sign"),
    # A value that meets neither of two conditions has no section (a cell shows "#"); Gnumeric
    # takes the first section.
    (1, "[>5]0;[<=0]0.0", "#VALUE!", "no section for a value that meets neither condition"),
    (2, "[>5]0;[<=0]0.0", "#VALUE!", "no section for a value that meets neither condition"),
    (3, "[>5]0;[<=0]0.0", "#VALUE!", "no section for a value that meets neither condition"),
    (5, "[>5]0;[<=0]0.0", "#VALUE!", "no section for a value that meets neither condition"),
    # Zero in a code of only "#" placeholders shows nothing; Gnumeric shows "0".
    (0, "#,###", "", "# shows no digit for zero"),
    (0.125, "#,###", "", "rounds to zero: no digit"),
    (0.000123, "#,###", "", "rounds to zero: no digit"),
    (1e-20, "#,###", "", "rounds to zero: no digit"),
    (-0.3, "#,###", "-", "rounds to zero, sign kept, no digit"),
    # Fractions: the whole part stays apart from the fraction by its blank even when it shows
    # nothing, the best fraction within the denominator's digits is taken, and only 15 digits
    # of a large number show. Gnumeric drops the blank and rounds differently.
    (0.5, "# ?/?", " 1/2", "the blank after an empty whole part stays"),
    (-0.5, "# ?/?", "- 1/2", "the blank after an empty whole part stays"),
    (0.125, "# ?/?", " 1/8", "the blank after an empty whole part stays"),
    (0.5, "# ??/??", "  1/2 ", "numerator right-aligned, denominator left-aligned"),
    (0.125, "# ??/??", "  1/8 ", "numerator right-aligned, denominator left-aligned"),
    (-0.5, "# ??/??", "-  1/2 ", "sign, blank, numerator right-aligned"),
    (12345678.9, "# ?/?", "12345678 8/9", "8/9 is the closest fraction with one digit"),
    (1.23456789e20, "# ?/?", "123456789000000000000    ", "15 significant digits"),
    (1.23456789e20, "# ??/??", "123456789000000000000      ", "15 significant digits"),
    (1.23456789e20, "?/8", "987654312000000000000/8", "15 significant digits"),
    (1.23456789e20, "0 ??/100", "123456789000000000000       ", "15 significant digits"),
    (0.75, "# ?/?", " 3/4", "the blank after an empty whole part stays"),
    (2.75, "# ?/?", "2 3/4", "whole part and fraction"),
    (3, "# ?/?", "3    ", "a whole number keeps the width of the fraction in blanks"),
    (0.3333, "# ??/??", "  1/3 ", "closest fraction with two digits"),
    # The 1900 calendar: serial 0 is 1900-01-00, serial 60 is the 29 February 1900 that the
    # spreadsheet counts, so weekdays before March 1900 are one day off the true calendar;
    # Gnumeric uses the true calendar there.
    (0, "m/d/yyyy", "1/0/1900", "serial 0 is January 0, 1900"),
    (0.5, "yyyy-mm-dd hh:mm:ss", "1900-01-00 12:00:00", "serial 0 is January 0, 1900"),
    (60, "yyyy-mm-dd", "1900-02-29", "the 1900 leap day"),
    (60, "dddd", "Wednesday", "the 1900 leap day"),
    (1, "dddd", "Sunday", "serial 1 is a Sunday"),
    (1, "dddd, mmmm d, yyyy", "Sunday, January 1, 1900", "serial 1 is a Sunday"),
    (31, "ddd d mmm yy", "Tue 31 Jan 00", "one day off the true calendar"),
    (59, "dddd d mmmm", "Tuesday 28 February", "one day off the true calendar"),
    (0.99999, "dddd", "Saturday", "serial 0 is a Saturday"),
    (0.25, "d.m.yy h:mm", "0.1.00 6:00", "serial 0 is January 0, 1900"),
    (-1, "yyyy-mm-dd", "#VALUE!", "no date before serial 0"),
    (-0.5, "h:mm", "#VALUE!", "no time before serial 0"),
    (2958466, "yyyy-mm-dd", "#VALUE!", "no date after 9999-12-31"),
]


def recalc(cases):
    """TEXT(value, code) of each case as Gnumeric computes it."""
    with tempfile.TemporaryDirectory() as tmp:
        book = openpyxl.Workbook()
        sheet = book.active
        for row, (value, code) in enumerate(cases, start=1):
            sheet.cell(row, 1, value)
            sheet.cell(row, 2, code)
            sheet.cell(row, 3).value = "=TEXT(A%d,B%d)" % (row, row)
        source = os.path.join(tmp, "cases.xlsx")
        target = os.path.join(tmp, "cases.csv")
        book.save(source)
        subprocess.run(["ssconvert", "--recalc", source, target], check=True, capture_output=True)
        with open(target, newline="", encoding="utf-8") as handle:
            rows = list(csv.reader(handle))
    if len(rows) != len(cases):
        sys.exit("ssconvert returned %d rows for %d cases" % (len(rows), len(cases)))
    return [row[2] for row in rows]


def main():
    cases = [(v, c) for c in NUMBER_CODES for v in NUMBER_VALUES]
    cases += [(v, c) for c in DATE_CODES for v in DATE_VALUES]
    cases += [(v, c) for c in TIME_CODES for v in TIME_VALUES]
    cases += EXTRA
    cases += [(v, c) for c in CONDITION_CODES for v in CONDITION_VALUES]
    cases += [(v, c) for c in FRACTION_CODES for v in FRACTION_VALUES]
    cases += [(v, "General") for v in SMALL_VALUES]
    cases += [(v, c) for c in ELAPSED_CODES for v in ELAPSED_VALUES]
    hand = {(v, c): (e, why) for v, c, e, why in HAND}
    cases = [case for case in cases if case not in hand]
    results = recalc(cases)
    version = subprocess.run(["ssconvert", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        out.write("# TEXT(value, code) cases for test_sheet_numfmt, written by make_format_cases.py.\n")
        out.write("# Columns, tab-separated: value, code, expected text (taken as it stands, blanks\n")
        out.write("# included); \"#VALUE!\" means TEXT gives an error.\n")
        out.write("# Expected texts: %s, ssconvert --recalc, except the hand-computed\n" % version.strip())
        out.write("# lines at the end, where Gnumeric differs from the common spreadsheet behaviour.\n")
        for (value, code), text in zip(cases, results):
            out.write("%r\t%s\t%s\n" % (value, code, text))
        out.write("# Hand-computed: Gnumeric differs here.\n")
        for value, code, expected, why in HAND:
            out.write("# %s\n" % why)
            out.write("%r\t%s\t%s\n" % (value, code, expected))
    print("wrote %d cases (%d by hand) to %s" % (len(cases) + len(HAND), len(HAND), OUT))


if __name__ == "__main__":
    main()
