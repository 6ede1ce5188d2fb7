// The system's message texts for Win32 error codes and HRESULTs, as data.
#pragma once

#include <span>

#include "win32/types.h"

namespace win32::detail {

struct ErrorText {
  DWORD code;  // a Win32 error code (below 0x10000) or an HRESULT
  const wchar_t* text;
};

std::span<const ErrorText> ErrorTexts();

}  // namespace win32::detail
