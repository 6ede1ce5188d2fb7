// Text inside the stand-in: UTF-8 for narrow text, UTF-32 for wide text (wchar_t), and the
// case-insensitive comparison that registry keys, class names, module and resource names use.
#pragma once

#include <string>
#include <string_view>

#include "win32/text.h"

namespace win32::detail {

using win32::CompareNoCase;
using win32::EqualsNoCase;
using win32::FoldCase;
using win32::Folded;
using win32::IsValidScalar;
using win32::Utf8ToWide;
using win32::WideToUtf8;

// A possibly null C string as a view.
inline std::wstring_view View(const wchar_t* s) { return s ? std::wstring_view(s) : std::wstring_view(); }
inline std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

}  // namespace win32::detail
