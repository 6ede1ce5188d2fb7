// Members of Excel::CExcelRange (the address getters are in reference_text.cpp).
#include "hostbridge/excel_range.h"

#include "hostbridge/excel_invoke.h"
#include "hostbridge/text_helpers.h"

namespace Excel {
using namespace detail;
namespace {
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
// Shared by the three GetItem forms; the number and type of the arguments select the meaning.
constexpr DISPID kItem = 0xAA;
constexpr DISPID kFormula = 0x105;
}  // namespace

// The index starts at 1 and runs across each row before going down: in a range three columns wide,
// 5 is the second cell of the second row. On the result of GetAreas it selects an area. The new
// wrapper starts with IsSingleArea() false, as does every range fetched through GetObject.
CExcelRange CExcelRange::GetItem(int index) {
  return GetObject<CExcelRange>(*this, kItem, kGet, Nothing::refused, CArg::Int(index));
}
// Both numbers start at 1 and count from the range's top left cell: on C5:F9, row 2 and column 3
// give E6.
CExcelRange CExcelRange::GetItemRC(int row, int column) {
  return GetObject<CExcelRange>(*this, kItem, kGet, Nothing::refused, CArg::Int(row), CArg::Int(column));
}
CExcelRange CExcelRange::GetItemA(const char* text) {
  return GetObject<CExcelRange>(*this, kItem, kGet, Nothing::refused, CArg::TextA(text));
}
// The VARIANT form can also carry an array, one formula per cell; the text forms below send a
// single formula for the whole range.
void CExcelRange::PutFormula(const VARIANT& formula) { Do(*this, kFormula, kPut, CArg::View(formula)); }
void CExcelRange::PutFormulaA(const char* formula) { Do(*this, kFormula, kPut, CArg::TextA(formula)); }
void CExcelRange::PutFormulaW(const wchar_t* formula) { Do(*this, kFormula, kPut, CArg::Text(formula)); }
void CExcelRange::PutFormulaString(const CString& formula) { PutFormulaW(formula.GetString()); }
// For a single cell. Several cells answer an array, which cannot be converted to text and throws.
CString CExcelRange::GetFormula() { return GetText(*this, kFormula, kGet); }
LONG CExcelRange::GetRow() { return GetLong(*this, 0x101, kGet); }
LONG CExcelRange::GetColumn() { return GetLong(*this, 0xF0, kGet); }
// The Areas collection is held in a CExcelRange too, because Item and Count have the same DISPIDs
// there. For A1:B2,D4 GetCount answers 5 cells, but GetAreas().GetCount() answers 2 areas.
CExcelRange CExcelRange::GetAreas() { return GetObject<CExcelRange>(*this, 0x238, kGet, Nothing::refused); }
LONG CExcelRange::GetCount() { return GetLong(*this, 0x76, kGet); }
// Measured in characters of the Normal style's font, not in points.
void CExcelRange::PutColumnWidth(double width) { Do(*this, 0xF2, kPut, CArg::Double(width)); }
CExcelFont CExcelRange::GetFont() { return GetObject<CExcelFont>(*this, 0x92, kGet, Nothing::refused); }
// The seven arguments are matched by position, so their order must stay as it is. The caller must
// clear the result.
VARIANT CExcelRange::AutoFormat(const VARIANT& format, const VARIANT& number, const VARIANT& font,
                                const VARIANT& alignment, const VARIANT& border, const VARIANT& pattern,
                                const VARIANT& width) {
  return Call(*this, 0x72, kMethod, CArg::View(format), CArg::View(number), CArg::View(font), CArg::View(alignment),
              CArg::View(border), CArg::View(pattern), CArg::View(width));
}
// One cell answers a plain value, several cells a two-dimensional array. Dates and currency arrive
// as plain doubles. The caller must clear the result.
VARIANT CExcelRange::GetValue2() { return Call(*this, 0x56C, kGet); }
void CExcelRange::PutValue2(const VARIANT& value) { Do(*this, 0x56C, kPut, CArg::View(value)); }
// Left as a VARIANT because cells with differing formats answer VT_NULL, which a conversion to
// text would refuse.
VARIANT CExcelRange::GetNumberFormat() { return Call(*this, 0xC1, kGet); }
void CExcelRange::PutNumberFormat(const VARIANT& format) { Do(*this, 0xC1, kPut, CArg::View(format)); }
VARIANT CExcelRange::AutoFit() { return Call(*this, 0xED, kMethod); }
VARIANT CExcelRange::Insert(LONG shift) { return Call(*this, 0xFC, kMethod, CArg::Long(shift)); }
void CExcelRange::PutHorizontalAlignment(LONG alignment) { Do(*this, 0x88, kPut, CArg::Long(alignment)); }
VARIANT CExcelRange::Group() { return Call(*this, 0x2E, kMethod); }
IDispatch* CExcelRange::GetWorksheet() {
  // GetObject makes this check for the wrapper results; a member that returns a bare pointer has
  // to make it itself.
  if (!GetIDispatch()) return nullptr;
  return TakeObject(Call(*this, 0x15C, kGet), Nothing::refused);
}
VARIANT CExcelRange::Select() { return Call(*this, 0xEB, kMethod); }
// Enters one array formula across the whole range, where PutFormula gives each cell its own.
void CExcelRange::PutFormulaArray(const VARIANT& formula) { Do(*this, 0x24A, kPut, CArg::View(formula)); }
CExcelRange CExcelRange::GetCells() { return GetObject<CExcelRange>(*this, 0xEE, kGet, Nothing::refused); }
CExcelComment CExcelRange::AddComment(const wchar_t* text) {
  return GetObject<CExcelComment>(*this, 0x56D, kMethod, Nothing::refused, CArg::Text(text));
}
// Nothing is a valid answer here, so callers must test the wrapper for an object before using it.
CExcelComment CExcelRange::GetComment() { return GetObject<CExcelComment>(*this, 0x38E, kGet, Nothing::allowed); }
void CExcelRange::ClearComments() { Do(*this, 0x56E, kMethod); }
CExcelStyle CExcelRange::GetStyle() { return GetObject<CExcelStyle>(*this, 0x104, kGet, Nothing::refused); }

// Find(What, After, LookIn, LookAt, SearchOrder, SearchDirection, MatchCase): look-in, look-at and
// match case are always sent, so the spreadsheet's remembered search settings cannot hide cells.
CExcelRange CExcelRange::Find(const wchar_t* what, const CExcelRange& after, LONG lookIn, LONG lookAt) {
  // The two Missing values hold the places of SearchOrder and SearchDirection, so that false lands
  // in seventh place as MatchCase.
  return GetObject<CExcelRange>(*this, 0x18E, kMethod, Nothing::allowed, CArg::Text(what), CArg::Range(after),
                                CArg::Long(lookIn), CArg::Long(lookAt), CArg::Missing(), CArg::Missing(),
                                CArg::Bool(false));
}
CExcelRange CExcelRange::FindA(const char* what, const CExcelRange& after, LONG lookIn, LONG lookAt) {
  return Find(WidenString(what).GetString(), after, lookIn, lookAt);
}
// Repeats the criteria of the latest Find. The search wraps around at the end of the range, so a
// loop must stop when it meets its first hit again.
CExcelRange CExcelRange::FindNext(const CExcelRange& after) {
  return GetObject<CExcelRange>(*this, 0x18F, kMethod, Nothing::allowed, CArg::Range(after));
}
// For a single cell or a uniform range: mixed cells answer VT_NULL, which TakeBool cannot convert
// and reports as an exception. The same holds for GetMergeCells.
BOOL CExcelRange::GetHasFormula() { return GetBool(*this, 0x10B, kGet); }
BOOL CExcelRange::GetMergeCells() { return GetBool(*this, 0xD0, kGet); }

}  // namespace Excel
