// Members of Excel::CExcelApplication (GetRange and FormatReference are in reference_text.cpp),
// and the process-wide instance.
#include "hostbridge/excel_application.h"

#include <vector>

#include "hostbridge/excel_invoke.h"

namespace Excel {
using namespace detail;
namespace {
// Turns calls on the Application wrapper into IDispatch calls, pairing a DISPID with a flag that
// says whether the member is read, written or run. Arguments are CArg temporaries that live to the
// end of the full expression, so a text or a range reference outlasts the call that uses it. A
// getter and its putter share one DISPID and differ just in the flag. Object results come back as
// wrappers, while macro and formula results go to the caller as raw VARIANTs. Union and
// GetSelection handle an empty wrapper and the returned pointer themselves.
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
// Shared by the Run overloads. Each passes the macro first and then just the arguments it was
// given, without filling up the optional rest as Union does.
constexpr DISPID kRun = 0x103;
}  // namespace

// Starts with a null pointer, in which state InvokeVariants calls nothing and yields VT_EMPTY, so
// a result from here may be empty before a dispatch is attached.
CExcelApplication g_excelApp;

VARIANT CExcelApplication::ExecuteExcel4Macro(const wchar_t* formula) {
  return Call(*this, 0x15E, kMethod, CArg::Text(formula));
}
// The macro and its arguments travel as bitwise views: the caller still owns and clears them, and
// must keep them alive until the call returns.
VARIANT CExcelApplication::Run(const VARIANT& macro) { return Call(*this, kRun, kMethod, CArg::View(macro)); }
VARIANT CExcelApplication::Run1(const VARIANT& macro, const VARIANT& a1) {
  return Call(*this, kRun, kMethod, CArg::View(macro), CArg::View(a1));
}
VARIANT CExcelApplication::Run3(const VARIANT& macro, const VARIANT& a1, const VARIANT& a2, const VARIANT& a3) {
  return Call(*this, kRun, kMethod, CArg::View(macro), CArg::View(a1), CArg::View(a2), CArg::View(a3));
}
VARIANT CExcelApplication::Run4(const VARIANT& macro, const VARIANT& a1, const VARIANT& a2, const VARIANT& a3,
                                const VARIANT& a4) {
  return Call(*this, kRun, kMethod, CArg::View(macro), CArg::View(a1), CArg::View(a2), CArg::View(a3), CArg::View(a4));
}
VARIANT CExcelApplication::Run6(const VARIANT& macro, const VARIANT& a1, const VARIANT& a2, const VARIANT& a3,
                                const VARIANT& a4, const VARIANT& a5, const VARIANT& a6) {
  return Call(*this, kRun, kMethod, CArg::View(macro), CArg::View(a1), CArg::View(a2), CArg::View(a3), CArg::View(a4),
              CArg::View(a5), CArg::View(a6));
}
VARIANT CExcelApplication::ConvertFormula(const wchar_t* formula, LONG fromStyle, LONG toStyle) {
  // The fourth argument is fixed at 1; callers choose just the two reference styles, such as xlA1
  // to xlR1C1.
  return Call(*this, 0x145, kMethod, CArg::Text(formula), CArg::Long(fromStyle), CArg::Long(toStyle), CArg::Long(1));
}
CExcelWorkbook CExcelApplication::GetActiveWorkbook() {
  return GetObject<CExcelWorkbook>(*this, 0x134, kGet, Nothing::refused);
}
CExcelWorksheet CExcelApplication::GetActiveSheet() {
  return GetObject<CExcelWorksheet>(*this, 0x133, kGet, Nothing::refused);
}
CExcelWorkbookCollection CExcelApplication::GetWorkbooks() {
  return GetObject<CExcelWorkbookCollection>(*this, 0x23C, kGet, Nothing::refused);
}
CExcelRange CExcelApplication::GetRangeFromCells(const CExcelRange& first, const CExcelRange& last) {
  return GetObject<CExcelRange>(*this, 0xC5, kGet, Nothing::refused, CArg::Range(first), CArg::Range(last));
}
LONG CExcelApplication::GetEnableEvents() { return GetLong(*this, 0x4BC, kGet); }
void CExcelApplication::PutEnableEvents(LONG enable) { Do(*this, 0x4BC, kPut, CArg::Long(enable)); }
void CExcelApplication::Calculate() { Do(*this, 0x117, kMethod); }
LONG CExcelApplication::GetScreenUpdating() { return GetLong(*this, 0x17E, kGet); }
void CExcelApplication::PutScreenUpdating(LONG update) { Do(*this, 0x17E, kPut, CArg::Long(update)); }
CExcelRange CExcelApplication::GetActiveCell() { return GetObject<CExcelRange>(*this, 0x131, kGet, Nothing::refused); }
LONG CExcelApplication::GetReferenceStyle() { return GetLong(*this, 0x17C, kGet); }

CExcelRange CExcelApplication::Union(const CExcelRange& a, const CExcelRange& b) {
  // Without this, the VT_EMPTY that an empty wrapper yields would reach TakeObject, which is told
  // here to refuse a missing object.
  if (!GetIDispatch()) return CExcelRange();
  // Two ranges and 28 omitted arguments: Union's full list of 30.
  std::vector<CArg> args;
  args.reserve(30);
  args.push_back(CArg::Range(a));
  args.push_back(CArg::Range(b));
  while (args.size() < 30) args.push_back(CArg::Missing());
  // CArg cannot be copied, so the call gets bitwise copies instead. VARIANT has no destructor, so
  // this vector releases nothing; args stays the owner and must outlive the call below.
  std::vector<VARIANT> views;
  for (const CArg& arg : args) views.push_back(arg.Get());
  // TRUE hands the reference taken from the result to the new wrapper, so no extra AddRef or
  // Release belongs here.
  return CExcelRange(TakeObject(InvokeVariants(0x30B, kMethod, views), Nothing::refused), TRUE);
}

LONG CExcelApplication::GetCalculation() { return GetLong(*this, 0x13C, kGet); }
void CExcelApplication::PutCalculation(LONG mode) { Do(*this, 0x13C, kPut, CArg::Long(mode)); }
void CExcelApplication::RecordMacro(const wchar_t* text) { Do(*this, 0x305, kMethod, CArg::Text(text)); }
VARIANT CExcelApplication::GetInternational(LONG index) { return Call(*this, 0x16A, kGet, CArg::Long(index)); }
CString CExcelApplication::GetListSeparator() { return TakeText(GetInternational(xlListSeparator)); }
CExcelRange CExcelApplication::GetSelection() {
  if (!GetIDispatch()) return CExcelRange();
  // Nothing is allowed here so that the null pointer reaches the next line, which picks the error
  // code itself. An empty wrapper has already returned an empty range, so callers can tell the two
  // cases apart.
  IDispatch* selection = TakeObject(Call(*this, 0x93, kGet), Nothing::allowed);
  if (!selection) throw CComException(E_NOINTERFACE);
  return CExcelRange(selection, TRUE);
}
CExcelWindow CExcelApplication::GetActiveWindow() {
  return GetObject<CExcelWindow>(*this, 0x2F7, kGet, Nothing::refused);
}
// Excel takes either a text to show or False to get its own status bar back, hence a VARIANT
// instead of a string.
void CExcelApplication::PutStatusBar(const VARIANT& value) { Do(*this, 0x182, kPut, CArg::View(value)); }
BOOL CExcelApplication::GetDisplayAlerts() { return GetBool(*this, 0x157, kGet); }
// A BOOL narrows to bool on its way into CArg::Bool, so a nonzero value such as 1 is sent as
// VARIANT_TRUE, which is -1.
void CExcelApplication::PutDisplayAlerts(BOOL display) { Do(*this, 0x157, kPut, CArg::Bool(display)); }
CExcelAddIns CExcelApplication::GetAddIns() { return GetObject<CExcelAddIns>(*this, 0x225, kGet, Nothing::refused); }
VARIANT CExcelApplication::Evaluate(const VARIANT& formula) { return Call(*this, 1, kMethod, CArg::View(formula)); }
CExcelCommandBars CExcelApplication::GetCommandBars() {
  return GetObject<CExcelCommandBars>(*this, 0x59F, kGet, Nothing::refused);
}
CExcelLanguageSettings CExcelApplication::GetLanguageSettings() {
  return GetObject<CExcelLanguageSettings>(*this, 0x709, kGet, Nothing::refused);
}
CString CExcelApplication::GetVersion() { return GetText(*this, 0x188, kGet); }

}  // namespace Excel
