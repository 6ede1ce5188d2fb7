// Conversions between cell values and VARIANTs.
#include "om/value_variant.h"

#include <cmath>
#include <functional>
#include <memory>

namespace sheet::om {
namespace {

// Cell values go out to COM as VARIANTs here and come back as cell values. ToVariant maps one
// value and sends arrays through MakeArray, which asks a callback for each element; AreaToVariant
// and TextGridToVariant share that builder, while VariantList fills its one-dimensional array
// itself. FromVariant goes the other way: it unwraps references, calls itself for each array
// element and answers nullopt where no cell value fits. The VARIANTs returned belong to the
// caller, who has to clear them.
VARIANT MakeArray(int32_t rows, int32_t cols, const std::function<VARIANT(int32_t, int32_t)>& item) {
  SAFEARRAYBOUND bounds[2];
  bounds[0].cElements = static_cast<ULONG>(rows);
  bounds[0].lLbound = 1;
  bounds[1].cElements = static_cast<ULONG>(cols);
  bounds[1].lLbound = 1;
  VARIANT out;
  VariantInit(&out);
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) throw std::bad_alloc();
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      // The callback counts from 0 and the array from 1, so item(0, 0) fills element (1, 1).
      LONG index[2] = {r + 1, c + 1};
      VARIANT v = item(r, c);
      // The array stores its own copy of the VARIANT, so v is cleared afterwards; otherwise the
      // string of each text element would leak.
      SafeArrayPutElement(array, index, &v);
      VariantClear(&v);
    }
  out.vt = VT_ARRAY | VT_VARIANT;
  out.parray = array;
  return out;
}

}  // namespace

VARIANT ToVariant(const Value& value) {
  VARIANT v;
  VariantInit(&v);
  switch (value.type()) {
    case Value::Type::Blank: break;
    case Value::Type::Number: v.vt = VT_R8; v.dblVal = value.number(); break;
    case Value::Type::Text:
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(value.text().data(), static_cast<UINT>(value.text().size()));
      break;
    case Value::Type::Boolean: v.vt = VT_BOOL; v.boolVal = value.boolean() ? VARIANT_TRUE : VARIANT_FALSE; break;
    // An error with code 7 becomes 0x800A07D7, whose low part is 2007, the number CVErr takes.
    // FromVariant subtracts the same base.
    case Value::Type::Error: v.vt = VT_ERROR; v.scode = kCVErrBase + static_cast<SCODE>(value.error()); break;
    case Value::Type::Array: {
      const ValueArray& a = value.array();
      return MakeArray(a.rows, a.cols, [&](int32_t r, int32_t c) { return ToVariant(a.at(r, c)); });
    }
  }
  return v;
}

std::optional<Value> FromVariant(const VARIANT& in) {
  // A variable passed by reference can arrive as a reference to another VARIANT. The chain is
  // followed first so that the array test sees the type of the inner one.
  const VARIANT* v = &in;
  while (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) v = v->pvarVal;
  if (v->vt & VT_ARRAY) {
    SAFEARRAY* array = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    if (!array) return std::nullopt;
    UINT dims = SafeArrayGetDim(array);
    if (dims < 1 || dims > 2) return std::nullopt;
    // These start values describe an empty first dimension, so if its bounds cannot be read the
    // size check below ends in nullopt.
    LONG lb1 = 0, ub1 = -1, lb2 = 0, ub2 = 0;
    SafeArrayGetLBound(array, 1, &lb1);
    SafeArrayGetUBound(array, 1, &ub1);
    if (dims == 2) {
      SafeArrayGetLBound(array, 2, &lb2);
      SafeArrayGetUBound(array, 2, &ub2);
    }
    VARTYPE elementType = VT_EMPTY;
    SafeArrayGetVartype(array, &elementType);
    // A vector is one row, as the spreadsheet reads a one-dimensional array.
    int32_t rows = dims == 2 ? ub1 - lb1 + 1 : 1;
    // A vector with bounds 0 to 4 gives 1 row and 4 - 0 + 1 = 5 columns.
    int32_t cols = dims == 2 ? ub2 - lb2 + 1 : ub1 - lb1 + 1;
    if (rows <= 0 || cols <= 0) return std::nullopt;
    auto out = std::make_shared<ValueArray>(rows, cols);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        LONG index2[2] = {lb1 + r, lb2 + c};
        LONG index1[1] = {lb1 + c};
        VARIANT item;
        VariantInit(&item);
        HRESULT hr;
        if (elementType == VT_VARIANT) {
          hr = SafeArrayGetElement(array, dims == 2 ? index2 : index1, &item);
        } else {
          // An array of plain types, such as doubles, has no VARIANTs to fetch. ref only borrows
          // the element's address and must not be cleared; VariantCopyInd makes item a copy of its
          // own.
          void* ptr = nullptr;
          hr = SafeArrayPtrOfIndex(array, dims == 2 ? index2 : index1, &ptr);
          if (SUCCEEDED(hr)) {
            VARIANT ref;
            VariantInit(&ref);
            ref.vt = static_cast<VARTYPE>(elementType | VT_BYREF);
            ref.byref = ptr;
            hr = VariantCopyInd(&item, &ref);
          }
        }
        if (FAILED(hr)) return std::nullopt;
        std::optional<Value> cell = FromVariant(item);
        VariantClear(&item);
        // One object or nested array among the elements rejects the whole array, since a cell of
        // an array value holds a single value.
        if (!cell || cell->IsArray()) return std::nullopt;
        out->at(r, c) = *cell;
      }
    return Value::Arr(std::move(out));
  }
  // VariantCopyInd resolves the remaining references, so the switch needs only the direct types,
  // and plain owns what it holds until it is cleared below.
  VARIANT plain;
  VariantInit(&plain);
  if (FAILED(VariantCopyInd(&plain, v))) return std::nullopt;
  std::optional<Value> result;
  switch (plain.vt) {
    case VT_EMPTY: result = Value(); break;
    case VT_NULL: result = Value(); break;
    case VT_BSTR:
      result = Value::Str(plain.bstrVal ? std::wstring(plain.bstrVal, SysStringLen(plain.bstrVal)) : std::wstring());
      break;
    case VT_BOOL: result = Value::Bool(plain.boolVal != 0); break;
    case VT_ERROR: {
      int32_t code = plain.scode - kCVErrBase;
      if (IsErrorCode(code))
        result = Value::Err(ErrorCode(code));
      else
        result = Value::Err(ErrorCode::Value);
      break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: break;
    default: {
      // Integers, dates and currency amounts all become doubles here; a type that does not convert
      // leaves result empty.
      VARIANT d;
      VariantInit(&d);
      if (SUCCEEDED(VariantChangeType(&d, &plain, 0, VT_R8))) result = Value::Num(d.dblVal);
      VariantClear(&d);
    }
  }
  VariantClear(&plain);
  return result;
}

VARIANT AreaToVariant(const Sheet& sheet, const Area& area) {
  if (area.IsCell()) return ToVariant(sheet.GetValue(area.row1, area.col1));
  return MakeArray(area.Rows(), area.Cols(),
                   [&](int32_t r, int32_t c) { return ToVariant(sheet.GetValue(area.row1 + r, area.col1 + c)); });
}

VARIANT TextGridToVariant(int32_t rows, int32_t cols, const std::vector<std::wstring>& texts) {
  return MakeArray(rows, cols, [&](int32_t r, int32_t c) {
    VARIANT v;
    VariantInit(&v);
    // The texts lie row by row: with 3 columns, r = 1 and c = 2 read texts[5]. The caller must
    // supply rows * cols of them, as the size is not checked.
    const std::wstring& t = texts[size_t(r) * size_t(cols) + size_t(c)];
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
    return v;
  });
}

VARIANT VariantList(LONG n, const std::function<void(LONG, VARIANT&)>& item) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(n), 1};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  if (!array) throw std::bad_alloc();
  // i is both the callback's number and the array index, because the lower bound is 1. With n = 0
  // the callback is not called and the array is empty.
  for (LONG i = 1; i <= n; ++i) {
    VARIANT v;
    VariantInit(&v);
    item(i, v);
    SafeArrayPutElement(array, &i, &v);
    VariantClear(&v);
  }
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_ARRAY | VT_VARIANT;
  out.parray = array;
  return out;
}

}  // namespace sheet::om
