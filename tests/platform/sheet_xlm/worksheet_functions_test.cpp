// Worksheet functions called by number through the C API reach the spreadsheet's own functions:
// one call per function, with hand-computed results.
#include <functional>

#include "capi_client.h"

using namespace sheet;
using namespace xlmtest;

namespace {

struct Case {
  const char* what;
  int xlfn;
  std::function<Args()> args;
  DWORD type;  // xltypeNum, xltypeStr, xltypeBool or xltypeErr
  double number;          // number, boolean (0/1) or error code
  const wchar_t* text;    // for xltypeStr
};

class WorksheetFunctionsByNumber : public HostTest {};

TEST_F(WorksheetFunctionsByNumber, EachFunctionAnswers) {
  // Sheet1!A1:A3 = 1, "pear", 5; B1:B3 = 2, 4, 6.
  sheet1->SetValue(0, 0, Value::Num(1));
  sheet1->SetValue(1, 0, Value::Str(L"pear"));
  sheet1->SetValue(2, 0, Value::Num(5));
  for (int r = 0; r < 3; ++r) sheet1->SetValue(r, 1, Value::Num(2.0 * (r + 1)));
  const IDSHEET id = Id(*sheet1);
  auto range = [id](int col) { return [id, col] { return std::move(Args().ref(id, 0, col, 2, col)); }; };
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
         a.str(L">0").ref(id, 0, 1, 2, 1);
         return a;
       },
       xltypeNum, 8, nullptr},
      {"AVERAGEIF", xlfAverageif, [&] { return std::move(range(1)().str(L">3")); }, xltypeNum, 5, nullptr},
  };
  for (const Case& c : cases) {
    Args args = c.args();
    Answer a = Excel(c.xlfn, args);
    ASSERT_EQ(a.code, xlretSuccess) << c.what;
    ASSERT_EQ(a.type() & ~(xlbitXLFree | xlbitDLLFree), c.type) << c.what;
    if (c.type == xltypeStr) {
      EXPECT_EQ(a.text(), c.text) << c.what;
    } else if (c.type == xltypeNum) {
      EXPECT_DOUBLE_EQ(a.num(), c.number) << c.what;
    } else if (c.type == xltypeBool) {
      EXPECT_EQ(a.record.val.xbool != 0, c.number != 0) << c.what;
    }
  }
}

}  // namespace
