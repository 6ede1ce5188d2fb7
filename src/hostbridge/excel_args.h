// Owned VARIANT arguments for the wrappers' calls: a text, a VT_INT, a BOOL, a range (with its own
// reference) or a missing optional argument, each released when the call is over.
#pragma once

#include <ole2.h>

#include "hostbridge/com_exception.h"

namespace Excel {

class CDispatchDriver;

class CArg {
 public:
  CArg() { VariantInit(&m_value); }
  CArg(CArg&& other) noexcept : m_value(other.m_value), m_view(other.m_view) { VariantInit(&other.m_value); }
  CArg(const CArg&) = delete;
  CArg& operator=(const CArg&) = delete;
  CArg& operator=(CArg&&) = delete;
  ~CArg() {
    if (!m_view) VariantClear(&m_value);
  }

  static CArg Text(const wchar_t* text);       // VT_BSTR (null: an empty text)
  static CArg TextA(const char* text);         // VT_BSTR widened from UTF-8
  static CArg Int(int value);                  // VT_INT
  static CArg Long(LONG value);                // VT_I4
  static CArg Double(double value);            // VT_R8
  static CArg Bool(bool value);                // VT_BOOL, -1 or 0
  static CArg Object(IDispatch* object);       // VT_DISPATCH with a reference of its own
  static CArg Range(const CDispatchDriver& range);
  static CArg Null();                          // VT_NULL
  static CArg Missing();                       // VT_ERROR DISP_E_PARAMNOTFOUND: an omitted optional argument
  // A bitwise view of the caller's VARIANT: passed unchanged, never cleared here.
  static CArg View(const VARIANT& value);

  const VARIANT& Get() const { return m_value; }

 private:
  VARIANT m_value;
  bool m_view = false;
};

}  // namespace Excel
