// UTF-8 and UTF-32 conversion and case folding used throughout the stand-in.
#include "text/utf.h"

#include <cstdint>

namespace win32 {

namespace {
constexpr wchar_t kReplacement = 0xFFFD;

// The accepted range of the second byte for each lead byte (Unicode table 3-7); 0 means not a lead.
struct LeadRule {
  int length;
  unsigned char secondLow, secondHigh;
};
LeadRule RuleFor(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}
}  // namespace

bool IsValidScalar(wchar_t c) {
  auto v = static_cast<uint32_t>(c);
  return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

std::wstring Utf8ToWide(std::string_view text, bool* invalid) {
  // Every byte gives at most one character: the text is written into place and cut to its length.
  std::wstring out(text.size(), L'\0');
  size_t n = 0;
  bool bad = false;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out[n++] = static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    LeadRule rule = RuleFor(b);
    if (rule.length == 0) {
      out[n++] = kReplacement;
      bad = true;
      ++i;
      continue;
    }
    uint32_t value = b & (rule.length == 2 ? 0x1F : rule.length == 3 ? 0x0F : 0x07);
    size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < rule.length; ++k, ++j) {
      if (j >= text.size()) {
        ok = false;
        break;
      }
      auto c = static_cast<unsigned char>(text[j]);
      unsigned char low = k == 1 ? rule.secondLow : 0x80, high = k == 1 ? rule.secondHigh : 0xBF;
      if (c < low || c > high) {
        ok = false;
        break;
      }
      value = (value << 6) | (c & 0x3F);
    }
    if (ok) {
      out[n++] = static_cast<wchar_t>(value);
    } else {
      out[n++] = kReplacement;
      bad = true;
    }
    i = j;
  }
  out.resize(n);
  if (invalid) *invalid = bad;
  return out;
}

std::string WideToUtf8(std::wstring_view text, bool* invalid) {
  std::string out;
  out.reserve(text.size());
  bool bad = false;
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (!IsValidScalar(wc)) {
      c = kReplacement;
      bad = true;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  if (invalid) *invalid = bad;
  return out;
}

wchar_t FoldCase(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c + 32;
  if (c < 0xC0) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs capitals and small letters on even/odd code points, shifted by one
    // between U+0139 and U+0148 and between U+0179 and U+017E.
    bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool capital = shifted ? (c % 2 == 1) : (c % 2 == 0);
    return capital ? c + 1 : c;
  }
  return c;
}

std::wstring Folded(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = FoldCase(c);
  return out;
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;  // the same character folds the same: names often share long prefixes
    wchar_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace win32
