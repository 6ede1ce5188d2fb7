// Per-language formula texts, from the locale tables (sheet/locale_data.h) when present.
#include "formula/localization_bridge.h"

#if __has_include("sheet/locale_data.h")
#include "sheet/locale_data.h"
// Defined only when the locale header is found, and undefined again at the end of the file so that
// it can't reach other code compiled in the same unit.
#define SHEET_HAVE_LOCALE_DATA 1
#endif

namespace sheet {

std::wstring LocalFunctionFromEnglish([[maybe_unused]] uint16_t language, std::wstring_view english) {
#ifdef SHEET_HAVE_LOCALE_DATA
  // An empty view from the table means no entry, so control falls through to the English name.
  std::wstring_view local = LocalFunctionName(language, english);
  if (!local.empty()) return std::wstring(local);
#endif
  return std::wstring(english);
}

std::wstring EnglishFunctionFromLocal([[maybe_unused]] uint16_t language, std::wstring_view local) {
#ifdef SHEET_HAVE_LOCALE_DATA
  std::wstring_view english = EnglishFunctionName(language, local);
  if (!english.empty()) return std::wstring(english);
#endif
  return std::wstring(local);
}

// A view is returned without a copy; in the fallback it refers to a string literal, which lives as
// long as the program.
std::wstring_view LocalBooleanName([[maybe_unused]] uint16_t language, bool value) {
#ifdef SHEET_HAVE_LOCALE_DATA
  std::wstring_view t = LocalBoolean(language, value);
  if (!t.empty()) return t;
#endif
  return value ? L"TRUE" : L"FALSE";
}

std::wstring_view LocalErrorName([[maybe_unused]] uint16_t language, ErrorCode code) {
#ifdef SHEET_HAVE_LOCALE_DATA
  std::wstring_view t = LocalErrorText(language, int(code));
  if (!t.empty()) return t;
#endif
  return ErrorText(code);
}

wchar_t LocalRowLetter([[maybe_unused]] uint16_t language) {
#ifdef SHEET_HAVE_LOCALE_DATA
  // Unlike the text lookups there is no check for an empty entry: the table's letter is returned
  // as it stands.
  return R1C1Letters(language).row;
#else
  return L'R';
#endif
}

wchar_t LocalColumnLetter([[maybe_unused]] uint16_t language) {
#ifdef SHEET_HAVE_LOCALE_DATA
  return R1C1Letters(language).column;
#else
  return L'C';
#endif
}

}  // namespace sheet

#undef SHEET_HAVE_LOCALE_DATA
