// The built-in number formats that a workbook names by id instead of by code (ids 0-49), in
// the forms an English installation shows. Ids 23-36 belong to East Asian installations and
// 41-44 are the accounting formats.
#include <array>

#include "sheet/numfmt.h"

namespace sheet {
namespace {

// Maps built-in format ids to their codes and back. Both lookups scan one constant table from the
// front and share no other state. An id without an entry gives an empty view, and a code without
// one gives -1.
struct Builtin {
  int id;
  std::wstring_view code;
};

constexpr std::array<Builtin, 36> kBuiltins = {{
    {0, L"General"},
    {1, L"0"},
    {2, L"0.00"},
    {3, L"#,##0"},
    {4, L"#,##0.00"},
    {5, L"$#,##0_);($#,##0)"},
    {6, L"$#,##0_);[Red]($#,##0)"},
    {7, L"$#,##0.00_);($#,##0.00)"},
    {8, L"$#,##0.00_);[Red]($#,##0.00)"},
    {9, L"0%"},
    {10, L"0.00%"},
    {11, L"0.00E+00"},
    {12, L"# ?/?"},
    {13, L"# ?\?/?\?"},
    {14, L"m/d/yyyy"},
    {15, L"d-mmm-yy"},
    {16, L"d-mmm"},
    {17, L"mmm-yy"},
    {18, L"h:mm AM/PM"},
    {19, L"h:mm:ss AM/PM"},
    {20, L"h:mm"},
    {21, L"h:mm:ss"},
    {22, L"m/d/yyyy h:mm"},
    {37, L"#,##0_);(#,##0)"},
    {38, L"#,##0_);[Red](#,##0)"},
    {39, L"#,##0.00_);(#,##0.00)"},
    {40, L"#,##0.00_);[Red](#,##0.00)"},
    {41, L"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, L"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, L"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)"},
    {44, L"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)"},
    {45, L"mm:ss"},
    {46, L"[h]:mm:ss"},
    {47, L"mm:ss.0"},
    {48, L"##0.0E+0"},
    {49, L"@"},
}};

}  // namespace

std::wstring_view BuiltinFormatCode(int id) {
  for (const Builtin& builtin : kBuiltins) {
    if (builtin.id == id) return builtin.code;
  }
  return {};
}

int BuiltinFormatId(std::wstring_view code) {
  // General is matched in any ASCII letter case, and the length test keeps both index reads inside
  // their strings. Every other code must match exactly: m/d/yyyy gives 14, but M/D/YYYY gives -1.
  if (code.size() == 7) {
    bool general = true;
    for (size_t i = 0; i < 7; ++i) {
      wchar_t c = code[i];
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
      general = general && c == L"GENERAL"[i];
    }
    if (general) return 0;
  }
  for (const Builtin& builtin : kBuiltins) {
    if (builtin.code == code) return builtin.id;
  }
  return -1;
}

}  // namespace sheet
