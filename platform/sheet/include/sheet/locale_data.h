// Localisation data of the spreadsheet: function names, R1C1 letters, booleans, error texts and
// default International separators per user-interface language (a Windows language id). The
// tables are compiled in from the readable files in platform/sheet/data. A language without
// data of some kind behaves as English for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sheet {

inline constexpr uint16_t kLanguageEnglish = 1033;
inline constexpr uint16_t kLanguageGerman = 1031;
inline constexpr uint16_t kLanguageFrench = 1036;

// The local name of a function (worksheet or macro sheet), looked up without regard to case;
// empty: the language uses the English name.
std::wstring_view LocalFunctionName(uint16_t language, std::wstring_view englishName);

// The English name of a local function name, compared without regard to case (letters beyond
// ASCII included); empty when the language's table does not list it (the name is then taken as
// English, or is unknown).
std::wstring_view EnglishFunctionName(uint16_t language, std::wstring_view localName);

struct ReferenceLetters {
  wchar_t row;
  wchar_t column;
};
// R/C in English, Z/S in German, L/C in French.
ReferenceLetters R1C1Letters(uint16_t language);

// TRUE/FALSE, WAHR/FALSCH, VRAI/FAUX.
std::wstring_view LocalBoolean(uint16_t language, bool value);
// The boolean a local (or English) word stands for, compared without regard to case.
std::optional<bool> ParseLocalBoolean(uint16_t language, std::wstring_view word);

// Error texts by error code: #NULL! 0, #DIV/0! 7, #VALUE! 15, #REF! 23, #NAME? 29, #NUM! 36,
// #N/A 42; empty for other codes.
std::wstring_view LocalErrorText(uint16_t language, int errorCode);
// The error code of a local (or English) error text, compared without regard to case; -1 when
// the text is no error text.
int ParseLocalErrorText(uint16_t language, std::wstring_view text);

// The International separators a language uses by default.
struct InternationalSeparators {
  wchar_t decimal;
  wchar_t thousands;
  wchar_t list;
};
InternationalSeparators DefaultSeparators(uint16_t language);

// The language's short code ("en", "de", "fr", ...); "en" for ids without data.
std::wstring_view LanguageCode(uint16_t language);

// Every translated function name of a language, sorted by English name; empty for English.
struct FunctionNamePair {
  std::wstring_view english;
  std::wstring_view local;
};
std::span<const FunctionNamePair> LocalFunctionNames(uint16_t language);

// Every function name the tables know in English (worksheet and macro-sheet functions),
// sorted.
std::span<const std::wstring_view> KnownEnglishFunctionNames();

// Upper case as the spreadsheet compares names and as UPPER gives it: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters, one character for one; other characters stay as they are.
wchar_t FoldCase(wchar_t c);
// Lower case of the same letters, as LOWER gives it.
wchar_t LowerCaseLetter(wchar_t c);

}  // namespace sheet
