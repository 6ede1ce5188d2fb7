// Text conversions of the workbook file format (see xml_text.h).
#include "xlsx/xml_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "win32/text.h"

namespace sheet::xlsx {

// Converts between the text found in workbook XML and the program's own values, in pairs that undo
// each other: wide strings, numbers, and cell or area names. The functions share no state and can
// be called in any order. Parsers accept a text only when it matches to its last character and
// otherwise return an empty optional, so a caller can tell bad input from zero. The Append
// functions do the formatting; FormatDouble and CellName wrap them for callers wanting a new
// string.
std::string ToUtf8(std::wstring_view text) { return win32::WideToUtf8(text); }

std::wstring FromUtf8(std::string_view text) { return win32::Utf8ToWide(text); }

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// "_xHHHH_" at text[i...]: the character, or -1.
int EscapeAt(std::wstring_view text, size_t i) {
  // Seven characters must remain, so this test also guards the fixed-offset reads below and lets
  // callers pass any index within the text.
  if (i + 7 > text.size() || text[i] != L'_' || (text[i + 1] != L'x' && text[i + 1] != L'X') || text[i + 6] != L'_')
    return -1;
  int v = 0;
  for (size_t k = 2; k < 6; ++k) {
    int d = HexDigit(text[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  // Four hex digits give at most 0xFFFF, so a decoded value never collides with -1.
  return v;
}

}  // namespace

std::wstring DecodeEscapes(std::wstring_view text) {
  if (text.find(L"_x") == std::wstring_view::npos && text.find(L"_X") == std::wstring_view::npos)
    return std::wstring(text);
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    int c = EscapeAt(text, i);
    if (c >= 0) {
      out += wchar_t(c);
      // The whole escape is consumed and its result is not scanned again: "_x005F_x000D_" becomes
      // an underscore followed by the plain text "x000D_", not a carriage return.
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string EncodeStringText(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  char buf[8];
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // What XML 1.0 cannot hold: control characters, surrogates (alone in a wchar_t) and the two
    // non-characters.
    bool control = (c < 0x20 && c != L'\t' && c != L'\n') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
    // An underscore is escaped only where DecodeEscapes would take it for the start of an escape:
    // "a_b" stays as it is, while "_x000D_" becomes "_x005F_x000D_".
    if (control || (c == L'_' && EscapeAt(text, i) >= 0)) {
      // The values reaching this line fit four hex digits, so seven characters and the terminator
      // fill the buffer exactly.
      std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(c));
      for (const char* p = buf; *p; ++p) out += wchar_t(*p);
    } else {
      out += c;
    }
  }
  return ToUtf8(out);
}

std::string FormatDouble(double value) {
  std::string out;
  AppendDouble(out, value);
  return out;
}

void AppendDouble(std::string& out, double value) {
  // Infinities and NaN are written as 0, so they do not survive a round trip.
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char buf[64];
  // Whole numbers below 2^53 (each its own double, so that their shortest form has all their
  // significant digits) are written as their digits, as the shortest form writes them unless the
  // exponent form is shorter: then, and for -0, the general conversion writes them.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0 && !(value == 0 && std::signbit(value))) {
    const int64_t whole = int64_t(value);
    int digits = 0, zeros = 0;
    for (uint64_t m = uint64_t(whole < 0 ? -whole : whole); m != 0 || digits == 0; m /= 10) {
      // Counts only the zeros at the low end: once another digit has been seen, zeros lags behind
      // digits. For 1050 it stops at 1.
      if (m % 10 == 0 && zeros == digits && m != 0) ++zeros;
      ++digits;
    }
    const int significant = digits - zeros;
    const int exponentForm = (significant == 1 ? 1 : significant + 1) + 4;  // "d.ddde+XX"
    // A tie goes to plain digits: 10000 has five, as many as "1e+04", and is written out; 100000
    // has six against five and falls through to become "1e+05".
    if (digits <= exponentForm) {
      auto r = std::to_chars(buf, buf + sizeof buf, whole);
      out.append(buf, r.ptr);
      return;
    }
  }
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::optional<double> ParseDouble(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  // from_chars refuses a leading plus, so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters, as in "1.5x", and out-of-range values fail here, as do "inf" and "nan",
  // which from_chars itself accepts.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Unlike ParseDouble, this strips neither blanks nor a plus: " 5" and "+5" give nothing.
std::optional<long long> ParseInteger(std::string_view text) {
  long long v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

std::optional<CellPos> ParseCellName(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  int64_t col = 0;
  size_t letters = 0;
  for (; i < text.size(); ++i, ++letters) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    // Letters are digits 1 to 26 with no zero: "AB" gives 1 * 26 + 2 = 28, zero-based column 27.
    col = col * 26 + (c - 'A' + 1);
    if (col > kMaxCols) return std::nullopt;
  }
  if (letters == 0 || letters > 3) return std::nullopt;
  if (i < text.size() && text[i] == '$') ++i;
  int64_t row = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    row = row * 10 + (c - '0');
    // Checking at each digit keeps a long run of digits from overflowing row.
    if (row > kMaxRows) return std::nullopt;
  }
  if (digits == 0 || row < 1) return std::nullopt;
  return CellPos{int32_t(row - 1), int32_t(col - 1)};
}

std::optional<Area> ParseAreaName(std::string_view text) {
  size_t colon = text.find(':');
  // Without a colon, the npos length takes the whole text.
  auto a = ParseCellName(text.substr(0, colon));
  if (!a) return std::nullopt;
  if (colon == std::string_view::npos) return Area::Cell(*a);
  auto b = ParseCellName(text.substr(colon + 1));
  if (!b) return std::nullopt;
  // Corners may come in any order: "C4:A1" gives the same area as "A1:C4".
  Area r{std::min(a->row, b->row), std::min(a->col, b->col), std::max(a->row, b->row), std::max(a->col, b->col)};
  return r;
}

std::string CellName(CellPos pos) {
  std::string out;
  AppendCellName(out, pos);
  return out;
}

void AppendCellName(std::string& out, CellPos pos) {
  // Built from its end in one buffer: the writer names every cell it writes.
  char text[32];
  char* p = text + sizeof text;
  // Widened before adding 1, so the largest 32-bit row cannot overflow.
  int64_t row = int64_t(pos.row) + 1;
  const bool negative = row < 0;
  for (uint64_t r = uint64_t(negative ? -row : row);; r /= 10) {
    *--p = char('0' + r % 10);
    if (r < 10) break;
  }
  if (negative) *--p = '-';
  // Taking 1 off before each division undoes the numbering without a zero: 28 gives 27 % 26 = 1,
  // 'B', then 27 / 26 = 1 gives 'A', hence "AB". The letters land before the digits because the
  // buffer fills backwards.
  for (int64_t c = int64_t(pos.col) + 1; c > 0; c = (c - 1) / 26) *--p = char('A' + (c - 1) % 26);
  out.append(p, size_t(text + sizeof text - p));
}

std::string AreaName(const Area& area) {
  if (area.IsCell()) return CellName(area.TopLeft());
  return CellName(area.TopLeft()) + ":" + CellName({area.row2, area.col2});
}

}  // namespace sheet::xlsx
