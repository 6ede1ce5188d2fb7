// Builders of the wrappers' VARIANT arguments.
#include "hostbridge/excel_args.h"

#include <cstring>

#include "hostbridge/dispatch_driver.h"
#include "hostbridge/text_helpers.h"

namespace Excel {

// Builds call arguments as VARIANTs that the CArg destructor clears, except for views, which stay
// the caller's. The tag is set before the payload, so a failed text allocation throws with a null
// BSTR that clears harmlessly.
CArg CArg::Text(const wchar_t* text) {
  CArg a;
  a.m_value.vt = VT_BSTR;
  a.m_value.bstrVal = SysAllocString(text ? text : L"");
  if (!a.m_value.bstrVal) throw CComException(E_OUTOFMEMORY);
  return a;
}

CArg CArg::TextA(const char* text) { return Text(WidenString(text ? text : "").GetString()); }

CArg CArg::Int(int value) {
  CArg a;
  a.m_value.vt = VT_INT;
  a.m_value.intVal = value;
  return a;
}

CArg CArg::Long(LONG value) {
  CArg a;
  a.m_value.vt = VT_I4;
  a.m_value.lVal = value;
  return a;
}

CArg CArg::Double(double value) {
  CArg a;
  a.m_value.vt = VT_R8;
  a.m_value.dblVal = value;
  return a;
}

CArg CArg::Bool(bool value) {
  CArg a;
  a.m_value.vt = VT_BOOL;
  a.m_value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return a;
}

CArg CArg::Object(IDispatch* object) {
  CArg a;
  a.m_value.vt = VT_DISPATCH;
  a.m_value.pdispVal = object;
  // Balances the Release that VariantClear makes in the destructor; without it the caller's own
  // reference would be used up. A null object is kept as a null VT_DISPATCH.
  if (object) object->AddRef();
  return a;
}

CArg CArg::Range(const CDispatchDriver& range) { return Object(range.GetIDispatch()); }

CArg CArg::Null() {
  CArg a;
  a.m_value.vt = VT_NULL;
  return a;
}

CArg CArg::Missing() {
  CArg a;
  a.m_value.vt = VT_ERROR;
  a.m_value.scode = DISP_E_PARAMNOTFOUND;
  return a;
}

CArg CArg::View(const VARIANT& value) {
  CArg a;
  std::memcpy(&a.m_value, &value, sizeof value);
  // Stops the destructor from clearing a string or object that the caller's VARIANT still owns.
  a.m_view = true;
  return a;
}

}  // namespace Excel
