// Members of the workbook and worksheet wrappers and their collections.
#include "hostbridge/excel_workbook.h"

#include "hostbridge/excel_invoke.h"
#include "hostbridge/text_helpers.h"

namespace Excel {
using namespace detail;
namespace {
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
constexpr DISPID kItem = 0xAA;
// Serves both GetRange, with one reference text, and GetRangeFromCells, with two corner cells.
constexpr DISPID kRange = 0xC5;
// Used by Open only when the object does not supply an ID for the name.
constexpr DISPID kOpenFallback = 0x783;
}  // namespace

// The argument is always sent, so the question whether to save is answered by the caller and not
// put to the user.
void CExcelWorkbook::Close(BOOL saveChanges) { Do(*this, 0x115, kMethod, CArg::Bool(saveChanges)); }
CExcelWorksheetCollection CExcelWorkbook::GetWorksheets() {
  return GetObject<CExcelWorksheetCollection>(*this, 0x1EE, kGet, Nothing::refused);
}
CExcelNameCollection CExcelWorkbook::GetNames() {
  return GetObject<CExcelNameCollection>(*this, 0x1BA, kGet, Nothing::refused);
}
void CExcelWorkbook::FollowHyperlink(const wchar_t* address, BOOL newWindow) {
  // The middle argument holds the place of SubAddress, so that `newWindow` arrives third.
  Do(*this, 0x5BE, kMethod, CArg::Text(address), CArg::Text(L""), CArg::Bool(newWindow));
}
BOOL CExcelWorkbook::GetMultiUserEditing() { return GetBool(*this, 0x491, kGet); }
CString CExcelWorkbook::GetName() { return GetText(*this, 0x6E, kGet); }

CExcelWorkbook CExcelWorkbookCollection::Open(const wchar_t* fileName) {
  // The lookup below dereferences the pointer before GetObject could check it. The empty workbook
  // matches what GetObject answers in that case.
  if (!GetIDispatch()) return CExcelWorkbook();
  // Shared by all instances. The fallback is stored here as well, so a failed lookup is not
  // repeated on later calls.
  static DISPID openId = DISPID_UNKNOWN;  // looked up once per process
  if (openId == DISPID_UNKNOWN) {
    // GetIDsOfNames takes a non-const name pointer although the name is only an input, hence the
    // cast.
    auto* name = const_cast<LPOLESTR>(L"Open");
    if (FAILED(GetIDispatch()->GetIDsOfNames(IID_NULL, &name, 1, 0, &openId)) || openId == DISPID_UNKNOWN)
      openId = kOpenFallback;
  }
  return GetObject<CExcelWorkbook>(*this, openId, kMethod, Nothing::refused, CArg::Text(fileName));
}
// The key is the workbook's name, such as Book1.xlsx, and not its full path. A workbook that is
// not open raises an exception; TryGetItem answers false instead.
CExcelWorkbook CExcelWorkbookCollection::GetItem(const wchar_t* name) {
  return GetObject<CExcelWorkbook>(*this, kItem, kGet, Nothing::refused, CArg::Text(name));
}
CExcelWorkbook CExcelWorkbookCollection::GetItemA(const char* name) { return GetItem(WidenString(name).GetString()); }
bool CExcelWorkbookCollection::TryGetItem(const wchar_t* name, CExcelWorkbook& item) {
  return TryGetObject(*this, kItem, kGet, item, CArg::Text(name));
}

void CExcelWorksheet::PutName(const wchar_t* name) { Do(*this, 0x6E, kPut, CArg::Text(name)); }
CString CExcelWorksheet::GetName() { return GetText(*this, 0x6E, kGet); }
// A formula that evaluates to an error such as #REF! comes back as a VT_ERROR value, not as an
// exception, so callers must check the type. They must also clear the result.
VARIANT CExcelWorksheet::Evaluate(const VARIANT& formula) { return Call(*this, 1, kMethod, CArg::View(formula)); }
CExcelRange CExcelWorksheet::GetRange(const wchar_t* reference) {
  return GetObject<CExcelRange>(*this, kRange, kGet, Nothing::refused, CArg::Text(reference));
}
CExcelRange CExcelWorksheet::GetRangeA(const char* reference) { return GetRange(WidenString(reference).GetString()); }
// The two cells are opposite corners: B2 and D5 give B2:D5.
CExcelRange CExcelWorksheet::GetRangeFromCells(const CExcelRange& first, const CExcelRange& last) {
  return GetObject<CExcelRange>(*this, kRange, kGet, Nothing::refused, CArg::Range(first), CArg::Range(last));
}
// Null only when this wrapper has no object; a null answer from the spreadsheet throws E_POINTER.
// GetParent behaves the same way.
IDispatch* CExcelWorksheet::GetApplication() {
  if (!GetIDispatch()) return nullptr;
  return TakeObject(Call(*this, 0x94, kGet), Nothing::refused);
}
IDispatch* CExcelWorksheet::GetParent() {
  if (!GetIDispatch()) return nullptr;
  return TakeObject(Call(*this, 0x96, kGet), Nothing::refused);
}
LONG CExcelWorksheet::GetIndex() { return GetLong(*this, 0x1E6, kGet); }
// An ordinary worksheet answers xlWorksheet (-4167).
LONG CExcelWorksheet::GetType() { return GetLong(*this, 0x6C, kGet); }
// Count on this result counts rows rather than cells, and on GetColumns it counts columns.
CExcelRange CExcelWorksheet::GetRows() { return GetObject<CExcelRange>(*this, 0x102, kGet, Nothing::refused); }
CExcelRange CExcelWorksheet::GetColumns() { return GetObject<CExcelRange>(*this, 0xF1, kGet, Nothing::refused); }
void CExcelWorksheet::Activate() { Do(*this, 0x130, kMethod); }
CExcelOutline CExcelWorksheet::GetOutline() { return GetObject<CExcelOutline>(*this, 0x66, kGet, Nothing::refused); }
CExcelHyperlinks CExcelWorksheet::GetHyperlinks() {
  return GetObject<CExcelHyperlinks>(*this, 0x571, kGet, Nothing::refused);
}
CExcelScenarios CExcelWorksheet::GetScenarios() {
  // Scenarios is invoked as a method, unlike the property gets around it.
  return GetObject<CExcelScenarios>(*this, 0x38C, kMethod, Nothing::refused);
}
BOOL CExcelWorksheet::GetProtectContents() { return GetBool(*this, 0x124, kGet); }
CExcelNameCollection CExcelWorksheet::GetNames() {
  return GetObject<CExcelNameCollection>(*this, 0x1BA, kGet, Nothing::refused);
}

LONG CExcelWorksheetCollection::GetCount() { return GetLong(*this, 0x76, kGet); }
// Indexes start at 1, so a loop runs from 1 up to and including GetCount().
CExcelWorksheet CExcelWorksheetCollection::GetItemByIndex(int index) {
  return GetObject<CExcelWorksheet>(*this, kItem, kGet, Nothing::refused, CArg::Int(index));
}
CExcelWorksheet CExcelWorksheetCollection::GetItem(const wchar_t* name) {
  return GetObject<CExcelWorksheet>(*this, kItem, kGet, Nothing::refused, CArg::Text(name));
}
CExcelWorksheet CExcelWorksheetCollection::GetItemA(const char* name) {
  return GetItem(WidenString(name).GetString());
}
// With no position given, the spreadsheet inserts the new sheet before the active one and
// activates it.
CExcelWorksheet CExcelWorksheetCollection::Add() {
  return GetObject<CExcelWorksheet>(*this, 0xB5, kMethod, Nothing::refused);
}

bool InWorkbookOf(CExcelRange& range, CExcelWorksheet& sheet) {
  // TRUE hands over the reference that GetWorksheet returned, so the wrapper releases it. The two
  // parents below are owned in the same way.
  CExcelWorksheet owner(range.GetWorksheet(), TRUE);
  CExcelWorkbook rangeBook(owner.GetParent(), TRUE);
  CExcelWorkbook sheetBook(sheet.GetParent(), TRUE);
  // Compares names, not object pointers: one spreadsheet instance does not hold two open workbooks
  // of the same name. Case is ignored, so Model.xlsx and MODEL.XLSX count as the same workbook.
  return rangeBook.GetName().CompareNoCase(sheetBook.GetName()) == 0;
}

}  // namespace Excel
