// The spreadsheet's single-byte code page of CHAR and CODE (Windows-1252): codes 128 to 159 are
// the typographic characters of that page, the rest are the Latin-1 characters of the same number.
#pragma once

namespace interp {

// The character of a code from 1 to 255.
wchar_t CharacterOfCode(int code);
// The code of a character; '?' for a character the page lacks.
int CodeOfCharacter(wchar_t c);

}  // namespace interp
