// The record converters on their own: widening and narrowing by the type tables, and the freers.
#include <gtest/gtest.h>

#include <cstring>

#include "hostbridge/xloper_convert.h"

namespace {

TEST(XLOperConvert, NumbersBoolsErrorsAndIntegersRoundTrip) {
  XLOPER12 src{};
  XLOPER four{};
  XLOPER12 back{};
  struct Case {
    DWORD type;
    // -32768 and 32767 are the ends of the 16-bit integer an XLOPER holds, so both limits have to
    // survive the trip there and back.
    int value;
  } cases[] = {{xltypeBool, 1}, {xltypeErr, xlerrDiv0}, {xltypeInt, -32768}, {xltypeInt, 32767}};
  for (const Case& c : cases) {
    std::memset(&src, 0, sizeof src);
    src.xltype = c.type;
    // w, xbool and err share the union as 32-bit members of an XLOPER12, so one write sets the
    // value whichever type the case names.
    src.val.w = c.value;
    ASSERT_EQ(ConvertXLOper12ToXLOper(&src, &four), xlretSuccess);
    ASSERT_EQ(ConvertXLOperToXLOper12(&four, &back), xlretSuccess);
    EXPECT_EQ(back.xltype, c.type);
    EXPECT_EQ(back.val.w, c.value) << "type " << c.type;
  }
  src.xltype = xltypeNum;
  src.val.num = -2.5e300;
  ASSERT_EQ(ConvertXLOper12ToXLOper(&src, &four), xlretSuccess);
  EXPECT_EQ(four.val.num, -2.5e300);
}

TEST(XLOperConvert, ReferencesAreWidenedWithoutSign) {
  XLMREF block{};
  block.count = 1;
  // 65535 and 255 are the largest 16-bit row and 8-bit column. Widened with sign they would both
  // arrive as -1.
  block.reftbl[0] = XLREF{65535, 65535, 255, 255};
  XLOPER four{};
  four.xltype = xltypeRef;
  four.val.mref.lpmref = &block;
  four.val.mref.idSheet = 5;
  XLOPER12 wide{};
  ASSERT_EQ(ConvertXLOperToXLOper12(&four, &wide), xlretSuccess);
  EXPECT_EQ(wide.val.mref.lpmref->reftbl[0].rwLast, 65535);
  EXPECT_EQ(wide.val.mref.lpmref->reftbl[0].colLast, 255);
  EXPECT_EQ(wide.val.mref.idSheet, 5u);
  FreeXLOper12Copy(&wide);
  EXPECT_EQ(wide.xltype, static_cast<DWORD>(xltypeNil));
}

TEST(XLOperConvert, FlowKeepsItsValueByKind) {
  XLOPER12 src{};
  src.xltype = xltypeFlow;
  src.val.flow.xlflow = xlflowRestart;
  // The level is a signed short in the narrow record: -3 is held as 0xFFFD and would come back as
  // 65533 if it were widened like a reference's rows.
  src.val.flow.valflow.level = -3;
  src.val.flow.rw = 10;
  src.val.flow.col = 4;
  XLOPER four{};
  ASSERT_EQ(ConvertXLOper12ToXLOper(&src, &four), xlretSuccess);
  EXPECT_EQ(four.val.flow.valflow.level, -3);
  XLOPER12 back{};
  ASSERT_EQ(ConvertXLOperToXLOper12(&four, &back), xlretSuccess);
  EXPECT_EQ(back.val.flow.valflow.level, -3) << "kinds 8 and 16 widen with sign";
  EXPECT_EQ(back.val.flow.rw, 10);
}

TEST(XLOperConvert, TextIsSizedByTheConversion) {
  std::wstring text = L"\x5Ä€";  // count 3: Ä (2 bytes) and € (3 bytes)
  text[0] = 2;
  XLOPER12 src{};
  src.xltype = xltypeStr;
  src.val.str = text.data();
  XLOPER four{};
  ASSERT_EQ(ConvertXLOper12ToXLOper(&src, &four), xlretSuccess);
  // The narrow count is in bytes, 2 + 3 = 5, while the wide one counts 2 characters. The cast
  // matters because char may be signed, and a count above 127 would then read as negative.
  EXPECT_EQ(static_cast<unsigned char>(four.val.str[0]), 5u);
  EXPECT_EQ(std::string(four.val.str + 1, 5), "\xC3\x84\xE2\x82\xAC");
  XLOPER12 back{};
  ASSERT_EQ(ConvertXLOperToXLOper12(&four, &back), xlretSuccess);
  EXPECT_EQ(back.val.str[0], 2);
  EXPECT_EQ(std::wstring(back.val.str + 1, 2), L"Ä€");
  EXPECT_EQ(back.val.str[3], 0);
  FreeXLOperCopy(&four);
  FreeXLOper12Copy(&back);
}

TEST(XLOperConvert, NestedArraysAreFreedWhole) {
  std::wstring t = L"\x1z";
  t[0] = 1;
  XLOPER12 items[2]{};
  items[0].xltype = xltypeStr;
  items[0].val.str = t.data();
  items[1].xltype = xltypeNum;
  XLOPER12 src{};
  src.xltype = xltypeMulti;
  // items and t stay with the test. The narrow copy has an element array and a text of its own,
  // and one call on the outer record must release both.
  src.val.array.lparray = items;
  src.val.array.rows = 1;
  src.val.array.columns = 2;
  XLOPER four{};
  ASSERT_EQ(ConvertXLOper12ToXLOper(&src, &four), xlretSuccess);
  EXPECT_EQ(four.val.array.lparray[0].val.str[1], 'z');
  FreeXLOperCopy(&four);  // the sanitizer reports any leak
}

TEST(XLOperConvert, UnknownTypesCarryOnlyTheirTypeWord) {
  XLOPER12 src{};
  src.xltype = xltypeMissing;
  XLOPER four{};
  ASSERT_EQ(ConvertXLOper12ToXLOper(&src, &four), xlretSuccess);
  EXPECT_EQ(four.xltype, xltypeMissing);
}

}  // namespace
