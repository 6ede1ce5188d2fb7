// A VARIANT as one short text ("int 3", "\"Answer\"", "True", "array 1 {True, False}", "missing"),
// so that tests can compare what a macro was handed with one string.
#pragma once

#include <string>

#include "ole2.h"

// Scalars leave through the switch. Anything else reaches the array branch, which calls this
// function again for each element, and what is left prints its raw type number after "vt".
inline std::string VariantText(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "empty";
    case VT_ERROR:
      return v.scode == DISP_E_PARAMNOTFOUND ? "missing" : "error";
    case VT_INT:
      return "int " + std::to_string(v.intVal);
    case VT_I4:
      return "i4 " + std::to_string(v.lVal);
    case VT_R8: {
      std::string number = std::to_string(v.dblVal);
      // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and is cut to "2.5",
      // while 3 becomes "3." and then loses its point.
      number.erase(number.find_last_not_of('0') + 1);
      if (!number.empty() && number.back() == '.') number.pop_back();
      return "r8 " + number;
    }
    case VT_BOOL:
      return v.boolVal ? "True" : "False";
    case VT_BSTR: {
      std::string text;
      for (const wchar_t* c = v.bstrVal; c && *c; ++c) text += static_cast<char>(*c);
      return "\"" + text + "\"";
    }
    case VT_DISPATCH:
      return "object";
    default:
      break;
  }
  const VARTYPE element = v.vt & VT_TYPEMASK;
  if ((v.vt & VT_ARRAY) && !(v.vt & VT_BYREF) && v.parray && SafeArrayGetDim(v.parray) == 1) {
    // These bounds describe an empty range, so the loop makes no pass if the calls leave them
    // unset.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    std::string out = "array " + std::to_string(lower) + " {";
    for (LONG i = lower; i <= upper; ++i) {
      // The item starts as VT_EMPTY, so elements of types other than VARIANT and I4 print as
      // "empty".
      VARIANT item;
      VariantInit(&item);
      if (element == VT_VARIANT) {
        SafeArrayGetElement(v.parray, &i, &item);
      } else if (element == VT_I4) {
        item.vt = VT_I4;
        SafeArrayGetElement(v.parray, &i, &item.lVal);
      }
      out += (i > lower ? ", " : "") + VariantText(item);
      // SafeArrayGetElement hands out a copy, whose text or object must be released on each pass.
      VariantClear(&item);
    }
    return out + "}";
  }
  return "vt " + std::to_string(v.vt);
}
