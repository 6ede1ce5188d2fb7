// The single-value conversions (VarR8FromStr, VarBstrFromR8, ...) and VarCmp, all on the rules of
// VariantChangeTypeEx so that every road gives the same answer.
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

#include "guard.h"
#include "ole/atl.h"

namespace {

// Converts `in` to `vt` and hands the result to `take`.
template <class Take>
HRESULT ConvertWith(const VARIANT& in, LCID lcid, ULONG flags, VARTYPE vt, Take take) {
  return ole::Guarded([&]() -> HRESULT {
    // Destroyed as soon as the lambda returns, so `take` must copy a plain value out or take over
    // ownership of a pointer.
    CComVariant out;
    HRESULT hr = VariantChangeTypeEx(&out, &in, lcid, static_cast<USHORT>(flags), vt);
    if (FAILED(hr)) return hr;
    take(out);
    return S_OK;
  });
}

// The returned VARIANT borrows the holder's string: the holder must outlive it, and the VARIANT
// must not be cleared, or the string would be freed twice.
VARIANT TextVariant(const OLECHAR* text, CComBSTR& holder) {
  holder = text;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = holder;
  return v;
}

// `member` names the union field that matches `vt`, such as lVal for VT_I4. The compiler checks
// only its type against `out`, so each caller must keep the pair in step.
template <class T>
HRESULT FromStr(const OLECHAR* text, LCID lcid, ULONG flags, VARTYPE vt, T* out, T VARIANT::*member) {
  if (!text || !out) return E_INVALIDARG;
  CComBSTR holder;
  VARIANT in = TextVariant(text, holder);
  // Runs only after a successful conversion, so on failure *out keeps its old value.
  return ConvertWith(in, lcid, flags, vt, [&](VARIANT& v) { *out = v.*member; });
}

HRESULT ToBstr(const VARIANT& in, LCID lcid, ULONG flags, BSTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  return ConvertWith(in, lcid, flags, VT_BSTR, [&](VARIANT& v) {
    *out = v.bstrVal;
    // Disarms the CComVariant, whose destructor would otherwise free the string just handed to the
    // caller. The caller releases it with SysFreeString.
    v.vt = VT_EMPTY;
  });
}

}  // namespace

WIN32_API HRESULT VarR8FromStr(const OLECHAR* text, LCID lcid, ULONG flags, DOUBLE* out) {
  return FromStr(text, lcid, flags, VT_R8, out, &VARIANT::dblVal);
}
WIN32_API HRESULT VarR4FromStr(const OLECHAR* text, LCID lcid, ULONG flags, FLOAT* out) {
  return FromStr(text, lcid, flags, VT_R4, out, &VARIANT::fltVal);
}
WIN32_API HRESULT VarI4FromStr(const OLECHAR* text, LCID lcid, ULONG flags, LONG* out) {
  return FromStr(text, lcid, flags, VT_I4, out, &VARIANT::lVal);
}
WIN32_API HRESULT VarI2FromStr(const OLECHAR* text, LCID lcid, ULONG flags, SHORT* out) {
  return FromStr(text, lcid, flags, VT_I2, out, &VARIANT::iVal);
}
// Accepts Boolean words as well as numeric texts, and stores VARIANT_TRUE (-1) or VARIANT_FALSE
// (0).
WIN32_API HRESULT VarBoolFromStr(const OLECHAR* text, LCID lcid, ULONG flags, VARIANT_BOOL* out) {
  return FromStr(text, lcid, flags, VT_BOOL, out, &VARIANT::boolVal);
}
WIN32_API HRESULT VarDateFromStr(const OLECHAR* text, LCID lcid, ULONG flags, DATE* out) {
  return FromStr(text, lcid, flags, VT_DATE, out, &VARIANT::date);
}
WIN32_API HRESULT VarCyFromStr(const OLECHAR* text, LCID lcid, ULONG flags, CY* out) {
  return FromStr(text, lcid, flags, VT_CY, out, &VARIANT::cyVal);
}

// Rounds instead of truncating: 2.5 gives 2 and 3.5 gives 4.
WIN32_API HRESULT VarI4FromR8(DOUBLE value, LONG* out) {
  if (!out) return E_INVALIDARG;
  CComVariant in(value);
  return ConvertWith(in, LOCALE_USER_DEFAULT, 0, VT_I4, [&](VARIANT& v) { *out = v.lVal; });
}
// The range is tested after rounding, so 32767.4 gives 32767 while 32767.5 becomes 32768 and
// returns DISP_E_OVERFLOW.
WIN32_API HRESULT VarI2FromR8(DOUBLE value, SHORT* out) {
  if (!out) return E_INVALIDARG;
  CComVariant in(value);
  return ConvertWith(in, LOCALE_USER_DEFAULT, 0, VT_I2, [&](VARIANT& v) { *out = v.iVal; });
}
// Needs no VARIANT: this is the same division that NumberToDouble does, and no currency value is
// out of a double's range.
WIN32_API HRESULT VarR8FromCy(CY value, DOUBLE* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<double>(value.int64) / 10000.0;
  return S_OK;
}
WIN32_API HRESULT VarCyFromR8(DOUBLE value, CY* out) {
  if (!out) return E_INVALIDARG;
  CComVariant in(value);
  return ConvertWith(in, LOCALE_USER_DEFAULT, 0, VT_CY, [&](VARIANT& v) { *out = v.cyVal; });
}

WIN32_API HRESULT VarBstrFromR8(DOUBLE value, LCID lcid, ULONG flags, BSTR* out) {
  CComVariant in(value);
  return ToBstr(in, lcid, flags, out);
}
WIN32_API HRESULT VarBstrFromI4(LONG value, LCID lcid, ULONG flags, BSTR* out) {
  CComVariant in(static_cast<int>(value));
  return ToBstr(in, lcid, flags, out);
}
WIN32_API HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out) {
  // The comparison yields a bool, which selects a VT_BOOL value. VARIANT_BOOL itself is a short
  // integer and would be printed as a number such as -1 instead of True.
  CComVariant in(value != 0);
  return ToBstr(in, lcid, flags, out);
}
WIN32_API HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out) {
  // The explicit type makes ToText format a date; a plain double would come out as its day number.
  CComVariant in(value, VT_DATE);
  return ToBstr(in, lcid, flags, out);
}
WIN32_API HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out) {
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_CY;
  in.cyVal = value;
  return ToBstr(in, lcid, flags, out);
}

WIN32_API HRESULT VarCmp(const VARIANT* left, const VARIANT* right, LCID lcid, ULONG flags) {
  return ole::Guarded([&]() -> HRESULT {
    if (!left || !right) return E_INVALIDARG;
    CComVariant a, b;
    // Follows references and makes independent copies, which the two CComVariants release on every
    // return path.
    HRESULT hr = VariantCopyInd(&a, left);
    if (SUCCEEDED(hr)) hr = VariantCopyInd(&b, right);
    if (FAILED(hr)) return hr;
    // Tested before anything else, so even two Nulls do not compare as equal.
    if (a.vt == VT_NULL || b.vt == VT_NULL) return VARCMP_NULL;
    bool aText = a.vt == VT_BSTR, bText = b.vt == VT_BSTR;
    if (aText && bText) {
      std::wstring x(a.bstrVal ? a.bstrVal : L"", SysStringLen(a.bstrVal));
      std::wstring y(b.bstrVal ? b.bstrVal : L"", SysStringLen(b.bstrVal));
      // Texts are compared by character code, not by the collation of `lcid`: "B" sorts before "a"
      // unless this flag folds both to lower case first.
      if (flags & NORM_IGNORECASE) {
        for (auto& c : x) c = static_cast<wchar_t>(std::towlower(c));
        for (auto& c : y) c = static_cast<wchar_t>(std::towlower(c));
      }
      int cmp = x.compare(y);
      return cmp < 0 ? VARCMP_LT : cmp > 0 ? VARCMP_GT : VARCMP_EQ;
    }
    // The text is not parsed here, so the number 10 is less than the text "9". An empty VARIANT
    // also sorts before any text.
    if (aText != bText) return aText ? VARCMP_GT : VARCMP_LT;  // numbers sort before texts
    CComVariant x, y;
    // Everything else is compared as a double: Empty equals 0, True is -1 and so less than False,
    // and large integers that round to the same double compare as equal.
    if (FAILED(VariantChangeTypeEx(&x, &a, lcid, 0, VT_R8)) || FAILED(VariantChangeTypeEx(&y, &b, lcid, 0, VT_R8)))
      return DISP_E_TYPEMISMATCH;
    return x.dblVal < y.dblVal ? VARCMP_LT : x.dblVal > y.dblVal ? VARCMP_GT : VARCMP_EQ;
  });
}
