// Members of the smaller wrappers: one call each, DISPIDs as the spreadsheet publishes them.
#include "hostbridge/excel_misc.h"

#include "hostbridge/excel_invoke.h"
#include "hostbridge/excel_range.h"

namespace Excel {
using namespace detail;
namespace {
// The call kind that each member passes to the detail helpers along with its DISPID.
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
}  // namespace

void CExcelAddIn::PutInstalled(BOOL installed) { Do(*this, 0x226, kPut, CArg::Bool(installed)); }
// An unknown name ends in an exception, while a wrapper without an object answers an empty add-in
// before any call is made.
CExcelAddIn CExcelAddIns::GetItem(const wchar_t* name) {
  return GetObject<CExcelAddIn>(*this, 0xAA, kGet, Nothing::refused, CArg::Text(name));
}
// The `detail::` is needed because the member GetText hides the helper of the same name.
CString CExcelComment::GetText() { return detail::GetText(*this, 0x8A, kMethod); }
void CExcelFont::PutBold(BOOL bold) { Do(*this, 0x60, kPut, CArg::Bool(bold)); }
void CExcelFont::PutColorIndex(LONG index) { Do(*this, 0x61, kPut, CArg::Long(index)); }
CExcelHyperlink CExcelHyperlinks::Add(IDispatch* anchor, const char* address, const char* subAddress) {
  return GetObject<CExcelHyperlink>(*this, 0xB5, kMethod, Nothing::refused, CArg::Object(anchor), CArg::TextA(address),
                                    CArg::TextA(subAddress));
}
LONG CExcelLanguageSettings::GetLanguageID(int idType) {
  LONG id = 0;
  // Called by name instead of by DISPID. The CArg temporary lives until the end of the statement,
  // so the address of its VARIANT stays valid during the call.
  InvokeHelperByName(L"LanguageID", kGet, VT_I4, &id, VTS_VARIANT, &CArg::Int(idType).Get());
  return id;
}
// The raw result goes to the caller, who must VariantClear it.
VARIANT CExcelOutline::ShowLevels(const VARIANT& rowLevels) { return Call(*this, 0x3C0, kMethod, CArg::View(rowLevels)); }
CExcelScenario CExcelScenarios::Add(const wchar_t* name, const CExcelRange& changingCells) {
  return GetObject<CExcelScenario>(*this, 0xB5, kMethod, Nothing::refused, CArg::Text(name),
                                   CArg::Range(changingCells));
}
// False stands for every failing HRESULT and for a wrapper without an object, not just for a
// missing name. `item` is then left unchanged. A result that is not an object still throws.
bool CExcelScenarios::TryGetItem(const wchar_t* name, CExcelScenario& item) {
  return TryGetObject(*this, 0xAA, kGet, item, CArg::Text(name));
}
CString CExcelStyle::GetName() { return detail::GetText(*this, 0x6E, kGet); }
void CExcelWindow::PutDisplayGridlines(BOOL show) { Do(*this, 0x285, kPut, CArg::Bool(show)); }
CString CExcelWindow::GetCaption() { return detail::GetText(*this, 0x8B, kGet); }

}  // namespace Excel
