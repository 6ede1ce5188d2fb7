// Rules of the renderer that the reference table does not cover: display symbols, text
// sections, invalid codes, what a cell shows when a value has no representation, and the
// classification of codes. Expected values are hand-computed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet/numfmt.h"

namespace {

using sheet::FormatNumber;
using sheet::FormatSymbols;
using sheet::FormatText;
using sheet::TryFormatNumber;

TEST(FormatRules, DisplaySymbolsReplaceThePointAndComma) {
  const FormatSymbols german{L',', L'.'};
  struct Row {
    double value;
    const wchar_t* code;
    const wchar_t* expected;
  } rows[] = {
      {1234567.891, L"#,##0.00", L"1.234.567,89"},
      {0.5, L"General", L"0,5"},
      {1.0 / 3, L"", L"0,333333333"},
      {12345, L"0.00E+00", L"1,23E+04"},
      {0.25, L"0.0%", L"25,0%"},
      {1.5, L"[h]:mm:ss.00", L"36:00:00,00"},
      {-1234.5, L"#,##0.0;(#,##0.0)", L"(1.234,5)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatNumber(row.value, row.code, german), row.expected) << row.code;
  }
  const FormatSymbols french{L',', L'\u00A0'};
  EXPECT_EQ(FormatNumber(1234567.5, L"#,##0.0", french), L"1\u00A0234\u00A0567,5");
}

// Scientific codes with literals between the parts, as saved in a real workbook: the exponent's
// sign and digits stand at its placeholders, several integer placeholders step the exponent,
// percent signs and commas do not scale, "?" pads the exponent with spaces.
TEST(FormatRules, ScientificCodesWithLiteralsMatchSavedWorkbooks) {
  struct Row {
    double value;
    const wchar_t* code;
    const wchar_t* expected;
  } rows[] = {
      {123456.789, L"|#|e-|#|", L"|1|e|5|"},
      {123456.789, L"|#|e+|#|", L"|1|e|+5|"},
      {123456.789, L"|#.#|E+|#|", L"|1.2|E|+5|"},
      {1.23456789e-05, L"|#|e-|#|", L"|1|e|-5|"},
      {123456.789, L"|####.####|e-|#|", L"|12.3457|e|4|"},
      {1.23456789e-05, L"|####.####|e-|#|", L"|1234.5679|e|-8|"},
      {123456.789, L"|0000.0000|e-|0|", L"|0012.3457|e|4|"},
      {123456.789, L"|#######.####|e-|#|", L"|123456.789|e|0|"},
      {123456.789, L"|0,000000.0000|e-|0|", L"|0,123,456.7890|e|0|"},
      {123456.789, L"|?,??????.????|e-|?|", L"|  123,456.789 |e|0|"},
      {123456.789, L"|????.????|e-|?|", L"|  12.3457|e|4|"},
      {123456.789, L"|#e-#,|", L"|1e5|"},
      {123456.789, L"|#,e+#|", L"|1e+5|"},
      {123456.789, L"|#%e-#|", L"|1%e5|"},
      {123456.789, L"|#e-#%|", L"|1e5%|"},
      {0, L"|#|e-|#|", L"|0|e|0|"},
      {0, L"|#e-#,|", L"|0e0|"},
      {0, L"|#.#|e+|?|", L"|0.|e|+0|"},
      {0, L"|####.####|e-|#|", L"|0000.|e|0|"},
      {0, L"|????.????|e-|?|", L"|0000.    |e|0|"},
      {0, L"##0.0E+0", L"0.0E+0"},  // a "0" placeholder: the others stay blank
      {1.2345678e+142, L"|#.#|e+|???|", L"|1.2|e|+142|"},
      {1.2345678e+142, L"|#.#|e+|?????|", L"|1.2|e|+  142|"},
      {1.2345678e-142, L"|#.#|e+|????|", L"|1.2|e|- 142|"},
      {0, L"|#.#|e+|?????|", L"|0.|e|+    0|"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatNumber(row.value, row.code), row.expected) << row.value << " " << row.code;
  }
}

TEST(FormatRules, TextGoesThroughTheTextSection) {
  struct Row {
    const wchar_t* text;
    const wchar_t* code;
    const wchar_t* expected;
  } rows[] = {
      {L"abc", L"0;-0;0;@", L"abc"},
      {L"abc", L"0;-0;0;\"[\" @ \"]\"", L"[ abc ]"},
      {L"abc", L"@", L"abc"},
      {L"abc", L"\"x\"@\"y\"", L"xabcy"},
      {L"abc", L"0.00", L"abc"},                  // no text section: the text itself
      {L"abc", L"0;-0;0;\"t\"", L"t"},            // a fourth section shows even without @
      {L"abc", L"0;@", L"abc"},
      {L"abc", L"0;\"<\"@\">\"", L"<abc>"},
      {L"abc", L"_(@_)", L" abc "},
      {L"abc", L"@*-", L"abc"},
      {L"abc", L"@ @", L"abc abc"},
      {L"", L"\"(\"@\")\"", L"()"},
      {L"abc", L"0;-0;0;@;@", L"abc"},            // five sections do not parse: text as it is
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatText(row.text, row.code), row.expected) << row.code;
  }
}

TEST(FormatRules, NumbersThroughATextOnlyCodeShowAsGeneral) {
  EXPECT_EQ(FormatNumber(1.0 / 3, L"@"), L"0.333333333");
  EXPECT_EQ(FormatNumber(-2, L"\"<\"@\">\""), L"-2");
}

TEST(FormatRules, SpacingFillCurrencyAndColour) {
  struct Row {
    double value;
    const wchar_t* code;
    const wchar_t* expected;
  } rows[] = {
      {5, L"0_)", L"5 "},
      {5, L"*x0", L"5"},
      {5, L"0* ", L"5"},
      {1234.5, L"[$\u20ac-407] #,##0.00", L"\u20ac 1,234.50"},
      {1234.5, L"#,##0.00 [$\u20ac-1]", L"1,234.50 \u20ac"},
      {1234.5, L"[$-409]#,##0", L"1,235"},              // a locale tag alone shows nothing
      {45000, L"[$-407]dd.mm.yyyy", L"15.03.2023"},
      {-5, L"[Color10]0;[Magenta](0)", L"(5)"},
      {5, L"[GREEN]0", L"5"},
      {5, L"\\\"0\\\"", L"\"5\""},
      {5, L"0\" \"\"\"", L"5 "},                         // an empty quoted part shows nothing
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatNumber(row.value, row.code), row.expected) << row.code;
  }
}

TEST(FormatRules, SectionsPickTheRightPartForEachSign) {
  const wchar_t* code = L"\"p\"0;\"n\"0;\"z\";\"t\"@";
  EXPECT_EQ(FormatNumber(3, code), L"p3");
  EXPECT_EQ(FormatNumber(-3, code), L"n3");
  EXPECT_EQ(FormatNumber(0, code), L"z");
  EXPECT_EQ(FormatText(L"x", code), L"tx");
  // Two sections: zero belongs to the first.
  EXPECT_EQ(FormatNumber(0, L"\"p\"0;\"n\"0"), L"p0");
  // An empty zero section shows nothing.
  EXPECT_EQ(FormatNumber(0, L"0;-0;"), L"");
  // Conditions: the third section takes what meets neither; it shows the sign.
  const wchar_t* conditional = L"[>=1000]\"big \"0;[<=-1000]\"low \"0;0.0";
  EXPECT_EQ(FormatNumber(5000, conditional), L"big 5000");
  EXPECT_EQ(FormatNumber(-5000, conditional), L"low 5000");
  EXPECT_EQ(FormatNumber(-5, conditional), L"-5.0");
  EXPECT_EQ(FormatNumber(5, conditional), L"5.0");
  // Equality and inequality conditions.
  EXPECT_EQ(FormatNumber(1, L"[=1]\"one\";0"), L"one");
  EXPECT_EQ(FormatNumber(2, L"[=1]\"one\";0"), L"2");
  EXPECT_EQ(FormatNumber(2, L"[<>1]\"other\";0"), L"other");
}

TEST(FormatRules, ValuesWithoutRepresentation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(TryFormatNumber(nan, L"0.00"));
  EXPECT_FALSE(TryFormatNumber(inf, L"General"));
  EXPECT_EQ(FormatNumber(nan, L"0.00"), L"#NUM!");
  // A negative date fills the cell with #; TEXT gives an error.
  EXPECT_EQ(FormatNumber(-1, L"yyyy-mm-dd"), L"########");
  EXPECT_FALSE(TryFormatNumber(-1, L"yyyy-mm-dd"));
  // Two conditional sections that neither value meets.
  EXPECT_FALSE(TryFormatNumber(50, L"[>100]0;[<0]0"));
  EXPECT_EQ(FormatNumber(50, L"[>100]0;[<0]0"), L"########");
  // The last day the calendar has, and its last second.
  EXPECT_EQ(FormatNumber(2958465.99998, L"yyyy-mm-dd hh:mm:ss"), L"9999-12-31 23:59:58");
  EXPECT_FALSE(TryFormatNumber(2958465.999999999, L"yyyy-mm-dd hh:mm:ss"));
}

TEST(FormatRules, InvalidCodesShowGeneralInCellsAndFailInText) {
  const wchar_t* invalid[] = {L"0;0;0;0;0", L"\"open", L"0\\", L"[Red", L"[Purple]0", L"[<abc]0", L"0_",
                              L"0*", L"[Color99]0", L"[]0"};
  for (const wchar_t* code : invalid) {
    EXPECT_FALSE(sheet::IsValidFormatCode(code)) << code;
    EXPECT_FALSE(TryFormatNumber(1.5, code)) << code;
    EXPECT_EQ(FormatNumber(1.5, code), L"1.5") << code;
  }
  const wchar_t* valid[] = {L"", L"General", L"0", L"#,##0.00;[Red](#,##0.00)", L"[$\u20ac-407]0", L"[h]:mm",
                            L"0;-0;0;@", L"\"a;b\"0", L"[<=-1.5e2]0;0", L"[DBNum1]0"};
  for (const wchar_t* code : valid) EXPECT_TRUE(sheet::IsValidFormatCode(code)) << code;
  // A semicolon inside quotes or escaped does not split sections.
  EXPECT_EQ(FormatNumber(-2, L"\"a;b\"0"), L"-a;b2");
  EXPECT_EQ(FormatNumber(-2, L"0\\;0"), L"-0;2");
}

TEST(FormatRules, DateCodesAreRecognised) {
  const wchar_t* dates[] = {L"m/d/yyyy", L"h:mm", L"[h]:mm:ss", L"mmm-yy", L"[$-407]d.m.yy", L"ss.00",
                            L"[Red]dd;0"};
  for (const wchar_t* code : dates) EXPECT_TRUE(sheet::IsDateFormatCode(code)) << code;
  const wchar_t* others[] = {L"0.00", L"General", L"\"d\"0", L"0\\d", L"@", L"0.00E+00", L"0;dd"};
  for (const wchar_t* code : others) EXPECT_FALSE(sheet::IsDateFormatCode(code)) << code;
}

TEST(FormatRules, MinutesAndMonthsAreToldApart) {
  const double serial = 45000 + (13 * 3600 + 7 * 60 + 9) / 86400.0;  // 2023-03-15 13:07:09
  EXPECT_EQ(FormatNumber(serial, L"mm"), L"03");
  EXPECT_EQ(FormatNumber(serial, L"hh:mm"), L"13:07");
  EXPECT_EQ(FormatNumber(serial, L"mm:ss"), L"07:09");
  EXPECT_EQ(FormatNumber(serial, L"h \"h\" m \"min\""), L"13 h 7 min");
  EXPECT_EQ(FormatNumber(serial, L"yyyy-mm-dd hh:mm"), L"2023-03-15 13:07");
  EXPECT_EQ(FormatNumber(serial, L"mmm m"), L"Mar 3");
  EXPECT_EQ(FormatNumber(serial, L"h:mm AM/PM"), L"1:07 PM");
  EXPECT_EQ(FormatNumber(serial, L"h:mm am/pm"), L"1:07 PM");
  EXPECT_EQ(FormatNumber(serial, L"h:mm A/P"), L"1:07 P");
  EXPECT_EQ(FormatNumber(serial, L"h:mm a/p"), L"1:07 p");
  EXPECT_EQ(FormatNumber(45000, L"h AM/PM"), L"12 AM");
  EXPECT_EQ(FormatNumber(45000.5, L"h AM/PM"), L"12 PM");
}

TEST(FormatRules, TimesRoundToTheShownUnit) {
  const double almostNoon = 0.5 - 0.4 / 86400;  // 11:59:59.6
  EXPECT_EQ(FormatNumber(almostNoon, L"h:mm:ss"), L"12:00:00");
  EXPECT_EQ(FormatNumber(almostNoon, L"h:mm:ss.0"), L"11:59:59.6");
  EXPECT_EQ(FormatNumber(almostNoon, L"h:mm:ss.000"), L"11:59:59.600");
  // Minutes are not rounded on their own: 11:59:29 shows 11:59 in h:mm.
  EXPECT_EQ(FormatNumber(0.5 - 31.0 / 86400, L"h:mm"), L"11:59");
}

TEST(FormatRules, HugeAndTinyNumbers) {
  EXPECT_EQ(FormatNumber(1.7976931348623157e308, L"0.00E+00"), L"1.80E+308");
  EXPECT_EQ(FormatNumber(4.9e-324, L"0.00E+00"), L"4.94E-324");
  EXPECT_EQ(FormatNumber(4.9e-324, L"0.00"), L"0.00");
  EXPECT_EQ(FormatNumber(-4.9e-324, L"0.00"), L"-0.00");
  EXPECT_EQ(FormatNumber(1e300, L"General"), L"1E+300");
  EXPECT_EQ(FormatNumber(1e21, L"#,##0").size(), 29u);  // 22 digits and 7 separators
  EXPECT_EQ(FormatNumber(9.9999999999999999e22, L"0"), L"100000000000000000000000");
}

TEST(FormatRules, GeneralAmongLiterals) {
  EXPECT_EQ(FormatNumber(1.0 / 3, L"\"x=\"General"), L"x=0.333333333");
  EXPECT_EQ(FormatNumber(-1.0 / 3, L"\"x=\"General"), L"-x=0.333333333");
  EXPECT_EQ(FormatNumber(-2, L"General;(General)"), L"(2)");
  EXPECT_EQ(FormatNumber(0, L"General;(General);\"nil\""), L"nil");
  EXPECT_EQ(FormatNumber(5, L"GENERAL"), L"5");
}

}  // namespace

namespace {

// Elapsed time as the spreadsheet shows it in files that it computed (2:03:04 is 7384 s; 3.14159
// days is 75:23:53.376): a plain unit beside its elapsed form counts the whole time too, "m" after
// seconds is minutes, and a negative elapsed time carries its sign where a date has none.
TEST(FormatRules, ElapsedTimeUnitsSignsAndMinutes) {
  const double t = 2.0 / 24 + 3.0 / 1440 + 4.0 / 86400;
  struct Row {
    double value;
    const wchar_t* code;
    const wchar_t* expected;
  } rows[] = {
      {t, L"\"It was \"[h]\" [yes, \"h\"] hours and \"mm:ss", L"It was 2 [yes, 2] hours and 03:04"},
      {3.14159, L"\"It was \"[h]\" [yes, \"h\"] hours and \"mm:ss", L"It was 75 [yes, 75] hours and 23:53"},
      {3.14159, L"[s]\" [yes, \"ss\"] seconds\"", L"271433 [yes, 271433] seconds"},
      {t, L"s:m\" @ hour \"[hh]", L"4:3 @ hour 02"},
      {t, L"s\" secs and \"[m]\" mins\"", L"4 secs and 123 mins"},
      {-t, L"[h]:m:s.000", L"-2:3:4.000"},
      {-3.14159, L"[mm]:ss.0", L"-4523:53.4"},
      {-t, L"\"It was \"[h]\" [yes, \"h\"] hours and \"mm:ss", L"-It was 2 [yes, 2] hours and 03:04"},
      {-t, L"[h]:mm;\"neg \"[h]:mm", L"neg 2:03"},
      {45000.5, L"d/m/yyyy h:mm", L"15/3/2023 12:00"},  // no elapsed unit: hours of the day
  };
  for (const Row& row : rows) EXPECT_EQ(FormatNumber(row.value, row.code), row.expected) << row.code;
  EXPECT_EQ(FormatNumber(-1, L"h:mm"), L"########");  // a negative date or time of day has no text
}

// A lone conditional section formats the values that meet its condition; the others show as
// General (the spreadsheet's results in files it computed).
TEST(FormatRules, ALoneConditionalSectionLeavesOtherValuesGeneral) {
  EXPECT_EQ(FormatNumber(1.5, L"[<10]#\" Wow\""), L"2 Wow");
  EXPECT_EQ(FormatNumber(10, L"[<10]#\" Wow\""), L"10");
  EXPECT_EQ(FormatNumber(11, L"[>10]#\" Big\""), L"11 Big");
  EXPECT_EQ(FormatNumber(1, L"[=10]#\" Wow\""), L"1");
  EXPECT_EQ(FormatNumber(2.25, L"[>=10]0.0"), L"2.25");
  EXPECT_EQ(FormatNumber(-3, L"[<0]0\" neg\""), L"3 neg");
}

}  // namespace

namespace {

// Fractions with literals between their parts, as the spreadsheet computed them in a saved
// workbook: literals may stand around the bar ("=/=", "_#" spacing before it); the literals
// between whole number and numerator go with the fraction part when the value is whole, and
// with the whole number when it is zero; "?" anywhere leaves spaces where a part is hidden; a
// "0" numerator shows "0/1"; a "0" denominator pads with leading zeros.
TEST(FormatRules, FractionsWithLiteralsBetweenTheirParts) {
  struct Row {
    double value;
    const wchar_t* code;
    const wchar_t* expected;
  } rows[] = {
      {23.75, L"|#\\:#/#|", L"|23:3/4|"},
      {0.75, L"|#\\:#/#|", L"|3/4|"},
      {-0.75, L"|#\\:#/#|", L"-|3/4|"},
      {0, L"|#\\:#/#|", L"|0|"},
      {-1, L"|#\\:#/#|", L"-|1|"},
      {0.75, L"|#-#-#\\:#/#|", L"|--3/4|"},
      {0, L"|#-#-#\\:#/#|", L"|--0|"},
      {23.75, L"|#\\:#=/=#|", L"|23:3=/=4|"},
      {0, L"|#\\:#=/=?|", L"|0      |"},
      {1, L"|#\\:#=/=0|", L"|1|"},
      {23.75, L"|#\\:? ?=/=#|", L"|2:3 3=/=4|"},
      {0, L"|#\\:? ?=/=#|", L"|:0      |"},
      {23.75, L"|#\\:? ?0#/000", L"|2:3  03/004"},
      {0, L"|#\\:? ?0#/000", L"|:0  00/001"},
      {0.75, L"|?\\:?0=/=#|", L"|   3=/=4|"},
      {3.75, L"|#_#/#|", L"|15 /4|"},
      {0, L"|#_#/#|", L"|0 /1|"},
      {-3.75, L"|#_#=/=?|", L"-|15 =/=4|"},
      {0, L"|#\\:0=/=#|", L"|0=/=1|"},
      {0, L"|?\\:0=/=#|", L"|0:0=/=1|"},
      {0, L"|0\\:?=/=0|", L"|0      |"},
      {1, L"|#\\:0=/=?|", L"|1:0=/=1|"},
      {0.75, L"|#\\:?=/=#|", L"| 3=/=4|"},
      {0.75, L"|?\\:#=/=#|", L"|  3=/=4|"},
      {0.75, L"|0\\:#=/=0|", L"|0:3=/=4|"},
      {0.75, L"|#\\:0=/=0|", L"|3=/=4|"},
      {-1, L"|?\\:?=/=#|", L"-|1      |"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatNumber(row.value, row.code), row.expected) << row.value << " " << row.code;
  }
  // The classic codes keep their padding.
  EXPECT_EQ(FormatNumber(1, L"# ?/?"), L"1    ");
  EXPECT_EQ(FormatNumber(0.5, L"# ?\?/??"), L"  1/2 ");
  EXPECT_EQ(FormatNumber(2, L"# ?/8"), L"2    ");
}

}  // namespace
