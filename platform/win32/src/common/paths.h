// The stand-in's one path rule, shared by every call that takes a path: '\' and '/' both separate,
// a drive prefix ("C:") is dropped, and what is handed out is native ('/', UTF-8 for the file system).
#pragma once

#include <string>
#include <string_view>

namespace win32::detail {

bool IsSeparator(wchar_t c);
// The last component, after the last separator of either kind.
std::wstring_view FileNameOf(std::wstring_view path);
// Everything before the last separator (empty when there is none); "/" for a file at the root.
std::wstring ParentOf(std::wstring_view nativePath);
bool HasSeparator(std::wstring_view path);
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
// The running program's file (/proc/self/exe), native.
std::wstring ExecutablePath();

}  // namespace win32::detail
