// A1 and R1C1 reference texts: reading, writing and sheet qualifiers.
#include "sheet/reference.h"

#include "sheet/locale_data.h"
#include "sheet/value.h"

namespace sheet {

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Every character above 0x7F counts as part of a name, so a reference directly followed by an
// accented letter is not taken for a reference.
bool IsReferenceNameChar(wchar_t c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == L'_' || c == L'.' || c == L'\\' || c == L'?' || c > 0x7F;
}

// Reads [$]letters; returns the column and position after.
std::optional<size_t> ReadColumn(std::wstring_view t, size_t pos, int32_t& col, bool& abs) {
  abs = false;
  if (pos < t.size() && t[pos] == L'$') { abs = true; ++pos; }
  // The loop takes up to four letters, one more than ColumnFromName accepts, so a longer word is
  // refused instead of being cut to its first three letters.
  size_t b = pos;
  while (pos < t.size() && IsAsciiLetter(t[pos]) && pos - b < 4) ++pos;
  if (pos == b) return std::nullopt;
  auto c = ColumnFromName(t.substr(b, pos - b));
  if (!c) return std::nullopt;
  col = *c;
  return pos;
}

// Reads [$]digits and turns the 1-based number into a 0-based row: "$12" gives row 11 with abs
// set. The row is written only on success.
std::optional<size_t> ReadRow(std::wstring_view t, size_t pos, int32_t& row, bool& abs) {
  abs = false;
  if (pos < t.size() && t[pos] == L'$') { abs = true; ++pos; }
  size_t b = pos;
  int64_t v = 0;
  while (pos < t.size() && IsAsciiDigit(t[pos])) {
    v = v * 10 + (t[pos] - L'0');
    // Checked after each digit, so a long run of digits is refused before v can overflow.
    if (v > kMaxRows) return std::nullopt;
    ++pos;
  }
  if (pos == b || v < 1) return std::nullopt;
  row = int32_t(v - 1);
  return pos;
}

// After a reference the next character must not continue a name ("A1B" is a name, not a cell).
bool EndsToken(std::wstring_view t, size_t pos) {
  return pos >= t.size() || !(IsReferenceNameChar(t[pos]) || t[pos] == L'(');
}

// Each absolute flag moves with its coordinate. "C$5:A2" becomes A2:C$5: row 5 keeps its dollar
// sign although it is now the second end.
void Order(RefArea& r) {
  if (r.area.row1 > r.area.row2) { std::swap(r.area.row1, r.area.row2); std::swap(r.row1Abs, r.row2Abs); }
  if (r.area.col1 > r.area.col2) { std::swap(r.area.col1, r.area.col2); std::swap(r.col1Abs, r.col2Abs); }
}

// The remainder of a negative number is negative in C++, so it is lifted by one size: -1 becomes
// size - 1, the last row or column. The size must be positive.
int32_t Wrap(int64_t v, int32_t size) {
  v %= size;
  if (v < 0) v += size;
  return int32_t(v);
}

// R1C1 part: letter then nothing (relative 0), a number (absolute) or [n] (relative).
std::optional<size_t> ReadRCPart(std::wstring_view t, size_t pos, wchar_t letter, int32_t base, int32_t size,
                                 int32_t& value, bool& abs, bool& present) {
  present = false;
  // A missing letter is not an error: the position comes back unchanged with present false, and
  // the caller decides whether the part was needed. Only a letter followed by a bad number fails.
  if (pos >= t.size() || FoldCase(t[pos]) != FoldCase(letter)) return pos;
  present = true;
  ++pos;
  if (pos < t.size() && t[pos] == L'[') {
    ++pos;
    bool neg = false;
    if (pos < t.size() && (t[pos] == L'-' || t[pos] == L'+')) { neg = t[pos] == L'-'; ++pos; }
    size_t b = pos;
    int64_t v = 0;
    while (pos < t.size() && IsAsciiDigit(t[pos])) { v = v * 10 + (t[pos] - L'0'); if (v > size) return std::nullopt; ++pos; }
    if (pos == b || pos >= t.size() || t[pos] != L']') return std::nullopt;
    ++pos;
    // An offset must be smaller than the grid, so it goes round at most once. From row 1, R[-1]
    // then wraps to the last row.
    if (v >= size) return std::nullopt;
    value = Wrap(int64_t(base) + (neg ? -v : v), size);
    abs = false;
    return pos;
  }
  if (pos < t.size() && IsAsciiDigit(t[pos])) {
    int64_t v = 0;
    while (pos < t.size() && IsAsciiDigit(t[pos])) { v = v * 10 + (t[pos] - L'0'); if (v > size) return std::nullopt; ++pos; }
    if (v < 1) return std::nullopt;
    value = int32_t(v - 1);
    abs = true;
    return pos;
  }
  // A bare letter means the row or column of the base cell and stays relative, just as an offset
  // of 0 would.
  value = base;
  abs = false;
  return pos;
}

// Appends the decimal digits of v.
void AppendNumber(std::wstring& s, int32_t v) {
  wchar_t digits[12];
  size_t n = 0;
  // Widened first, because the lowest int32_t has no positive counterpart in 32 bits. The digits
  // come out lowest first and are appended in reverse.
  int64_t u = v;
  if (u < 0) {
    s += L'-';
    u = -u;
  }
  do {
    digits[n++] = wchar_t(L'0' + u % 10);
    u /= 10;
  } while (u > 0);
  while (n > 0) s += digits[--n];
}

// Appends the letters of a column (0-based).
void AppendColumnName(std::wstring& s, int32_t col) {
  wchar_t letters[8];
  size_t n = 0;
  // Column letters have no zero digit, so 1 is taken off before each division. Column 27 starts as
  // c = 28: 27 % 26 = 1 gives B, 27 / 26 = 1 gives A, and reversed that is "AB". The limit on n
  // keeps the writes inside the buffer.
  for (int32_t c = col + 1; c > 0 && n < 8; c = (c - 1) / 26) letters[n++] = wchar_t(L'A' + (c - 1) % 26);
  while (n > 0) s += letters[--n];
}

// Appends one R1C1 row or column part: "R5", "R[-1]", "R".
void AppendRCPart(std::wstring& s, wchar_t letter, int32_t value, bool abs, int32_t base, int32_t size) {
  s += letter;
  if (abs) {
    AppendNumber(s, value + 1);
    return;
  }
  // With value and base both inside the grid the difference is smaller than size, so one
  // correction is enough. Among 16384 columns, going from column 0 to 16383 gives 16383, which
  // becomes -1 and prints as "[-1]".
  int32_t off = value - base;
  // The shorter of the two wrapped offsets, as R[-1] in row 1 reads back to the last row.
  if (off > size / 2) off -= size;
  if (off < -size / 2) off += size;
  if (off != 0) {
    s += L'[';
    AppendNumber(s, off);
    s += L']';
  }
}

}  // namespace

RefArea RefArea::Absolute(const Area& a) {
  RefArea r;
  r.area = a;
  r.kind = a.IsCell() ? RefKind::Cell : RefKind::Range;
  // The kind set above is overridden when the area spans a full axis. The whole grid spans both
  // and counts as Rows, which is why the first test excludes full width.
  if (a.row1 == 0 && a.row2 == kMaxRows - 1 && !(a.col1 == 0 && a.col2 == kMaxCols - 1)) r.kind = RefKind::Columns;
  else if (a.col1 == 0 && a.col2 == kMaxCols - 1) r.kind = RefKind::Rows;
  r.row1Abs = r.col1Abs = r.row2Abs = r.col2Abs = true;
  return r;
}

std::wstring ColumnName(int32_t col) {
  std::wstring s;
  AppendColumnName(s, col);
  return s;
}

// The inverse of ColumnName, with A worth 1 and not 0: "AB" is 1 * 26 + 2 = 28, so column 27.
// Names past the last column are refused.
std::optional<int32_t> ColumnFromName(std::wstring_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  int32_t v = 0;
  for (wchar_t ch : letters) {
    wchar_t c = FoldCase(ch);
    if (c < L'A' || c > L'Z') return std::nullopt;
    v = v * 26 + (c - L'A' + 1);
  }
  if (v > kMaxCols) return std::nullopt;
  return v - 1;
}

// Tries a cell or range, then whole columns, then whole rows. It returns the position after the
// reference and writes out only on success, so text may follow as long as it does not continue the
// name.
std::optional<size_t> ReadA1Area(std::wstring_view t, size_t pos, RefArea& out) {
  RefArea r;
  int32_t c1 = 0, r1 = 0;
  bool ca = false, ra = false;
  // Cell or column start.
  if (auto p = ReadColumn(t, pos, c1, ca)) {
    if (auto q = ReadRow(t, *p, r1, ra)) {
      r.area = Area::Cell(r1, c1);
      r.kind = RefKind::Cell;
      r.row1Abs = r.row2Abs = ra;
      r.col1Abs = r.col2Abs = ca;
      size_t end = *q;
      // If what follows the colon is not a complete cell, the first cell stands alone and the
      // position stays at the colon. In "A1:Sheet1!B1" this reads just A1 and leaves the rest to
      // the caller.
      if (end < t.size() && t[end] == L':') {
        int32_t c2 = 0, r2 = 0;
        bool ca2 = false, ra2 = false;
        if (auto p2 = ReadColumn(t, end + 1, c2, ca2)) {
          if (auto q2 = ReadRow(t, *p2, r2, ra2); q2 && EndsToken(t, *q2)) {
            r.area.row2 = r2; r.area.col2 = c2; r.row2Abs = ra2; r.col2Abs = ca2; r.kind = RefKind::Range;
            Order(r);
            out = r;
            return *q2;
          }
        }
      }
      if (!EndsToken(t, end)) return std::nullopt;
      out = r;
      return end;
    }
    // Whole columns: A:C
    if (*p < t.size() && t[*p] == L':') {
      int32_t c2 = 0;
      bool ca2 = false;
      if (auto p2 = ReadColumn(t, *p + 1, c2, ca2); p2 && EndsToken(t, *p2)) {
        r.area = {0, c1, kMaxRows - 1, c2};
        r.kind = RefKind::Columns;
        // The axis the text does not mention is marked absolute, as RefArea::Absolute does. Whole
        // rows below follow the same rule.
        r.col1Abs = ca; r.col2Abs = ca2; r.row1Abs = r.row2Abs = true;
        Order(r);
        out = r;
        return *p2;
      }
    }
    // A column without a row or a second column is no reference, so a lone "A" can be a name. Text
    // that begins with a column cannot be a row either, so the row form is not tried.
    return std::nullopt;
  }
  // Whole rows: 1:3
  if (auto q = ReadRow(t, pos, r1, ra); q && *q < t.size() && t[*q] == L':') {
    int32_t r2 = 0;
    bool ra2 = false;
    if (auto q2 = ReadRow(t, *q + 1, r2, ra2); q2 && EndsToken(t, *q2)) {
      r.area = {r1, 0, r2, kMaxCols - 1};
      r.kind = RefKind::Rows;
      r.row1Abs = ra; r.row2Abs = ra2; r.col1Abs = r.col2Abs = true;
      Order(r);
      out = r;
      return *q2;
    }
  }
  return std::nullopt;
}

// Relative parts are resolved against base at once, so the area holds real positions and the flags
// remember which parts were relative. The letters for row and column come from the caller.
std::optional<size_t> ReadR1C1Area(std::wstring_view t, size_t pos, CellPos base, RefArea& out, RCLetters letters) {
  auto readOne = [&](size_t p, int32_t& row, bool& rowAbs, bool& hasRow, int32_t& col, bool& colAbs,
                     bool& hasCol) -> std::optional<size_t> {
    auto a = ReadRCPart(t, p, letters.row, base.row, kMaxRows, row, rowAbs, hasRow);
    if (!a) return std::nullopt;
    auto b = ReadRCPart(t, *a, letters.col, base.col, kMaxCols, col, colAbs, hasCol);
    if (!b) return std::nullopt;
    // Either part may be missing, but not both, or empty text would read as a reference.
    if (!hasRow && !hasCol) return std::nullopt;
    return b;
  };
  int32_t r1 = 0, c1 = 0;
  bool ra1 = false, ca1 = false, hr1 = false, hc1 = false;
  auto p = readOne(pos, r1, ra1, hr1, c1, ca1, hc1);
  if (!p) return std::nullopt;
  RefArea r;
  size_t end = *p;
  int32_t r2 = r1, c2 = c1;
  bool ra2 = ra1, ca2 = ca1;
  bool second = false;
  if (end < t.size() && t[end] == L':') {
    // The second end is read aside and taken only when it completes the area: in "R1:R44e1" the
    // text after the colon is a name, and the area stays row 1.
    int32_t r = 0, c = 0;
    bool ra = false, ca = false, hr = false, hc = false;
    // Both ends must name the same axes. In "R1:C2" the second end is not taken, and the result is
    // row 1 with the position left at the colon.
    if (auto q = readOne(end + 1, r, ra, hr, c, ca, hc); q && EndsToken(t, *q) && hr == hr1 && hc == hc1) {
      end = *q;
      second = true;
      r2 = r, c2 = c, ra2 = ra, ca2 = ca;
    }
  }
  if (!EndsToken(t, end)) return std::nullopt;
  // A single part stands for the whole row or column, so "R1" is all of row 1 even without a
  // colon, unlike in A1 style.
  if (hr1 && hc1) {
    r.area = {r1, c1, r2, c2};
    r.kind = second ? RefKind::Range : RefKind::Cell;
    r.row1Abs = ra1; r.col1Abs = ca1; r.row2Abs = ra2; r.col2Abs = ca2;
  } else if (hr1) {
    r.area = {r1, 0, r2, kMaxCols - 1};
    r.kind = RefKind::Rows;
    r.row1Abs = ra1; r.row2Abs = ra2; r.col1Abs = r.col2Abs = true;
  } else {
    r.area = {0, c1, kMaxRows - 1, c2};
    r.kind = RefKind::Columns;
    r.col1Abs = ca1; r.col2Abs = ca2; r.row1Abs = r.row2Abs = true;
  }
  // Wrapping can put the second end before the first: from row 1, "R[-1]:R" runs from the last row
  // to row 1 and has to be turned round.
  Order(r);
  out = r;
  return end;
}

std::wstring FormatArea(const RefArea& ref, RefStyle style, CellPos base, RCLetters letters, bool forceAbsolute) {
  const Area& a = ref.area;
  // Forcing absolute changes only what is printed, the reference keeps its own flags.
  bool ra1 = ref.row1Abs || forceAbsolute, ra2 = ref.row2Abs || forceAbsolute;
  bool ca1 = ref.col1Abs || forceAbsolute, ca2 = ref.col2Abs || forceAbsolute;
  const bool a1 = style == RefStyle::A1;
  std::wstring s;
  s.reserve(41);  // the longest area, "R[-1048575]C[-16383]:R[-1048575]C[-16383]", grows it no further
  auto row = [&](int32_t r, bool abs) {
    if (!a1) return AppendRCPart(s, letters.row, r, abs, base.row, kMaxRows);
    if (abs) s += L'$';
    AppendNumber(s, r + 1);
  };
  auto col = [&](int32_t c, bool abs) {
    if (!a1) return AppendRCPart(s, letters.col, c, abs, base.col, kMaxCols);
    if (abs) s += L'$';
    AppendColumnName(s, c);
  };
  // A1 writes a cell's column first, R1C1 its row.
  auto corner = [&](int32_t r, bool rabs, int32_t c, bool cabs) {
    if (a1) col(c, cabs);
    row(r, rabs);
    if (!a1) col(c, cabs);
  };
  // The second end after a colon; R1C1 leaves it out where it prints as the first does.
  auto second = [&](auto&& print) {
    const size_t firstLength = s.size();
    s += L':';
    print();
    // The text starts empty, so the first end is all of it before the colon, and equal ends give
    // twice its length plus one. "R1:R1" has 5 = 2 * 2 + 1 characters and shrinks to "R1". A1
    // style keeps "A:A", since "A" alone would not read back.
    if (!a1 && s.size() == 2 * firstLength + 1 && s.compare(firstLength + 1, firstLength, s, 0, firstLength) == 0)
      s.resize(firstLength);
  };
  switch (ref.kind) {
    case RefKind::Cell: corner(a.row1, ra1, a.col1, ca1); break;
    case RefKind::Range:
      corner(a.row1, ra1, a.col1, ca1);
      second([&] { corner(a.row2, ra2, a.col2, ca2); });
      break;
    case RefKind::Rows:
      row(a.row1, ra1);
      second([&] { row(a.row2, ra2); });
      break;
    case RefKind::Columns:
      col(a.col1, ca1);
      second([&] { col(a.col2, ca2); });
      break;
  }
  return s;
}

// The whole text has to be used up: "A1" counts, "A1:" does not. The base cell only moves relative
// parts and has no say in whether the text reads, so an empty one will do.
bool ReadsAsReference(std::wstring_view s) {
  RefArea tmp;
  if (auto e = ReadA1Area(s, 0, tmp); e && *e == s.size()) return true;
  if (auto e = ReadR1C1Area(s, 0, {}, tmp); e && *e == s.size()) return true;
  return false;
}

// Names that would be taken for something else are quoted: "AB12" is a cell, "RC" an R1C1
// reference, TRUE a constant. Characters above 0x7F need no quotes by themselves.
bool SheetNameNeedsQuotes(std::wstring_view s) {
  if (s.empty()) return true;
  if (IsAsciiDigit(s[0])) return true;
  for (wchar_t c : s)
    if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == L'_' || c == L'.' || c > 0x7F)) return true;
  if (ReadsAsReference(s)) return true;
  if (CompareTextNoCase(s, L"TRUE") == 0 || CompareTextNoCase(s, L"FALSE") == 0) return true;
  return false;
}

std::wstring SheetPrefix(std::wstring_view book, std::wstring_view sheet, bool alwaysQuote) {
  std::wstring inner;
  if (!book.empty()) inner = L"[" + std::wstring(book) + L"]";
  inner += sheet;
  // A span of sheets ("Sheet1:Sheet3", a colon no sheet name holds) is quoted when either end is.
  const size_t colon = sheet.find(L':');
  bool quote = alwaysQuote ||
               (sheet.empty()                       ? false  // "[1]!Rate"
                : colon == std::wstring_view::npos ? SheetNameNeedsQuotes(sheet)
                    : SheetNameNeedsQuotes(sheet.substr(0, colon)) || SheetNameNeedsQuotes(sheet.substr(colon + 1)));
  // The quotes go round book and sheet together, so a space in the book's name alone is enough to
  // need them.
  for (wchar_t c : book)
    if (!(IsReferenceNameChar(c))) quote = true;
  if (!quote) return inner + L"!";
  std::wstring q = L"'";
  for (wchar_t c : inner) {
    q += c;
    // An apostrophe inside the quotes is doubled, otherwise it would end them. ReadSheetPrefix
    // turns the pair back into one.
    if (c == L'\'') q += c;
  }
  return q + L"'!";
}

// Returns the position after the exclamation mark. When there is no prefix, book and sheet are
// both left empty, and the caller can go on reading from where it started.
std::optional<size_t> ReadSheetPrefix(std::wstring_view t, size_t pos, std::wstring& book, std::wstring& sheet) {
  book.clear();
  sheet.clear();
  std::wstring inner;
  size_t p = pos;
  if (p < t.size() && t[p] == L'\'') {
    ++p;
    for (;;) {
      if (p >= t.size()) return std::nullopt;
      if (t[p] == L'\'') {
        // Two apostrophes in a row stand for one in the name, and a single one closes the quotes.
        if (p + 1 < t.size() && t[p + 1] == L'\'') { inner += L'\''; p += 2; continue; }
        ++p;
        break;
      }
      inner += t[p++];
    }
    if (p >= t.size() || t[p] != L'!') return std::nullopt;
    ++p;
  } else {
    size_t b = p;
    // Between the brackets any character is accepted up to the first closing one; after them only
    // name characters are.
    if (p < t.size() && t[p] == L'[') {
      while (p < t.size() && t[p] != L']') ++p;
      if (p >= t.size()) return std::nullopt;
      ++p;
    }
    const size_t first = p;
    while (p < t.size() && IsReferenceNameChar(t[p])) ++p;
    // A span of sheets: "Sheet1:Sheet3!". Its ends are plain names: a word that reads as a
    // reference is the reference ("A1:Sheet1!B1" runs from A1 to a cell of Sheet1), and a sheet
    // so named is quoted.
    if (p + 1 < t.size() && t[p] == L':' && p > b && IsReferenceNameChar(t[p + 1])) {
      size_t q = p + 1;
      while (q < t.size() && IsReferenceNameChar(t[q])) ++q;
      if (q < t.size() && t[q] == L'!' && !ReadsAsReference(t.substr(first, p - first)) &&
          !ReadsAsReference(t.substr(p + 1, q - p - 1)))
        p = q;
    }
    // The last test refuses a bare "!" with no name before it.
    if (p >= t.size() || t[p] != L'!' || p == b) return std::nullopt;
    inner = std::wstring(t.substr(b, p - b));
    ++p;
  }
  if (!inner.empty() && inner[0] == L'[') {
    // A book's name may hold brackets ("'[a]b.xlsx]Sheet1'!"), a sheet's never: the book ends at
    // the last one.
    size_t close = inner.rfind(L']');
    if (close == std::wstring::npos) return std::nullopt;
    book = inner.substr(1, close - 1);
    sheet = inner.substr(close + 1);
  } else {
    sheet = inner;
  }
  // "[1]!Rate": a name of another workbook's own scope has a book and no sheet.
  if (sheet.empty() && book.empty()) return std::nullopt;
  return p;
}

// All or nothing: any failure empties out, even after references were read, and reports where in
// text it stopped. Leading spaces and one equals sign are allowed.
bool ParseReferenceList(std::wstring_view text, RefStyle style, CellPos base, wchar_t separator,
                        std::vector<QualifiedRef>& out, RefParseError* error, RCLetters letters) {
  out.clear();
  auto fail = [&](size_t pos, std::wstring why) {
    if (error) { error->position = pos; error->reason = std::move(why); }
    out.clear();
    return false;
  };
  size_t p = 0;
  while (p < text.size() && text[p] == L' ') ++p;
  if (p < text.size() && text[p] == L'=') ++p;
  for (;;) {
    while (p < text.size() && text[p] == L' ') ++p;
    // Also reached after a separator at the end of the text, so "A1," with a comma as separator
    // fails here.
    if (p >= text.size()) return fail(p, L"a reference is expected");
    QualifiedRef q;
    size_t start = p;
    if (auto s = ReadSheetPrefix(text, p, q.book, q.sheet)) { q.hasSheet = true; p = *s; }
    std::optional<size_t> e = style == RefStyle::A1 ? ReadA1Area(text, p, q.ref) : ReadR1C1Area(text, p, base, q.ref, letters);
    // The position has moved past start only if a sheet prefix was read, and that picks the
    // message.
    if (!e) return fail(p, p == start ? L"not a cell reference" : L"not a cell reference after the sheet name");
    p = *e;
    out.push_back(std::move(q));
    while (p < text.size() && text[p] == L' ') ++p;
    if (p >= text.size()) return true;
    if (text[p] != separator) return fail(p, L"unexpected character in a reference");
    ++p;
  }
}

std::wstring FormatQualified(const QualifiedRef& ref, RefStyle style, CellPos base, RCLetters letters, bool forceAbsolute) {
  if (!ref.hasSheet) return FormatArea(ref.ref, style, base, letters, forceAbsolute);
  return SheetPrefix(ref.book, ref.sheet) + FormatArea(ref.ref, style, base, letters, forceAbsolute);
}

// Puts no space after the separator. An empty list gives empty text, which ParseReferenceList does
// not accept.
std::wstring FormatReferenceList(const std::vector<QualifiedRef>& refs, RefStyle style, wchar_t separator, CellPos base,
                                 RCLetters letters, bool forceAbsolute) {
  std::wstring s;
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i) s += separator;
    s += FormatQualified(refs[i], style, base, letters, forceAbsolute);
  }
  return s;
}

// Skips whatever stands between apostrophes: in "'a!b'!C1" the first exclamation mark is passed
// over and position 5 is returned. An apostrophe that is not closed hides the rest of the text.
std::optional<size_t> FindUnquoted(std::wstring_view text, wchar_t ch) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\'') {
      // A doubled apostrophe inside quotes belongs to the name, so both are stepped over and the
      // quotes stay open.
      if (quoted && i + 1 < text.size() && text[i + 1] == L'\'') { ++i; continue; }
      quoted = !quoted;
      continue;
    }
    if (!quoted && text[i] == ch) return i;
  }
  return std::nullopt;
}

}  // namespace sheet
