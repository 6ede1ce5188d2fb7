// VARIANT: OLE Automation's tagged value, its VT_ codes (published values) and the calls that
// initialise, copy, clear and convert it.
#pragma once

#include <cstdint>

#include "ole/bstr.h"
#include "ole/errors.h"
#include "win32/types.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;  // days since 1899-12-30, the time of day in the fraction

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

// Currency: a 64-bit integer holding the value times 10000.
union CY {
  struct {
    uint32_t Lo;
    int32_t Hi;
  };
  int64_t int64;
};
using CURRENCY = CY;

// Decimal: a 96-bit magnitude scaled by a power of ten (0..28), with a sign byte (0x80 negative).
struct DECIMAL {
  uint16_t wReserved;
  uint8_t scale;
  uint8_t sign;
  uint32_t Hi32;
  uint64_t Lo64;
};
#define DECIMAL_NEG (static_cast<uint8_t>(0x80))

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_RESERVED = 0x8000,
  VT_ILLEGAL = 0xffff,
  VT_ILLEGALMASKED = 0x0fff,
  VT_TYPEMASK = 0x0fff,
};

struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
      };
    };
    DECIMAL decVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

// Accessors in the platform's macro style.
#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (((v)->vt & VT_BYREF) != 0)
#define V_ISARRAY(v) (((v)->vt & VT_ARRAY) != 0)
#define V_I1(v) ((v)->cVal)
#define V_UI1(v) ((v)->bVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ERROR(v) ((v)->scode)
#define V_BOOL(v) ((v)->boolVal)
#define V_ARRAY(v) ((v)->parray)
#define V_DECIMAL(v) ((v)->decVal)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BYREF(v) ((v)->byref)
#define V_BSTRREF(v) ((v)->pbstrVal)
#define V_I4REF(v) ((v)->plVal)
#define V_R8REF(v) ((v)->pdblVal)
#define V_BOOLREF(v) ((v)->pboolVal)
#define V_DISPATCHREF(v) ((v)->ppdispVal)

// Flags of VariantChangeType(Ex).
#define VARIANT_NOVALUEPROP 0x01      // an object is not asked for its default value
#define VARIANT_ALPHABOOL 0x02        // booleans to text as "True"/"False" (the default here too)
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_CALENDAR_HIJRI 0x08
#define VARIANT_LOCALBOOL 0x10

WIN32_API void VariantInit(VARIANTARG* v);
// Releases what the VARIANT owns (text, object, array) and leaves it VT_EMPTY. A locked array is not
// destroyed: DISP_E_ARRAYISLOCKED, and the VARIANT keeps it.
WIN32_API HRESULT VariantClear(VARIANTARG* v);
// Deep copy (new text, AddRef'd objects, copied arrays); by-reference values are copied as references.
WIN32_API HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// As VariantCopy, but a by-reference source gives the value it refers to.
WIN32_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// OLE Automation's conversions. dest may be src. LOCALE_USER_DEFAULT reads texts with the user's
// decimal separator (win32::GetLocaleSettings); 0x0409 with ".".
WIN32_API HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
WIN32_API HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt);

// Single conversions with the same rules.
WIN32_API HRESULT VarR8FromStr(const OLECHAR* text, LCID lcid, ULONG flags, DOUBLE* out);
WIN32_API HRESULT VarR4FromStr(const OLECHAR* text, LCID lcid, ULONG flags, FLOAT* out);
WIN32_API HRESULT VarI4FromStr(const OLECHAR* text, LCID lcid, ULONG flags, LONG* out);
WIN32_API HRESULT VarI2FromStr(const OLECHAR* text, LCID lcid, ULONG flags, SHORT* out);
WIN32_API HRESULT VarBoolFromStr(const OLECHAR* text, LCID lcid, ULONG flags, VARIANT_BOOL* out);
WIN32_API HRESULT VarDateFromStr(const OLECHAR* text, LCID lcid, ULONG flags, DATE* out);
WIN32_API HRESULT VarCyFromStr(const OLECHAR* text, LCID lcid, ULONG flags, CY* out);
WIN32_API HRESULT VarI4FromR8(DOUBLE value, LONG* out);
WIN32_API HRESULT VarI2FromR8(DOUBLE value, SHORT* out);
WIN32_API HRESULT VarR8FromCy(CY value, DOUBLE* out);
WIN32_API HRESULT VarCyFromR8(DOUBLE value, CY* out);
WIN32_API HRESULT VarBstrFromR8(DOUBLE value, LCID lcid, ULONG flags, BSTR* out);
WIN32_API HRESULT VarBstrFromI4(LONG value, LCID lcid, ULONG flags, BSTR* out);
WIN32_API HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out);
WIN32_API HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out);
WIN32_API HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out);
// Comparison of two values as the platform orders them (VARCMP_*), texts compared with case unless
// flags has NORM_IGNORECASE.
#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3
#define NORM_IGNORECASE 0x00000001
WIN32_API HRESULT VarCmp(const VARIANT* left, const VARIANT* right, LCID lcid, ULONG flags);
