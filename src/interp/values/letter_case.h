// Letter case as the spreadsheet maps it, one character to one character, for the letters of
// Latin-1, Latin Extended-A, Greek and Cyrillic (the C runtime's locale is not asked): UPPER,
// LOWER, PROPER and every comparison that ignores case.
#pragma once

namespace interp {

wchar_t UpperCaseLetter(wchar_t c);
wchar_t LowerCaseLetter(wchar_t c);
// Whether c is a letter that has a case.
bool IsCasedLetter(wchar_t c);

}  // namespace interp
