// Members of the command-bar wrappers (Office's command-bar DISPIDs).
#include "hostbridge/excel_commandbars.h"

#include "hostbridge/excel_invoke.h"

namespace Excel {
using namespace detail;
namespace {
// Forwards command-bar operations to Office by DISPID, walking from the bars to one bar, its
// controls and a single control or pop-up. Each step down returns a new wrapper, and the same
// number can mean different members on different classes: 0x60040003 is a control's caption here
// but a bar's controls there.
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
}  // namespace

LONG CExcelCommandBarControl::GetId() { return GetLong(*this, 0x60040013, kGet); }
void CExcelCommandBarControl::Delete() { Do(*this, 0x60040007, kMethod); }
void CExcelCommandBarControl::PutCaption(const wchar_t* caption) { Do(*this, 0x60040003, kPut, CArg::Text(caption)); }
CExcelCommandBarControls CExcelCommandBarPopup::GetControls() {
  return GetObject<CExcelCommandBarControls>(*this, 0x60050001, kGet, Nothing::refused);
}
CExcelCommandBarControl CExcelCommandBarControls::Add() {
  return GetObject<CExcelCommandBarControl>(*this, 0x60030000, kMethod, Nothing::refused);
}
LONG CExcelCommandBarControls::GetCount() { return GetLong(*this, 0x60030001, kGet); }
CExcelCommandBarControl CExcelCommandBarControls::GetItemByIndex(int index) {
  // DISPID 0 is the default member, used for lookup by position and by caption alike; the
  // argument's type, VT_INT here and VT_BSTR in GetItem, tells the two apart.
  return GetObject<CExcelCommandBarControl>(*this, 0, kGet, Nothing::refused, CArg::Int(index));
}
CExcelCommandBarControl CExcelCommandBarControls::GetItem(const wchar_t* caption) {
  return GetObject<CExcelCommandBarControl>(*this, 0, kGet, Nothing::refused, CArg::Text(caption));
}
bool CExcelCommandBarControls::TryGetItem(const wchar_t* caption, CExcelCommandBarControl& item) {
  // Suits a caption that may well be absent, where GetItem would raise an exception for an
  // ordinary answer.
  return TryGetObject(*this, 0, kGet, item, CArg::Text(caption));
}
CExcelCommandBarControls CExcelCommandBar::GetControls() {
  return GetObject<CExcelCommandBarControls>(*this, 0x60040003, kGet, Nothing::refused);
}
CString CExcelCommandBar::GetName() { return GetText(*this, 0x6004000E, kGet); }
LONG CExcelCommandBars::GetCount() { return GetLong(*this, 0x60030003, kGet); }
CExcelCommandBar CExcelCommandBars::GetItem(int index) {
  return GetObject<CExcelCommandBar>(*this, 0, kGet, Nothing::refused, CArg::Int(index));
}

}  // namespace Excel
