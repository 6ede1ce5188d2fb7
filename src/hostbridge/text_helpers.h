// Small conversions shared by the wrappers, the model layer and the macro interface: the bounded
// printf-style formatter, VARIANT helpers, text width conversions and a file test.
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstddef>

// printf-style formatting of wide texts into `buffer` of `size` characters (%s takes a wide text);
// never writes past the buffer and always terminates it (when size > 0). Returns the characters
// written, or -1 when the text had to be cut.
int FormatString(wchar_t* buffer, size_t size, const wchar_t* format, ...);
template <size_t N>
int FormatString(wchar_t (&buffer)[N], const wchar_t* format, auto... args) {
  return FormatString(static_cast<wchar_t*>(buffer), N, format, args...);
}

// Moves the source's value into `out` (no copy, no clear); the source becomes VT_EMPTY.
void DetachVariant(VARIANT* source, VARIANT* out);
// 0 for an empty, null or error VARIANT (so also for a missing optional argument), else 1.
int HasVariantValue(const VARIANT& value);
// Adds x in place (arrays element by element; an empty or other value becomes x). DISP_E_OVERFLOW,
// with the value unchanged, when x does not fit the integer type it is to be added in.
HRESULT AddToVariant(VARIANT* value, double x);
// Deep equality: same type, then equal values (arrays: same dimension and element counts, equal
// elements in memory order).
bool VariantEquals(const VARIANT& a, const VARIANT& b);

bool FileExists(const wchar_t* path);
// The BSTR's full length, embedded zeros included; null gives an empty string.
void AssignBstr(CString& target, BSTR source);
// UTF-8 to wide and back, sized by the conversion itself.
CString WidenString(const char* text);
CStringA NarrowString(const wchar_t* text);

// Reads the longest decimal number at the start of `text` (after white space) with `decimalSeparator`
// as the decimal point, as the C library's conversion would in a locale that uses it; 0 when no
// number begins there. `consumed` (optional) receives the characters read.
double ParseLocalNumber(const wchar_t* text, wchar_t decimalSeparator, size_t* consumed = nullptr);
// The spreadsheet's decimal separator (the user's International settings).
wchar_t UserDecimalSeparator();
