// VariantChangeType(Ex): OLE Automation's conversion rules. Integer targets round half to even and
// refuse values out of range (DISP_E_OVERFLOW); texts are read and written with the locale's
// separators; VARIANT_TRUE is -1; an object gives its default member's value; VT_NULL converts to
// nothing but itself; VT_EMPTY is 0, "" or False.
#include <cfloat>
#include <cmath>

#include "guard.h"
#include "number_text.h"
#include "variant_view.h"

namespace {

using Int128 = __int128;

// The range of each integer target, with the exclusive upper bound as a double (a power of two).
struct IntegerTarget {
  VARTYPE vt;
  Int128 min;
  // Both bounds are inclusive: 127 fits VT_I1 and 128 does not. Int128 lets one table hold the
  // ranges of VT_I8 and VT_UI8 side by side.
  Int128 max;
  // Matters only for a True source, which takes `max` here instead of failing the lower bound of
  // 0.
  bool isUnsigned;
};
// A type added here also needs its own case in ToInteger, whose default branch stores through
// ullVal.
constexpr IntegerTarget kIntegerTargets[] = {
    {VT_I1, -128, 127, false},
    {VT_UI1, 0, 255, true},
    {VT_I2, -32768, 32767, false},
    {VT_UI2, 0, 65535, true},
    {VT_I4, INT32_MIN, INT32_MAX, false},
    {VT_INT, INT32_MIN, INT32_MAX, false},
    {VT_UI4, 0, UINT32_MAX, true},
    {VT_UINT, 0, UINT32_MAX, true},
    {VT_I8, INT64_MIN, INT64_MAX, false},
    {VT_UI8, 0, static_cast<Int128>(UINT64_MAX), true},
};

// Null means `vt` is no integer target, and Convert goes on to its switch over the other types.
const IntegerTarget* FindIntegerTarget(VARTYPE vt) {
  for (const IntegerTarget& target : kIntegerTargets)
    if (target.vt == vt) return &target;
  return nullptr;
}

// Currency is a 64-bit count of ten-thousandths, so 1.5 is held as 15000.
constexpr int64_t kCyScale = 10000;

// A source value read as a number.
struct Number {
  // The kind tells which field counts: `real` for Real, `integer` for the rest. Boolean stays
  // apart from Integer because True becomes all bits set in an unsigned target, while a plain -1
  // is refused there.
  enum Kind { Integer, Real, Currency, Boolean } kind = Integer;
  Int128 integer = 0;  // Integer, Boolean (-1 or 0), Currency (scaled by 10000)
  double real = 0;
};

// The magnitude has at most 96 bits, so it is never negative as an Int128 and can be negated
// without overflow.
Int128 DecimalMagnitude(const DECIMAL& d) { return (static_cast<Int128>(d.Hi32) << 64) | d.Lo64; }

// Divides by ten once per scale digit, so magnitude 1234 with scale 2 gives 12.34. The steps run
// in long double and the result is narrowed once, at the end.
double DecimalToDouble(const DECIMAL& d) {
  long double value = static_cast<long double>(DecimalMagnitude(d));
  for (int i = 0; i < d.scale; ++i) value /= 10;
  return static_cast<double>(d.sign & DECIMAL_NEG ? -value : value);
}

// On success the caller owns `out` and must clear it. Whatever code the object fails with, the
// caller sees DISP_E_TYPEMISMATCH.
HRESULT DefaultValue(IDispatch* object, LCID lcid, VARIANT& out) {
  VariantInit(&out);
  if (!object) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Both flags are passed because the default member may be a property or a method.
  HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &out,
                              nullptr, nullptr);
  if (FAILED(hr)) {
    // Releases anything the object stored in `out` before it failed.
    VariantClear(&out);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

HRESULT Convert(VARIANT& out, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt, int depth);

// An object's default value converted to `vt`.
HRESULT ConvertObject(VARIANT& out, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt, int depth) {
  // An object's default value may be another object, or the object itself. The entry starts at
  // depth 0, so nine objects in a chain are followed and the tenth is refused, which ends such a
  // cycle.
  if ((flags & VARIANT_NOVALUEPROP) || depth > 8) return DISP_E_TYPEMISMATCH;
  VARIANT value;
  HRESULT hr = DefaultValue(src.pdispVal, lcid, value);
  if (FAILED(hr)) return hr;
  hr = Convert(out, value, lcid, flags, vt, depth + 1);
  // `out` holds its own copy or reference by now, so the intermediate value is released whether or
  // not the conversion worked.
  VariantClear(&value);
  return hr;
}

// Expects a freshly constructed Number: the integer cases set only the value and rely on the kind
// being Integer already.
HRESULT ReadNumber(const VARIANT& v, LCID lcid, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n.integer = 0; return S_OK;
    case VT_I1: n.integer = v.cVal; return S_OK;
    case VT_UI1: n.integer = v.bVal; return S_OK;
    case VT_I2: n.integer = v.iVal; return S_OK;
    case VT_UI2: n.integer = v.uiVal; return S_OK;
    case VT_I4: n.integer = v.lVal; return S_OK;
    case VT_INT: n.integer = v.intVal; return S_OK;
    case VT_UI4: n.integer = v.ulVal; return S_OK;
    case VT_UINT: n.integer = v.uintVal; return S_OK;
    case VT_I8: n.integer = v.llVal; return S_OK;
    case VT_UI8: n.integer = v.ullVal; return S_OK;
    case VT_BOOL:
      n.kind = Number::Boolean;
      // Any non-zero boolVal is normalised to -1, so a stray 1 behaves as True too.
      n.integer = v.boolVal ? -1 : 0;
      return S_OK;
    case VT_R4: n.kind = Number::Real; n.real = v.fltVal; return S_OK;
    case VT_R8: n.kind = Number::Real; n.real = v.dblVal; return S_OK;
    case VT_DATE: n.kind = Number::Real; n.real = v.date; return S_OK;
    case VT_CY: n.kind = Number::Currency; n.integer = v.cyVal.int64; return S_OK;
    case VT_DECIMAL:
      // Without a fraction all 96 bits stay exact as an integer. With one, the value goes on as a
      // double and has only a double's precision.
      if (v.decVal.scale == 0) {
        n.integer = DecimalMagnitude(v.decVal);
        if (v.decVal.sign & DECIMAL_NEG) n.integer = -n.integer;
      } else {
        n.kind = Number::Real;
        n.real = DecimalToDouble(v.decVal);
      }
      return S_OK;
    case VT_BSTR: {
      // SysStringLen gives 0 for a null BSTR, so a null string is read as an empty text.
      auto parsed = ole::ParseNumber({v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)}, ole::FormatFor(lcid));
      if (!parsed) return DISP_E_TYPEMISMATCH;
      if (parsed->isInteger) {
        // Whole numbers bypass double, which cannot hold 9007199254740993, for example. The cast
        // precedes the minus so that the negation is done on a signed 128-bit value.
        n.integer = parsed->negative ? -static_cast<Int128>(parsed->magnitude) : static_cast<Int128>(parsed->magnitude);
      } else {
        n.kind = Number::Real;
        n.real = parsed->real;
      }
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;  // VT_NULL, VT_ERROR, VT_UNKNOWN, arrays
  }
}

double NumberToDouble(const Number& n) {
  switch (n.kind) {
    case Number::Real: return n.real;
    // The narrowing loses nothing, since a Currency number is only ever read from a 64-bit cyVal.
    case Number::Currency: return static_cast<double>(static_cast<int64_t>(n.integer)) / kCyScale;
    default: return static_cast<double>(n.integer);
  }
}

// Rounds half to even to an integer; false when the value is not finite or far beyond any target.
bool RoundToInteger(const Number& n, Int128& result) {
  if (n.kind == Number::Integer || n.kind == Number::Boolean) {
    result = n.integer;
    return true;
  }
  if (n.kind == Number::Currency) {
    // Division truncates toward zero and the remainder keeps the value's sign. 25000 (2.5) gives q
    // = 2 and r = 5000, a tie with q even, so 2 stays; 35000 gives q = 3, odd, so 4; -15000 gives
    // q = -1, r = -5000 and so -2.
    Int128 q = n.integer / kCyScale, r = n.integer % kCyScale;
    Int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > kCyScale || (twice == kCyScale && (q % 2 != 0))) q += r < 0 ? -1 : 1;
    result = q;
    return true;
  }
  // The limit lies above UINT64_MAX (about 1.8e19) and far inside Int128, so the cast below is
  // defined. The exact range test is left to ToInteger.
  if (!std::isfinite(n.real) || std::fabs(n.real) >= 3.5e19) return false;
  result = static_cast<Int128>(std::nearbyint(n.real));  // the default rounding mode: half to even
  return true;
}

HRESULT ToInteger(VARIANT& out, const Number& n, const IntegerTarget& target) {
  Int128 value = 0;
  // True becomes 255 in VT_UI1 and 65535 in VT_UI2. False takes the ordinary path and gives 0.
  if (n.kind == Number::Boolean && target.isUnsigned && n.integer != 0) {
    value = target.max;  // VARIANT_TRUE's bits
  } else {
    if (!RoundToInteger(n, value)) return DISP_E_OVERFLOW;
    // The range is tested after rounding: for VT_UI1, 255.4 becomes 255 and fits, -0.5 becomes 0
    // and fits, but 255.5 becomes 256 and overflows.
    if (value < target.min || value > target.max) return DISP_E_OVERFLOW;
  }
  // The type is set only once the value is known to fit, so a refused conversion leaves `out`
  // empty.
  out.vt = target.vt;
  switch (target.vt) {
    case VT_I1: out.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(value); break;
    case VT_I2: out.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(value); break;
    case VT_I4:
    case VT_INT: out.lVal = static_cast<LONG>(value); break;
    case VT_UI4:
    case VT_UINT: out.ulVal = static_cast<ULONG>(value); break;
    case VT_I8: out.llVal = static_cast<LONGLONG>(value); break;
    default: out.ullVal = static_cast<ULONGLONG>(value); break;
  }
  return S_OK;
}

HRESULT ToCurrency(const Number& n, CY& cy) {
  Int128 scaled = 0;
  if (n.kind == Number::Currency) {
    scaled = n.integer;
  } else if (n.kind == Number::Real) {
    double v = n.real * kCyScale;
    // The limit is a little above INT64_MAX (about 9.22e18), just enough to make the cast defined;
    // the shared test below decides the exact bound.
    if (!std::isfinite(v) || std::fabs(v) >= 9.3e18) return DISP_E_OVERFLOW;
    // Ties go to the even ten-thousandth: 0.03125 scales to 312.5 and is stored as 312, that is
    // 0.0312.
    scaled = static_cast<Int128>(std::nearbyint(v));
  } else {
    // Even a 96-bit integer times 10000 stays within Int128, so overflow is seen by the test below
    // and not lost in the product. True gives -10000, which is -1.
    scaled = n.integer * kCyScale;
  }
  if (scaled < INT64_MIN || scaled > INT64_MAX) return DISP_E_OVERFLOW;
  cy.int64 = static_cast<int64_t>(scaled);
  return S_OK;
}

// The exact decimal form of a number: magnitude digits and a scale.
HRESULT ToDecimal(const Number& n, DECIMAL& d) {
  d = DECIMAL{};
  Int128 magnitude = 0;
  int scale = 0;
  bool negative = false;
  if (n.kind == Number::Real) {
    if (!std::isfinite(n.real)) return DISP_E_OVERFLOW;
    // Fixed separators are used whatever the caller's locale, because the code below looks for a
    // point.
    std::wstring text = ole::FormatReal(n.real, {L'.', L','});  // shortest digits
    auto parsed = text;
    negative = !parsed.empty() && parsed[0] == L'-';
    size_t e = parsed.find(L'E');
    int exponent = e == std::wstring::npos ? 0 : std::stoi(parsed.substr(e + 1));
    std::wstring mantissa = parsed.substr(negative ? 1 : 0, e == std::wstring::npos ? std::wstring::npos : e - (negative ? 1 : 0));
    size_t point = mantissa.find(L'.');
    if (point != std::wstring::npos) {
      scale = static_cast<int>(mantissa.size() - point - 1);
      mantissa.erase(point, 1);
    }
    // A text of 1.5E+20 leaves mantissa 15 with scale 1, and the exponent makes the scale -19:
    // nineteen zeros are then appended. A negative exponent raises the scale instead.
    scale -= exponent;
    for (wchar_t c : mantissa) {
      magnitude = magnitude * 10 + (c - L'0');
      // A DECIMAL holds 96 bits of magnitude. Testing after each digit also keeps the next
      // multiplication by ten inside Int128.
      if (magnitude >> 96) return DISP_E_OVERFLOW;
    }
    // A DECIMAL cannot have a negative scale, so the power of ten is multiplied in. For 1E+300 the
    // test inside stops the loop after 29 steps.
    for (; scale < 0; ++scale) {
      magnitude *= 10;
      if (magnitude >> 96) return DISP_E_OVERFLOW;
    }
    // 28 is the largest scale a DECIMAL allows. 1E-30 starts as magnitude 1, scale 30, and ends as
    // 0 with scale 28.
    while (scale > 28) {  // too small to hold: drop digits, rounding half to even
      Int128 q = magnitude / 10, r = magnitude % 10;
      if (r > 5 || (r == 5 && (q & 1))) ++q;
      magnitude = q;
      --scale;
    }
  } else if (n.kind == Number::Currency) {
    magnitude = n.integer;
    scale = 4;
  } else {
    magnitude = n.integer;
  }
  // Integer, Boolean and Currency sources arrive here with their sign in the magnitude, whereas
  // the Real branch has already split it off.
  if (magnitude < 0) {
    negative = true;
    magnitude = -magnitude;
  }
  if (magnitude >> 96) return DISP_E_OVERFLOW;
  d.scale = static_cast<uint8_t>(scale);
  // Zero gets no sign bit, so -0.0 or a tiny negative that rounded away becomes plain zero.
  d.sign = negative && magnitude != 0 ? DECIMAL_NEG : 0;
  d.Hi32 = static_cast<uint32_t>(magnitude >> 64);
  d.Lo64 = static_cast<uint64_t>(magnitude);
  return S_OK;
}

std::wstring Int128Text(Int128 value) {
  bool negative = value < 0;
  if (negative) value = -value;
  std::wstring digits;
  // The loop runs at least once so that 0 gives "0". Digits come out lowest first and are
  // therefore inserted at the front.
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return negative ? L"-" + digits : digits;
}

// An exact scaled integer as text, trailing zeros of the fraction dropped.
std::wstring ScaledText(Int128 value, int scale, wchar_t decimal) {
  std::wstring digits = Int128Text(value < 0 ? -value : value);
  if (scale > 0) {
    // Pads with zeros until one digit stands before the separator: 5 with scale 4 becomes 00005,
    // then 0.0005.
    if (digits.size() <= static_cast<size_t>(scale)) digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), L'0');
    digits.insert(digits.size() - static_cast<size_t>(scale), 1, decimal);
    while (digits.back() == L'0') digits.pop_back();
    // 100000 with scale 4 is 10.0000. Stripping stops at the separator, so the zero of 10
    // survives, and the bare separator is then removed.
    if (digits.back() == decimal) digits.pop_back();
  }
  return (value < 0 && digits != L"0") ? L"-" + digits : digits;
}

HRESULT PutText(VARIANT& out, const std::wstring& text) {
  out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!out.bstrVal) return E_OUTOFMEMORY;
  // Set only after the allocation succeeded; otherwise the caller would clear a VT_BSTR without a
  // string.
  out.vt = VT_BSTR;
  return S_OK;
}

HRESULT ToText(VARIANT& out, const VARIANT& src, LCID lcid) {
  ole::NumberFormat format = ole::FormatFor(lcid);
  switch (src.vt) {
    case VT_EMPTY: return PutText(out, L"");
    case VT_BOOL: return PutText(out, src.boolVal ? L"True" : L"False");
    case VT_DATE:
      if (!ole::DateInRange(src.date)) return DISP_E_OVERFLOW;
      return PutText(out, ole::FormatDate(src.date));
    case VT_R4: return PutText(out, ole::FormatReal(static_cast<double>(src.fltVal), format));
    case VT_R8: return PutText(out, ole::FormatReal(src.dblVal, format));
    // Currency and decimals are printed from their scaled integers and not through double, so
    // every digit is exact.
    case VT_CY: return PutText(out, ScaledText(src.cyVal.int64, 4, format.decimal));
    case VT_DECIMAL: {
      Int128 magnitude = DecimalMagnitude(src.decVal);
      return PutText(out, ScaledText(src.decVal.sign & DECIMAL_NEG ? -magnitude : magnitude, src.decVal.scale, format.decimal));
    }
    // Types with a fraction are handled above and a text source is copied by Convert, so a
    // successful read here is an integer and n.integer is the whole value.
    default: {
      Number n;
      HRESULT hr = ReadNumber(src, lcid, n);
      if (FAILED(hr)) return hr;
      return PutText(out, Int128Text(n.integer));
    }
  }
}

HRESULT ToBool(VARIANT& out, const VARIANT& src, LCID lcid) {
  bool value = false;
  if (src.vt == VT_BSTR) {
    std::wstring_view text(src.bstrVal ? src.bstrVal : L"", SysStringLen(src.bstrVal));
    // Words are tried first; only a text that is no Boolean word is parsed as a number.
    if (auto word = ole::ParseBoolWord(text)) {
      value = *word;
    } else {
      auto parsed = ole::ParseNumber(text, ole::FormatFor(lcid));
      if (!parsed) return DISP_E_TYPEMISMATCH;
      value = parsed->real != 0;
    }
  } else {
    Number n;
    HRESULT hr = ReadNumber(src, lcid, n);
    if (FAILED(hr)) return hr;
    // The value is tested unrounded, so 0.5 and a currency of 0.0001 are both True.
    value = n.kind == Number::Real ? n.real != 0 : n.integer != 0;
  }
  out.vt = VT_BOOL;
  out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToInterface(VARIANT& out, const VARIANT& src, VARTYPE vt) {
  if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  out.vt = vt;
  out.punkVal = nullptr;
  // A null object pointer converts successfully to a null pointer of the other interface type.
  if (!src.punkVal) return S_OK;
  if (src.vt == vt) {
    src.punkVal->AddRef();
    out.punkVal = src.punkVal;
    return S_OK;
  }
  HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                           reinterpret_cast<void**>(&out.punkVal));
  if (FAILED(hr)) {
    // Resets the type so that the caller's VariantClear has no interface to release.
    out.vt = VT_EMPTY;
    out.punkVal = nullptr;
    return vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : hr;
  }
  return S_OK;
}

// `out` must arrive initialised to VT_EMPTY: failing branches may leave it untouched and the
// caller clears it. The order of the tests below decides the outcome for several types.
HRESULT Convert(VARIANT& out, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt, int depth) {
  // Comes first so that a Null, an error or an array can be copied to its own type, which the
  // later lines would refuse.
  if (src.vt == vt) return VariantCopy(&out, &src);
  if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_NULL) {
    if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out.vt = VT_NULL;
    return S_OK;
  }
  // Stands before the default-value step: a caller asking for an interface wants the object
  // itself, not its value.
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToInterface(out, src, vt);
  if (src.vt == VT_DISPATCH) return ConvertObject(out, src, lcid, flags, vt, depth);
  if (src.vt == VT_NULL || src.vt == VT_ERROR || src.vt == VT_UNKNOWN || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (vt == VT_BSTR) return ToText(out, src, lcid);
  if (vt == VT_BOOL) return ToBool(out, src, lcid);
  // Only texts are parsed as dates. Other sources are taken as day numbers and go through
  // DateInRange further down.
  if (vt == VT_DATE && src.vt == VT_BSTR) {
    std::wstring_view text(src.bstrVal ? src.bstrVal : L"", SysStringLen(src.bstrVal));
    auto date = ole::ParseDate(text);
    if (!date) return DISP_E_TYPEMISMATCH;
    out.vt = VT_DATE;
    out.date = *date;
    return S_OK;
  }
  Number n;
  HRESULT hr = ReadNumber(src, lcid, n);
  if (FAILED(hr)) return hr;
  if (const IntegerTarget* target = FindIntegerTarget(vt)) return ToInteger(out, n, *target);
  switch (vt) {
    case VT_R8:
      out.vt = VT_R8;
      out.dblVal = NumberToDouble(n);
      return S_OK;
    case VT_R4: {
      double d = NumberToDouble(n);
      // Finite values beyond FLT_MAX, such as 1e39, are refused, while infinities and NaN pass
      // through as they are.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out.vt = VT_R4;
      out.fltVal = static_cast<float>(d);
      return S_OK;
    }
    case VT_DATE: {
      double d = NumberToDouble(n);
      if (!ole::DateInRange(d)) return DISP_E_OVERFLOW;
      out.vt = VT_DATE;
      out.date = d;
      return S_OK;
    }
    case VT_CY:
      hr = ToCurrency(n, out.cyVal);
      if (SUCCEEDED(hr)) out.vt = VT_CY;
      return hr;
    case VT_DECIMAL: {
      DECIMAL d;
      hr = ToDecimal(n, d);
      if (SUCCEEDED(hr)) {
        out.decVal = d;
        // In the Automation layout a DECIMAL overlays the whole VARIANT, including the type field,
        // so the type must be written after the value.
        out.vt = VT_DECIMAL;
      }
      return hr;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

WIN32_API HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt) {
  return ole::Guarded([&]() -> HRESULT {
    if (!dest || !src) return E_INVALIDARG;
    if (!ole::IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    if (vt & VT_BYREF) return DISP_E_TYPEMISMATCH;
    // VT_VARIANT is let past the check as a request to copy the value unchanged, with references
    // followed.
    if (vt != VT_VARIANT && !ole::IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
    // The view owns nothing and borrows from `src`, so it is never cleared.
    VARIANT view;
    if (!ole::ViewValue(*src, view)) return DISP_E_TYPEMISMATCH;
    // The result is built apart from `dest`: a failed conversion leaves `dest` as it was, and
    // `dest` may be the same VARIANT as `src`, which is no longer needed once `out` is complete.
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = vt == VT_VARIANT ? VariantCopy(&out, &view) : Convert(out, view, lcid, flags, vt, 0);
    if (FAILED(hr)) {
      VariantClear(&out);
      return hr;
    }
    // Clearing can fail, for instance on a locked array, and then the new value must be released
    // here. Otherwise the plain assignment moves ownership to `dest`, and `out` must not be
    // cleared.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
      VariantClear(&out);
      return hr;
    }
    *dest = out;
    return S_OK;
  });
}

WIN32_API HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}
