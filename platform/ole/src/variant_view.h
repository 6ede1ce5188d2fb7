// Internal helpers over VARIANTs shared by the VARIANT, SAFEARRAY and dispatch code: the kinds of
// element a VARIANT or an array can hold, and reading a by-reference VARIANT as the value it names.
#pragma once

#include "ole2.h"

namespace ole {

// A base type (no flags) that a VARIANT may hold by value.
bool IsValueType(VARTYPE vt);
// A type (with VT_ARRAY / VT_BYREF) that a VARIANT may carry; VT_BYREF|VT_VARIANT included.
bool IsValidVariantType(VARTYPE vt);
// The size of one element of that base type in an array or behind a reference; 0 when unsupported.
size_t ElementSize(VARTYPE vt);
// A non-owning by-value view of `src`: a reference is followed (through VT_VARIANT references too).
// False when the reference is null or of an unknown type.
bool ViewValue(const VARIANT& src, VARIANT& view);

}  // namespace ole
