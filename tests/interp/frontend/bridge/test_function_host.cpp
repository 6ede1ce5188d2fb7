// The function library's door to the spreadsheet: formula texts of a range, and the spreadsheet's
// own worksheet functions called late bound. Expected values by hand: serial 45000 is Wednesday
// 15 March 2023 (WEEKDAY 4 counting from Sunday, 3 from Monday); 31 January to 31 March 2023 is
// 60 days on the 30/360 count either way; 1999 is MCMXCIX in classic Roman numerals, MIM in the
// most concise form (4).
#include "bridge_fixture.h"
#include "interp/frontend/function_host.h"
#include "solve/xl_value.h"

namespace bridgetest {
namespace {

using interp::SheetArgument;

SheetArgument Num(double x) { return {SheetArgument::Type::Number, x, {}}; }
SheetArgument Bool(bool b) { return {SheetArgument::Type::Boolean, b ? 1.0 : 0.0, {}}; }

class FunctionHostTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    ExcelAnswer id;
    ASSERT_TRUE(id(xlSheetId));
    ASSERT_EQ(id.type(), static_cast<uint32_t>(xltypeRef));
    sheetNumber = reader.SheetNumber(id.value().val.mref.idSheet);
    ASSERT_EQ(sheetNumber, 1);
  }
  interp::HostWorkbookReader reader;
  interp::HostFunctionHost host{reader, Context()->application};
  uint8_t sheetNumber = 0;
};

TEST_F(FunctionHostTest, WorksheetFunctionsOfTheSpreadsheet) {
  struct Case {
    const char* what;
    const wchar_t* name;
    std::vector<SheetArgument> arguments;
    double number;
    std::wstring text;
  };
  const Case cases[] = {
      {"ROMAN classic", L"roman", {Num(1999)}, 0, L"MCMXCIX"},
      {"ROMAN concise", L"ROMAN", {Num(1999), Num(4)}, 0, L"MIM"},
      {"ROMAN with TRUE is classic", L"Roman", {Num(1999), Bool(true)}, 0, L"MCMXCIX"},
      {"WEEKDAY from Sunday", L"WEEKDAY", {Num(45000)}, 4, L""},
      {"WEEKDAY from Monday", L"WEEKDAY", {Num(45000), Num(2)}, 3, L""},
      {"DAYS360 US", L"DAYS360", {Num(44957), Num(45016)}, 60, L""},
      {"DAYS360 European", L"DAYS360", {Num(44957), Num(45016), Bool(true)}, 60, L""},
  };
  for (const Case& c : cases) {
    interp::TypedValue result(nullptr);
    ASSERT_TRUE(host.CallWorksheetFunction(c.name, c.arguments, result)) << c.what;
    if (c.text.empty()) {
      ASSERT_EQ(result.kind(), interp::kKindReal) << c.what;
      EXPECT_EQ(result.real(), c.number) << c.what;
    } else {
      ASSERT_EQ(result.kind(), interp::kKindString) << c.what;
      EXPECT_EQ(std::wstring(result.text()), c.text) << c.what;
    }
  }
}

TEST_F(FunctionHostTest, RefusedCallsAnswerFalse) {
  interp::TypedValue result(nullptr);
  EXPECT_FALSE(host.CallWorksheetFunction(L"NoSuchFunction", std::vector<SheetArgument>{Num(1)}, result));
  EXPECT_FALSE(host.CallWorksheetFunction(L"ROMAN", std::vector<SheetArgument>{Num(-1)}, result)) << "#VALUE!";
  EXPECT_FALSE(host.CallWorksheetFunction(L"", std::vector<SheetArgument>{}, result));
  // The late-bound call has 32 argument slots: SUM of 32 ones runs, of 33 is refused.
  std::vector<SheetArgument> ones(32, Num(1));
  ASSERT_TRUE(host.CallWorksheetFunction(L"SUM", ones, result));
  EXPECT_EQ(result.real(), 32);
  ones.push_back(Num(1));
  EXPECT_FALSE(host.CallWorksheetFunction(L"SUM", ones, result));
  interp::HostFunctionHost detached(reader, nullptr);
  EXPECT_FALSE(detached.CallWorksheetFunction(L"ROMAN", std::vector<SheetArgument>{Num(5)}, result));
}

TEST_F(FunctionHostTest, FormulaTextsOfARangeRowByRow) {
  wb.Number(L"A1", 2.5);
  wb.Formula(L"B1", L"=SUBTOTAL(9,A1:A2)");
  wb.Formula(L"A2", L"=A1*2");
  std::vector<std::wstring> texts;
  ASSERT_TRUE(host.ReadFormulas(interp::CellRange{0, sheetNumber, 1, 1, 2, 2}, texts));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"2.5", L"=SUBTOTAL(9,A1:A2)", L"=A1*2", L""}));
  EXPECT_FALSE(host.ReadFormulas(interp::CellRange{0, 7, 1, 1, 1, 1}, texts)) << "a sheet the reader never met";
  EXPECT_FALSE(host.ReadFormulas(interp::CellRange{0, sheetNumber, 2, 1, 1, 1}, texts)) << "an empty range";
}

}  // namespace
}  // namespace bridgetest
