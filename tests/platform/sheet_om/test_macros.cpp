// Exports that test companion macro modules call through CALL.
#include <cstdint>
#include <cstring>

extern "C" {

// Small exports with C linkage and default visibility, so that a loader can find them by their
// plain names; their results show the caller how the arguments arrived.
__attribute__((visibility("default"))) double AddTwo(double a, double b) { return a + b; }

// Each weight puts an argument in its own decimal place: 1, 2, 3 give 321, and swapped arguments
// give another number.
__attribute__((visibility("default"))) double Weighted(double a, double b, double c) { return a + 10 * b + 100 * c; }

__attribute__((visibility("default"))) int32_t TextLength(const char* text) {
  return text ? static_cast<int32_t>(std::strlen(text)) : -1;
}
}

#include <ole2.h>

#include <string>

// A declared function with Variant arguments: the type and value of each argument as a text.
extern "C" __attribute__((visibility("default"))) VARIANT DescribeVariants(VARIANT a, VARIANT b, VARIANT c, VARIANT d) {
  std::wstring out;
  for (const VARIANT* v : {&a, &b, &c, &d}) {
    if (!out.empty()) out += L"|";
    switch (v->vt) {
      case VT_R8: out += L"R8 " + std::to_wstring(v->dblVal); break;
      case VT_BSTR: out += L"BSTR " + std::wstring(v->bstrVal ? v->bstrVal : L""); break;
      case VT_BOOL: out += v->boolVal ? L"BOOL true" : L"BOOL false"; break;
      // An optional argument left out arrives as VT_ERROR with this code, which tells it apart
      // from a real error value.
      case VT_ERROR: out += v->scode == DISP_E_PARAMNOTFOUND ? L"missing" : L"ERROR"; break;
      case VT_ARRAY | VT_VARIANT: {
        LONG low = -1, high = -1;
        SafeArrayGetLBound(v->parray, 1, &low);
        SafeArrayGetUBound(v->parray, 1, &high);
        out += L"ARRAY " + std::to_wstring(low) + L".." + std::to_wstring(high);
        break;
      }
      default: out += L"vt " + std::to_wstring(v->vt);
    }
  }
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_BSTR;
  // The result owns this string, and the caller frees it with VariantClear.
  result.bstrVal = SysAllocString(out.c_str());
  return result;
}

extern "C" __attribute__((visibility("default"))) int32_t CountGiven(VARIANT a, VARIANT b) {
  return (a.vt != VT_ERROR ? 1 : 0) + (b.vt != VT_ERROR ? 1 : 0);
}
