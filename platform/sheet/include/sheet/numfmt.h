// Number formats: how a cell shows a number or a text through its format code, and what TEXT()
// returns. Codes are always in the stored (English) form: "." decimal point, "," grouping;
// the symbols say which characters the display uses for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sheet {

struct FormatSymbols {
  wchar_t decimal = L'.';
  wchar_t thousands = L',';
  bool date1904 = false;  // date serials count from 1904-01-01 (serial 0), not 1900-01-00
};

// Renders a number by a format code as a cell would display it (General when code is empty or
// "General"). A code that does not parse is shown as General; a value that the chosen section
// cannot show (a negative or too large date, no section for the value) comes out as "########".
std::wstring FormatNumber(double value, std::wstring_view code, const FormatSymbols& symbols = {});

// As FormatNumber, but empty when the code does not parse or the value cannot be shown: what
// TEXT() turns into #VALUE!. An empty code gives an empty text, as in TEXT().
std::optional<std::wstring> TryFormatNumber(double value, std::wstring_view code,
                                            const FormatSymbols& symbols = {});

// Renders text through a format code's text section (the @ section); codes without one return
// the text.
std::wstring FormatText(std::wstring_view text, std::wstring_view code);

// The General format alone: up to 11 characters besides the sign, scientific beyond.
std::wstring FormatGeneral(double value, const FormatSymbols& symbols = {});

// True when the code parses: at most four sections, closed quotes and brackets, known
// colours and conditions.
bool IsValidFormatCode(std::wstring_view code);

// True when the section used for positive numbers shows a date or a time.
bool IsDateFormatCode(std::wstring_view code);

// The code of a built-in number format id (0 General, 1 "0", 2 "0.00", 3 "#,##0", 4 "#,##0.00",
// 9 "0%", 10 "0.00%", 11 "0.00E+00", ... the standard ids 0-49, in their English forms); empty
// for unknown ids.
std::wstring_view BuiltinFormatCode(int id);

// The built-in id of a code (exact spelling, "General" compared without case), or -1.
int BuiltinFormatId(std::wstring_view code);

}  // namespace sheet
