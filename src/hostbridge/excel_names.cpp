// Members of the defined-name wrappers.
#include "hostbridge/excel_names.h"

#include "hostbridge/excel_invoke.h"
#include "hostbridge/excel_range.h"
#include "hostbridge/text_helpers.h"

namespace Excel {
using namespace detail;
namespace {
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
// One DISPID serves all the Add forms below; they differ in the kind of value sent as the second
// argument, the refers-to.
constexpr DISPID kAdd = 0xB5;
}  // namespace

void CExcelName::Delete() { Do(*this, 0x75, kMethod); }
void CExcelName::PutName(const wchar_t* name) { Do(*this, 0x6E, kPut, CArg::Text(name)); }
// The Local pair (0x3AB, put and get) works with formula text in the user's language, while
// GetRefersTo (0x3AA) answers the language-independent form. Text from one should not be fed to
// the other.
void CExcelName::PutRefersToLocal(const wchar_t* refersTo) { Do(*this, 0x3AB, kPut, CArg::Text(refersTo)); }
CString CExcelName::GetRefersTo() { return GetText(*this, 0x3AA, kGet); }
CString CExcelName::GetValue() { return GetText(*this, 6, kGet); }
CString CExcelName::GetRefersToLocal() { return GetText(*this, 0x3AB, kGet); }

CExcelName CExcelNameCollection::AddText(const wchar_t* name, const wchar_t* refersTo, BOOL visible) {
  // The null test has to come first, because the second test reads the first character. Null and
  // an empty text both become one space; "=A1" passes unchanged.
  const wchar_t* text = (refersTo && *refersTo) ? refersTo : L" ";
  return GetObject<CExcelName>(*this, kAdd, kMethod, Nothing::refused, CArg::Text(name), CArg::Text(text),
                               CArg::Bool(visible));
}
// The value travels as a number, so the name refers to a numeric constant and not to a text of
// digits.
CExcelName CExcelNameCollection::AddLong(const wchar_t* name, int value, BOOL visible) {
  return GetObject<CExcelName>(*this, kAdd, kMethod, Nothing::refused, CArg::Text(name), CArg::Int(value),
                               CArg::Bool(visible));
}
CExcelName CExcelNameCollection::AddLongA(const char* name, int value, BOOL visible) {
  // The widened text is a temporary that lasts until the return expression is finished, so its
  // pointer stays valid for the whole call.
  return AddLong(WidenString(name).GetString(), value, visible);
}
CExcelName CExcelNameCollection::AddDouble(const wchar_t* name, double value, BOOL visible) {
  return GetObject<CExcelName>(*this, kAdd, kMethod, Nothing::refused, CArg::Text(name), CArg::Double(value),
                               CArg::Bool(visible));
}
// The range itself is the argument, so no address text has to be built or translated here.
CExcelName CExcelNameCollection::AddRange(const wchar_t* name, const CExcelRange& range, BOOL visible) {
  return GetObject<CExcelName>(*this, kAdd, kMethod, Nothing::refused, CArg::Text(name), CArg::Range(range),
                               CArg::Bool(visible));
}
CExcelName CExcelNameCollection::AddRangeA(const char* name, const CExcelRange& range, BOOL visible) {
  return AddRange(WidenString(name).GetString(), range, visible);
}
// For values whose type is known only at run time: the VARIANT's own type decides what the name
// refers to.
CExcelName CExcelNameCollection::AddVariant(const wchar_t* name, const VARIANT& refersTo, BOOL visible) {
  return GetObject<CExcelName>(*this, kAdd, kMethod, Nothing::refused, CArg::Text(name), CArg::View(refersTo),
                               CArg::Bool(visible));
}
// Item is invoked as a method here, where the workbook and worksheet collections use a property
// get. TryGetItem uses the same flag and DISPID, so both look a name up in the same way.
CExcelName CExcelNameCollection::GetItem(const wchar_t* name) {
  return GetObject<CExcelName>(*this, 0xAA, kMethod, Nothing::refused, CArg::Text(name));
}
// Any failing HRESULT gives false, not just a missing name, and `item` then keeps its old value.
bool CExcelNameCollection::TryGetItem(const wchar_t* name, CExcelName& item) {
  return TryGetObject(*this, 0xAA, kMethod, item, CArg::Text(name));
}
CExcelName CExcelNameCollection::GetItemA(const char* name) { return GetItem(WidenString(name).GetString()); }

}  // namespace Excel
