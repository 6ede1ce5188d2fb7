// The spreadsheet's character codes for CHAR and CODE: the Western Windows code page, where 128
// to 159 hold typographic characters and the rest of 1 to 255 is Latin-1.
#pragma once

namespace sheet {

// The character of a code from 1 to 255.
wchar_t CharacterOfCode(int code);
// The code of a character; 63 ("?") for a character the code page does not hold.
int CodeOfCharacter(wchar_t c);

}  // namespace sheet
