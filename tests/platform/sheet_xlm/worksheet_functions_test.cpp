// Worksheet functions called by number through the C API reach the spreadsheet's own functions:
// one call per function, with hand-computed results.
#include <functional>
#include <span>

#include "capi_client.h"

using namespace sheet;
using namespace xlmtest;

namespace {

// One expected call: the function number, a builder for its arguments, and the type and value that
// must come back. The type decides which of the last two fields is compared, so a row fills the
// other with a placeholder, 0 or nullptr.
struct Case {
  const char* what;
  int xlfn;
  // Runs only when the case is reached, so each call gets newly built arguments and a builder can
  // read the sheet ids and texts of its test.
  std::function<Args()> args;
  DWORD type;  // xltypeNum, xltypeStr, xltypeBool or xltypeErr
  double number;          // number, boolean (0/1) or error code
  // Stays nullptr in rows of other types, so it may be read only after the type is known to be
  // xltypeStr.
  const wchar_t* text;    // for xltypeStr
};

class WorksheetFunctionsByNumber : public HostTest {};

// Takes a table of any length and runs it in order. A failed ASSERT leaves this function, so a
// wrong return code or type also skips the remaining cases, while a wrong value is reported and
// the loop goes on.
void ExpectAnswers(std::span<const Case> cases) {
  for (const Case& c : cases) {
    // Held in a local so that the argument records outlive the call that reads them.
    Args args = c.args();
    Answer a = Excel(c.xlfn, args);
    ASSERT_EQ(a.code, xlretSuccess) << c.what;
    // The two bits say who frees the record and are ORed into its type, so they are masked out
    // before the comparison.
    ASSERT_EQ(a.type() & ~(xlbitXLFree | xlbitDLLFree), c.type) << c.what;
    if (c.type == xltypeStr) {
      EXPECT_EQ(a.text(), c.text) << c.what;
    } else if (c.type == xltypeNum) {
      // Allows a difference of a few units in the last place, which a computed result such as PI
      // may need.
      EXPECT_DOUBLE_EQ(a.num(), c.number) << c.what;
    } else if (c.type == xltypeBool) {
      // Both sides are reduced to true or false, so a nonzero xbool matches an expected 1.
      EXPECT_EQ(a.record.val.xbool != 0, c.number != 0) << c.what;
    } else if (c.type == xltypeErr) {
      EXPECT_EQ(a.record.val.err, int(c.number)) << c.what;
    }
  }
}

TEST_F(WorksheetFunctionsByNumber, EachFunctionAnswers) {
  // Sheet1!A1:A3 = 1, "pear", 5; B1:B3 = 2, 4, 6.
  sheet1->SetValue(0, 0, Value::Num(1));
  // The text between two numbers shows that the criteria of COUNTIF and SUMIF pass over it.
  sheet1->SetValue(1, 0, Value::Str(L"pear"));
  sheet1->SetValue(2, 0, Value::Num(5));
  for (int r = 0; r < 3; ++r) sheet1->SetValue(r, 1, Value::Num(2.0 * (r + 1)));
  const IDSHEET id = Id(*sheet1);
  // Yields a builder for rows 0 to 2 of one column: range(0) is A1:A3 and range(1) is B1:B3. The
  // sheet id is captured by value, so the builder does not depend on the local.
  auto range = [id](int col) { return [id, col] { return std::move(Args().ref(id, 0, col, 2, col)); }; };
  // FIND starts at character 4, past the "c" at 3, and so gives 6. SEARCH ignores case and takes ?
  // as one character, so "B?A" matches "bca" at 2.
  const Case cases[] = {
      {"UPPER", xlfUpper, [] { return std::move(Args().str(L"Grüße")); }, xltypeStr, 0, L"GRÜßE"},
      {"LOWER", xlfLower, [] { return std::move(Args().str(L"ÉTÉ Ωμέγα")); }, xltypeStr, 0, L"été ωμέγα"},
      {"TRIM", xlfTrim, [] { return std::move(Args().str(L"  a  b ")); }, xltypeStr, 0, L"a b"},
      {"SUBSTITUTE", xlfSubstitute, [] { return std::move(Args().str(L"a.b.c").str(L".").str(L"/")); }, xltypeStr, 0,
       L"a/b/c"},
      {"FIND", xlfFind, [] { return std::move(Args().str(L"c").str(L"abcabc").num(4)); }, xltypeNum, 6, nullptr},
      {"SEARCH", xlfSearch, [] { return std::move(Args().str(L"B?A").str(L"abcabc")); }, xltypeNum, 2, nullptr},
      {"REPT", xlfRept, [] { return std::move(Args().str(L"xy").num(3)); }, xltypeStr, 0, L"xyxyxy"},
      {"PROPER", xlfProper, [] { return std::move(Args().str(L"hello wORLD")); }, xltypeStr, 0, L"Hello World"},
      {"EXACT", xlfExact, [] { return std::move(Args().str(L"a").str(L"A")); }, xltypeBool, 0, nullptr},
      {"CHAR", xlfChar, [] { return std::move(Args().num(97)); }, xltypeStr, 0, L"a"},
      {"CODE", xlfCode, [] { return std::move(Args().str(L"Z")); }, xltypeNum, 90, nullptr},
      {"T", xlfT, [] { return std::move(Args().num(3)); }, xltypeStr, 0, L""},
      {"N", xlfN, [] { return std::move(Args().boolean(true)); }, xltypeNum, 1, nullptr},
      {"ISNONTEXT", xlfIsnontext, [] { return std::move(Args().num(3)); }, xltypeBool, 1, nullptr},
      {"ISLOGICAL", xlfIslogical, [] { return std::move(Args().boolean(false)); }, xltypeBool, 1, nullptr},
      {"ISNA", xlfIsna, [] { return std::move(Args().num(3)); }, xltypeBool, 0, nullptr},
      {"ISERR", xlfIserr, [] { return std::move(Args().num(3)); }, xltypeBool, 0, nullptr},
      {"COMBIN", xlfCombin, [] { return std::move(Args().num(6).num(3)); }, xltypeNum, 20, nullptr},
      {"FACT", xlfFact, [] { return std::move(Args().num(6)); }, xltypeNum, 720, nullptr},
      {"EVEN", xlfEven, [] { return std::move(Args().num(2.1)); }, xltypeNum, 4, nullptr},
      {"ODD", xlfOdd, [] { return std::move(Args().num(-2)); }, xltypeNum, -3, nullptr},
      {"CEILING", xlfCeiling, [] { return std::move(Args().num(7).num(5)); }, xltypeNum, 10, nullptr},
      {"FLOOR", xlfFloor, [] { return std::move(Args().num(7).num(5)); }, xltypeNum, 5, nullptr},
      {"COUNTIF", xlfCountif, [&] { return std::move(range(0)().num(5)); }, xltypeNum, 1, nullptr},
      {"SUMIF", xlfSumif,
       [&] {
         Args a = range(0)();
         // A1 and A3 meet >0, so B1 and B3 are added: 2 + 6 = 8.
         a.str(L">0").ref(id, 0, 1, 2, 1);
         return a;
       },
       xltypeNum, 8, nullptr},
      {"AVERAGEIF", xlfAverageif, [&] { return std::move(range(1)().str(L">3")); }, xltypeNum, 5, nullptr},
  };
  ExpectAnswers(cases);
}

// The arguments reach the function as a formula spelling them would hand them over: an omitted
// argument is omitted, a count the function does not take is #VALUE!, references stay references
// (on any sheet, several areas as one argument), arrays are constants, and a text is taken whole
// (quotes and lengths beyond a formula's 255-character literals included).
TEST_F(WorksheetFunctionsByNumber, ArgumentsArriveAsAFormulaSpellsThem) {
  // Sheet1!A1:A2 = 1, 2; Sheet2!A1:A2 = 10, 20.
  sheet1->SetValue(0, 0, Value::Num(1));
  sheet1->SetValue(1, 0, Value::Num(2));
  // Values unlike those of Sheet1 expose a reference read from the wrong sheet: 10 + 20 + 1 = 31,
  // against 1 + 2 + 1 = 4.
  sheet2->SetValue(0, 0, Value::Num(10));
  sheet2->SetValue(1, 0, Value::Num(20));
  const IDSHEET one = Id(*sheet1), two = Id(*sheet2);
  // Builds a new array on each call, since two cases use one. SUM skips the boolean in it: 1 - 2 +
  // 3 = 2, where counting TRUE would give 3.
  auto matrix = [] {
    sheet::capi::Record12 m(sheet::capi::MakeMulti(2, 2));
    auto e = sheet::capi::Elements(m.get());
    e[0] = sheet::capi::MakeNum(1);
    e[1] = sheet::capi::MakeNum(-2);
    e[2] = sheet::capi::MakeNum(3);
    e[3] = sheet::capi::MakeBool(true);
    return m.Release();
  };
  auto twoAreas = [one] {
    // XLREF12 lists both rows before both columns, unlike ref(), which takes row, column, row,
    // column. The areas overlap in A1, which SUM counts twice: 1 + 2 + 1 = 4.
    const XLREF12 areas[] = {{0, 1, 0, 0}, {0, 0, 0, 0}};  // A1:A2 and A1
    return sheet::capi::MakeRef(one, areas);
  };
  // The length must stay above 255 and equal the number expected by the LEN case.
  const std::wstring longText(300, L'x');
  // An omitted argument still holds its place, so ROUND takes its digits as 0 and gives 3; leaving
  // the argument out altogether makes the count wrong and gives #VALUE!.
  const Case cases[] = {
      {"ROUND with digits omitted", xlfRound, [] { return std::move(Args().num(2.5).missing()); }, xltypeNum, 3, nullptr},
      {"ROUND with one argument", xlfRound, [] { return std::move(Args().num(2.5)); }, xltypeErr, xlerrValue, nullptr},
      {"ABS of nothing", xlfAbs, [] { return std::move(Args().missing()); }, xltypeErr, xlerrValue, nullptr},
      {"PI without arguments", xlfPi, [] { return Args(); }, xltypeNum, 3.14159265358979323846, nullptr},
      {"ABS of a negative number", xlfAbs, [] { return std::move(Args().num(-2.5)); }, xltypeNum, 2.5, nullptr},
      {"SUM on another sheet", xlfSum, [two] { return std::move(Args().ref(two, 0, 0, 1, 0).num(1)); }, xltypeNum, 31,
       nullptr},
      {"SUM of two areas as one argument", xlfSum, [&] { return std::move(Args().record(twoAreas())); }, xltypeNum, 4,
       nullptr},
      {"SUM of an array constant", xlfSum, [&] { return std::move(Args().record(matrix())); }, xltypeNum, 2, nullptr},
      {"ROWS of an array constant", xlfRows, [&] { return std::move(Args().record(matrix())); }, xltypeNum, 2, nullptr},
      {"ISERROR of an error", xlfIserror, [] { return std::move(Args().record(sheet::capi::MakeErr(xlerrNA))); },
       xltypeBool, 1, nullptr},
      {"SUM of an error", xlfSum, [] { return std::move(Args().num(1).record(sheet::capi::MakeErr(xlerrDiv0))); },
       xltypeErr, xlerrDiv0, nullptr},
      {"LEN of a text with quotes", xlfLen, [] { return std::move(Args().str(L"say \"hi\"")); }, xltypeNum, 8, nullptr},
      {"LEN of a long text", xlfLen, [&] { return std::move(Args().str(longText)); }, xltypeNum, 300, nullptr},
      {"TEXT of a number", xlfText, [] { return std::move(Args().num(-1234.5).str(L"#,##0.00")); }, xltypeStr, 0,
       L"-1,234.50"},
      {"MATCH in a reference", xlfMatch, [one] { return std::move(Args().num(2).ref(one, 0, 0, 1, 0).num(0)); }, xltypeNum,
       2, nullptr},
  };
  ExpectAnswers(cases);
}

}  // namespace
