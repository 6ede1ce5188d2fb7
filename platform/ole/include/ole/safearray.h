// SAFEARRAY: OLE Automation's self-describing array. Bounds are kept in rgsabound in reverse order
// (rgsabound[0] is the rightmost, slowest-varying dimension), as on the platform; calls that take
// indices (rgIndices) list them from the leftmost dimension, which varies fastest in memory.
#pragma once

#include "ole/guid.h"
#include "ole/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims entries
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

// Null on bad input (unsupported element type, no dimensions, null bounds).
WIN32_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
WIN32_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Fails with DISP_E_ARRAYISLOCKED while the array is locked; null is S_OK.
WIN32_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
WIN32_API HRESULT SafeArrayDestroyData(SAFEARRAY* array);
WIN32_API HRESULT SafeArrayLock(SAFEARRAY* array);
WIN32_API HRESULT SafeArrayUnlock(SAFEARRAY* array);  // E_UNEXPECTED when not locked
WIN32_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
WIN32_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Copy semantics: PutElement stores a copy (text, VARIANT, AddRef'd object) after freeing the old
// element; GetElement hands out a copy that the caller owns. DISP_E_BADINDEX out of range.
WIN32_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
WIN32_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
WIN32_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element);
WIN32_API UINT SafeArrayGetDim(SAFEARRAY* array);
WIN32_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
// `dim` counts from 1 (the leftmost dimension).
WIN32_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
WIN32_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
WIN32_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
WIN32_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
// Changes the last (rightmost) dimension; elements that fall away are freed.
WIN32_API HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound);
