// The C API bridge against the stand-in spreadsheet's own dispatcher, offered on each entry road:
// texts, empty argument lists, array and reference results, sheet ids, the ownership rule, and the
// Excel 4 road's refusals of what its records cannot hold.
#include <gtest/gtest.h>

#include <cmath>

#include <sheet/capi/host.h>
#include <sheet/capi/ownership.h>
#include <sheet/capi/records.h>

#include "hostbridge/capi_bridge.h"
#include "support/live_excel.h"

namespace {

using sheet::capi::EntryRoad;

// A counted wide text owned by the test.
struct Text12 {
  std::wstring buffer;
  XLOPER12 oper{};
  // The count goes in first and the pointer is taken last, since append may move the buffer. oper
  // points into buffer, so the object has to outlive the call, and a copy's oper would still point
  // at the original's text.
  explicit Text12(std::wstring_view text) {
    buffer.push_back(static_cast<wchar_t>(text.size()));
    buffer.append(text);
    oper.xltype = xltypeStr;
    oper.val.str = buffer.data();
  }
};

XLOPER12 Bool(bool v) {
  XLOPER12 x{};
  x.xltype = xltypeBool;
  x.val.xbool = v ? 1 : 0;
  return x;
}

// Reads by the leading count, not up to a terminator. x has to be a text, as its type is not
// checked here.
std::wstring TextOf(const XLOPER12& x) { return std::wstring(x.val.str + 1, static_cast<size_t>(x.val.str[0])); }

class LiveRoads : public ::testing::TestWithParam<EntryRoad> {
 protected:
  // Runs after each test body, so a test that leaves a result unfreed fails here even when its own
  // checks pass.
  void TearDown() override { EXPECT_EQ(sheet::capi::Tracker().Outstanding(), 0u) << "every result was freed"; }
  bool Excel4() const { return GetParam() == EntryRoad::excel4v; }
  testsupport::LiveExcel excel{GetParam()};
};

TEST_P(LiveRoads, TheRoadIsTheOneOffered) {
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfPi, &result, 0), xlretSuccess);
  const Ambrel::CApi::Road expected = GetParam() == EntryRoad::host       ? Ambrel::CApi::Road::host
                                      : GetParam() == EntryRoad::excel12v ? Ambrel::CApi::Road::excel12v
                                                                          : Ambrel::CApi::Road::excel4v;
  EXPECT_EQ(Ambrel::CApi::CurrentRoad(), expected);
  if (GetParam() != EntryRoad::host) {
    // The major version is in the high byte: 0x0C00 >> 8 is 12. Shift binds tighter than >=, and
    // >= tighter than ==, so the outcome of the version test is what gets compared with the road.
    EXPECT_EQ(CallXLCallVer() >> 8 >= 12, !Excel4());
  }
}

TEST_P(LiveRoads, CountZeroPassesAnEmptyList) {
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfPi, &result, 0), xlretSuccess);
  ASSERT_EQ(result.xltype, static_cast<DWORD>(xltypeNum));
  EXPECT_DOUBLE_EQ(result.val.num, std::acos(-1.0));
}

TEST_P(LiveRoads, TextComesBackWideTerminatedAndIsFreed) {
  Text12 a(L"Grüße ");
  Text12 b(L"für dich");
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfConcatenate, &result, 2, &a.oper, &b.oper), xlretSuccess);
  // The mask drops the ownership bits, such as xlbitXLFree (0x1000), that may be set beside the
  // type.
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeStr));
  EXPECT_EQ(TextOf(result), L"Grüße für dich");
  // The count is 6 + 8 = 14, so the characters fill 1 to 14 and the terminator is at 15.
  EXPECT_EQ(result.val.str[result.val.str[0] + 1], 0) << "a text arrives terminated";
  XLOPER12 after{};
  EXPECT_EQ(CallExcel12(xlFree, &after, 1, &result), xlretSuccess);
}

TEST_P(LiveRoads, ArrayResultArrivesElementByElement) {
  // Commas part columns and semicolons part rows. Elements lie row by row, so e[1] is the text in
  // row 1, column 2, and e[2] is TRUE in row 2, column 1.
  Text12 formula(L"={1.5,\"x\";TRUE,#N/A}");
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfEvaluate, &result, 1, &formula.oper), xlretSuccess);
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeMulti));
  ASSERT_EQ(result.val.array.rows, 2);
  ASSERT_EQ(result.val.array.columns, 2);
  const XLOPER12* e = result.val.array.lparray;
  EXPECT_EQ(e[0].val.num, 1.5);
  ASSERT_EQ(e[1].xltype, static_cast<DWORD>(xltypeStr));
  EXPECT_EQ(TextOf(e[1]), L"x");
  EXPECT_EQ(e[2].xltype, static_cast<DWORD>(xltypeBool));
  EXPECT_NE(e[2].val.xbool, 0);
  EXPECT_EQ(e[3].xltype, static_cast<DWORD>(xltypeErr));
  EXPECT_EQ(e[3].val.err, xlerrNA);
  // Freeing the outer record has to release the nested text too. e points into the array, so it
  // must not be read after this.
  EXPECT_EQ(CallExcel12(xlFree, nullptr, 1, &result), xlretSuccess);
}

TEST_P(LiveRoads, ReferenceResultKeepsEveryAreaAndItsSheet) {
  excel.Book().AddSheet(L"Data");
  Text12 text(L"Data!R1C1:R2C2,Data!R10C6");
  // FALSE tells TEXTREF to read the text as R1C1 rather than A1.
  XLOPER12 a1 = Bool(false);
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfTextref, &result, 2, &text.oper, &a1), xlretSuccess);
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeRef));
  ASSERT_NE(result.val.mref.lpmref, nullptr);
  ASSERT_EQ(result.val.mref.lpmref->count, 2);
  // Rows and columns in the record count from 0: R10C6 arrives as row 9, column 5, and the last
  // row of R1C1:R2C2 as 1.
  const XLREF12& second = result.val.mref.lpmref->reftbl[1];
  EXPECT_EQ(second.rwFirst, 9);
  EXPECT_EQ(second.colFirst, 5);
  EXPECT_EQ(result.val.mref.lpmref->reftbl[0].rwLast, 1);

  XLOPER12 name{};
  ASSERT_EQ(CallExcel12(xlSheetNm, &name, 1, &result), xlretSuccess);
  EXPECT_EQ(TextOf(name), L"[Book1]Data");
  EXPECT_EQ(CallExcel12(xlFree, nullptr, 2, &result, &name), xlretSuccess);
}

TEST_P(LiveRoads, SheetIdFindsTheSheetByItsName) {
  excel.Book().AddSheet(L"Model");
  Text12 name(L"[Book1]Model");
  XLOPER12 id{};
  ASSERT_EQ(CallExcel12(xlSheetId, &id, 1, &name.oper), xlretSuccess);
  ASSERT_EQ(id.xltype & 0xFFF, static_cast<DWORD>(xltypeRef));
  EXPECT_EQ(sheet::capi::SheetFromId(excel.App(), id.val.mref.idSheet), excel.Book().FindSheet(L"Model"));
  EXPECT_EQ(CallExcel12(xlFree, nullptr, 1, &id), xlretSuccess);
}

TEST_P(LiveRoads, UnknownFunctionLeavesAnErrorResultNotGarbage) {
  XLOPER12 result{};
  result.xltype = xltypeStr;  // stale content must not be read back
  result.val.str = nullptr;
  const int code = CallExcel12(0x3FFF, &result, 0);
  EXPECT_NE(code, xlretSuccess);
  if (Excel4()) {
    EXPECT_EQ(result.xltype, static_cast<DWORD>(xltypeErr));
  }
}

TEST_P(LiveRoads, CommandsAreRefusedOutsideAMacro) {
  EXPECT_EQ(CallExcel12(xlcCalculateNow, nullptr, 0), xlretFailed);
}

// What the Excel 4 form cannot hold is refused on that road before the spreadsheet sees it, and
// carried in full on the others.
TEST_P(LiveRoads, TextBeyond255BytesIsRefusedOnlyOnTheExcel4Road) {
  Text12 longText(std::wstring(200, L'é'));  // 200 characters, 400 UTF-8 bytes
  // 42 is a marker: it must still be there after a refusal, and the length must replace it
  // otherwise.
  XLOPER12 result = sheet::capi::MakeNum(42);
  const int code = CallExcel12(xlfLen, &result, 1, &longText.oper);
  if (Excel4()) {
    EXPECT_EQ(code, xlretInvXloper);
    EXPECT_EQ(result.val.num, 42) << "the result is left as it was";
  } else {
    ASSERT_EQ(code, xlretSuccess);
    EXPECT_EQ(result.val.num, 200);
  }
}

TEST_P(LiveRoads, TextOf255BytesTravelsOnEveryRoad) {
  // 127 * 2 + 1 = 255, the largest count one byte can hold, so this is the longest text the narrow
  // form takes.
  Text12 fits(std::wstring(127, L'é') + L"a");  // 128 characters, 255 UTF-8 bytes
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfLen, &result, 1, &fits.oper), xlretSuccess);
  EXPECT_EQ(result.val.num, 128);
}

TEST_P(LiveRoads, ReferenceBeyondTheExcel4GridIsRefusedOnlyOnThatRoad) {
  // Row 70000 and column 300 lie past the last Excel 4 row (65535) and column (255), counted from
  // 0. First and last row are equal, so ROWS gives 1.
  XLOPER12 far = sheet::capi::MakeSRef(XLREF12{70000, 70000, 300, 300});
  XLOPER12 result{};
  const int code = CallExcel12(xlfRows, &result, 1, &far);
  if (Excel4()) {
    EXPECT_EQ(code, xlretInvXloper);
  } else {
    ASSERT_EQ(code, xlretSuccess);
    EXPECT_EQ(result.val.num, 1);
  }
}

TEST_P(LiveRoads, IntegerBeyond16BitsIsRefusedOnlyOnTheExcel4Road) {
  XLOPER12 big{};
  big.xltype = xltypeInt;
  // 40000 is above 32767, the top of the 16-bit integer, but fits the 32-bit w of an XLOPER12.
  big.val.w = 40000;
  XLOPER12 result{};
  const int code = CallExcel12(xlfAbs, &result, 1, &big);
  if (Excel4()) {
    EXPECT_EQ(code, xlretInvXloper);
  } else {
    ASSERT_EQ(code, xlretSuccess);
    EXPECT_EQ(result.val.num, 40000);
  }
}

TEST(LiveExcel4Road, FreeOfAResultLeavesAnErrorZero) {
  testsupport::LiveExcel excel(EntryRoad::excel4v);
  Text12 a(L"ab");
  Text12 b(L"c");
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfConcatenate, &result, 2, &a.oper, &b.oper), xlretSuccess);
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeStr));
  EXPECT_EQ(TextOf(result), L"abc");
  XLOPER12 after{};
  ASSERT_EQ(CallExcel12(xlFree, &after, 1, &result), xlretSuccess);
  EXPECT_EQ(after.xltype, static_cast<DWORD>(xltypeErr));
  EXPECT_EQ(after.val.err, 0);
  // This test does not use the fixture, so no TearDown checks the count of unfreed results for it.
  EXPECT_EQ(sheet::capi::Tracker().Outstanding(), 0u);
}

TEST_P(LiveRoads, TextFunctionsOfTheCatalogueAnswer) {
  Text12 text(L"Grüße");
  // One character for one: the sharp s has no single capital, so it stays as it is.
  const std::pair<int, const wchar_t*> cases[] = {{xlfUpper, L"GRÜßE"}, {xlfLower, L"grüße"}};
  for (const auto& [xlfn, expected] : cases) {
    // A new record for each pass, freed at its end. Reusing one without the free would lose the
    // first text and fail in TearDown.
    XLOPER12 result{};
    ASSERT_EQ(CallExcel12(xlfn, &result, 1, &text.oper), xlretSuccess);
    ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeStr));
    EXPECT_EQ(TextOf(result), expected);
    EXPECT_EQ(CallExcel12(xlFree, nullptr, 1, &result), xlretSuccess);
  }
}

INSTANTIATE_TEST_SUITE_P(AllRoads, LiveRoads,
                         ::testing::Values(EntryRoad::host, EntryRoad::excel12v, EntryRoad::excel4v),
                         [](const auto& info) {
                           // These become part of the test names, so they have to be unique and
                           // made of letters, digits or underscores. The default covers excel4v
                           // and gives the lambda a return on every path.
                           switch (info.param) {
                             case EntryRoad::host: return std::string("Host");
                             case EntryRoad::excel12v: return std::string("Excel12v");
                             default: return std::string("Excel4v");
                           }
                         });

}  // namespace
