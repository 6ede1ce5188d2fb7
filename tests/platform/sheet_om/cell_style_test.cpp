// Range.Style: a cell's named style by name, set on every cell of a range, "Normal" without one.
#include "om_support.h"

using namespace omtest;

namespace {

class CellStyles : public OmTest {
 protected:
  // Takes two steps: the range's 0x104 property yields a style object, and that object's 0x6E
  // property yields the name.
  std::wstring StyleName(const wchar_t* reference) {
    CComPtr<IDispatch> style = GetObj(Range(reference), 0x104);
    return Invoke(style, 0x6E, DISPATCH_PROPERTYGET).value.AsText();
  }
};

// D3 lies just right of B2:C3 and Sheet2!B2 has the same address on another sheet, so both must
// stay Normal. Resetting C3 alone then shows that the style belongs to each cell, not to the range
// it was set through.
TEST_F(CellStyles, AStyleSetOnARangeIsEachCellsStyleUntilNormalTakesItAway) {
  EXPECT_EQ(StyleName(L"Sheet1!B2"), L"Normal");
  ASSERT_EQ(Invoke(Range(L"Sheet1!B2:C3"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Adjustable")}).hr, S_OK);
  const struct {
    const wchar_t* cell;
    const wchar_t* style;
  } cases[] = {{L"Sheet1!B2", L"Adjustable"}, {L"Sheet1!C3", L"Adjustable"}, {L"Sheet1!D3", L"Normal"},
               {L"Sheet2!B2", L"Normal"}};
  for (const auto& c : cases) EXPECT_EQ(StyleName(c.cell), c.style) << c.cell;
  ASSERT_EQ(Invoke(Range(L"Sheet1!C3"), 0x104, DISPATCH_PROPERTYPUT, {Var::Text(L"Normal")}).hr, S_OK);
  EXPECT_EQ(StyleName(L"Sheet1!C3"), L"Normal");
  EXPECT_EQ(StyleName(L"Sheet1!B2"), L"Adjustable");
}

}  // namespace
