// The registry's text file. Readable and line-based:
//
//   ; comment
//   [HKEY_CURRENT_USER\Software\Ambrel\Options]      a key; components joined by '\'
//   @=sz:"default value"                              the default value
//   "Name"=sz:"text with \"quotes\", \\, \n, \t, \0"  REG_SZ (expand: for REG_EXPAND_SZ)
//   "List"=multi:"one","two"                          REG_MULTI_SZ
//   "Count"=dword:0000002a                            REG_DWORD, hexadecimal
//   "Big"=qword:000000000000002a                      REG_QWORD
//   "Blob"=hex:01,02,ff                               REG_BINARY
//   "Odd"=hex(7):61,00,00,00                          any type, raw bytes (used whenever a typed form
//                                                     would not give back the exact bytes)
//
// Text is UTF-8. In key components '%' and control characters are written %XX. In quoted text '\'
// escapes '"', '\', n, r, t, 0 and xHH (other control characters). Every key is written, empty or not.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "registry/registry_tree.h"
#include "text/utf.h"

namespace win32::detail {
namespace {

constexpr size_t kUnit = sizeof(wchar_t);

// ---- writing ----
std::string EscapeComponent(std::wstring_view name) {
  std::string out;
  for (char c : WideToUtf8(name)) {
    auto u = static_cast<unsigned char>(c);
    if (c == '%' || u < 0x20 || u == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Quote(std::wstring_view text) {
  std::string out = "\"";
  for (char c : WideToUtf8(text)) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buf[6];
          std::snprintf(buf, sizeof buf, "\\x%02X", u);
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

// The wide text a REG_SZ value holds, if its bytes are exactly that text and one terminating zero.
std::optional<std::wstring> AsString(const std::vector<BYTE>& data) {
  if (data.size() < kUnit || data.size() % kUnit != 0) return std::nullopt;
  std::wstring text(data.size() / kUnit, L'\0');
  std::memcpy(text.data(), data.data(), data.size());
  if (text.back() != 0) return std::nullopt;
  text.pop_back();
  for (wchar_t c : text)
    if (!IsValidScalar(c)) return std::nullopt;
  return text;
}

std::vector<BYTE> FromString(std::wstring_view text) {
  std::vector<BYTE> bytes((text.size() + 1) * kUnit, 0);  // the last unit is the terminating zero
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size() * kUnit);
  return bytes;
}

std::vector<BYTE> FromMulti(const std::vector<std::wstring>& items) {
  std::wstring joined;
  for (const auto& s : items) {
    joined += s;
    joined.push_back(0);
  }
  return FromString(joined);  // adds the final empty string's zero
}

std::optional<std::vector<std::wstring>> AsMulti(const std::vector<BYTE>& data) {
  auto text = AsString(data);
  if (!text) return std::nullopt;
  std::vector<std::wstring> items;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find(L'\0', start);
    if (end == std::wstring::npos) return std::nullopt;
    items.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  if (FromMulti(items) != data) return std::nullopt;
  return items;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", data[i]);
    out += buf;
  }
  return out;
}

std::string ValueText(const RegValue& v) {
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (auto text = AsString(v.data); text && FromString(*text) == v.data)
      {
        std::string out = v.type == REG_SZ ? "sz:" : "expand:";
        out += Quote(*text);
        return out;
      }
      break;
    case REG_MULTI_SZ:
      if (auto items = AsMulti(v.data)) {
        std::string out = "multi:";
        for (size_t i = 0; i < items->size(); ++i) {
          if (i) out += ',';
          out += Quote((*items)[i]);
        }
        return out;
      }
      break;
    case REG_DWORD:
      if (v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        return buf;
      }
      break;
    case REG_QWORD:
      if (v.data.size() == 8) {
        ULONGLONG q;
        std::memcpy(&q, v.data.data(), 8);
        char buf[32];
        std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(q));
        return buf;
      }
      break;
    case REG_BINARY:
      return "hex:" + Hex(v.data);
  }
  return "hex(" + std::to_string(v.type) + "):" + Hex(v.data);
}

void WriteKey(const RegKey& key, const std::string& path, bool isRoot, std::string& out) {
  if (!isRoot || !key.values().empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& v : key.values())
      out += (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" + ValueText(v) + "\n";
  }
  for (const auto& [childName, child] : key.children()) WriteKey(*child, path + "\\" + EscapeComponent(child->name), false, out);
}

// ---- reading ----
struct Cursor {
  std::string_view rest;
  bool Eat(char c) {
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
  bool EatWord(std::string_view w) {
    if (rest.substr(0, w.size()) != w) return false;
    rest.remove_prefix(w.size());
    return true;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the text before the first quote or backslash (all of it when there is none).
// Sixteen bytes at a time where the processor compares them at once; otherwise eight at a time: a
// byte of a word is one of them when the word XORed with it has a zero byte there; the lowest
// byte flagged (the first, in little-endian order) is always a true one.
size_t PlainLength(std::string_view text) {
#if defined(__SSE2__)
  if (text.size() >= 16) {
    const auto found = [&](size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      return static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')))));
    };
    for (size_t n = 0; n + 16 <= text.size(); n += 16)
      if (const unsigned flags = found(n)) return n + static_cast<size_t>(std::countr_zero(flags));
    // The last sixteen bytes: those before the rest were searched already.
    const size_t last = text.size() - 16;
    const unsigned flags = found(last);
    return flags ? last + static_cast<size_t>(std::countr_zero(flags)) : text.size();
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    const auto found = [&](size_t at) {
      const auto zeroBytes = [](uint64_t w) { return (w - kOnes) & ~w & kHighs; };
      uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      return zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\'));
    };
    if (text.size() >= 8) {
      for (size_t n = 0; n + 8 <= text.size(); n += 8)
        if (const uint64_t flags = found(n)) return n + static_cast<size_t>(std::countr_zero(flags) / 8);
      // The last eight bytes: those before the rest were searched already.
      const size_t last = text.size() - 8;
      const uint64_t flags = found(last);
      return flags ? last + static_cast<size_t>(std::countr_zero(flags) / 8) : text.size();
    }
  }
  size_t n = 0;
  while (n < text.size() && text[n] != '"' && text[n] != '\\') ++n;
  return n;
}

// Reads quoted text into `out`; with no `out`, only checks it (nothing converted or allocated).
bool ReadQuoted(Cursor& c, std::wstring* out) {
  if (!c.Eat('"')) return false;
  // Text without escapes (nearly all) is converted where it stands.
  if (const size_t end = PlainLength(c.rest); end < c.rest.size() && c.rest[end] == '"') {
    if (out) *out = Utf8ToWide(c.rest.substr(0, end));
    c.rest.remove_prefix(end + 1);
    return true;
  }
  std::string bytes;
  const auto keep = [&](std::string_view piece) {
    if (out) bytes.append(piece);
  };
  while (!c.rest.empty()) {
    // Plain text up to the next quote or escape is taken in one piece.
    const size_t plain = PlainLength(c.rest);
    keep(c.rest.substr(0, plain));
    c.rest.remove_prefix(plain);
    if (c.rest.empty()) break;
    char ch = c.rest.front();
    c.rest.remove_prefix(1);
    if (ch == '"') {
      if (out) *out = Utf8ToWide(bytes);
      return true;
    }
    if (c.rest.empty()) return false;
    char e = c.rest.front();
    c.rest.remove_prefix(1);
    switch (e) {
      case '"': keep("\""); break;
      case '\\': keep("\\"); break;
      case 'n': keep("\n"); break;
      case 'r': keep("\r"); break;
      case 't': keep("\t"); break;
      case '0': keep(std::string_view("\0", 1)); break;
      case 'x': {
        if (c.rest.size() < 2 || HexDigit(c.rest[0]) < 0 || HexDigit(c.rest[1]) < 0) return false;
        const char byte = static_cast<char>(HexDigit(c.rest[0]) * 16 + HexDigit(c.rest[1]));
        keep(std::string_view(&byte, 1));
        c.rest.remove_prefix(2);
        break;
      }
      default: return false;
    }
  }
  return false;
}

std::optional<ULONGLONG> ReadHexNumber(Cursor& c, size_t digits) {
  if (c.rest.size() != digits) return std::nullopt;
  ULONGLONG v = 0;
  for (char ch : c.rest) {
    int d = HexDigit(ch);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<ULONGLONG>(d);
  }
  c.rest = {};
  return v;
}

// Reads bytes written "01,02,ff" into `out`, or only checks them.
bool ReadHexBytes(Cursor& c, std::vector<BYTE>* out) {
  for (bool first = true; !c.rest.empty(); first = false) {
    if (!first && !c.Eat(',')) return false;
    if (c.rest.size() < 2 || HexDigit(c.rest[0]) < 0 || HexDigit(c.rest[1]) < 0) return false;
    if (out) out->push_back(static_cast<BYTE>(HexDigit(c.rest[0]) * 16 + HexDigit(c.rest[1])));
    c.rest.remove_prefix(2);
  }
  return true;
}

// Reads a value line into `out`; with no `out`, only checks it. False when malformed.
bool ReadValue(std::string_view line, RegValue* out) {
  Cursor c{line};
  RegValue checked;
  RegValue& v = out ? *out : checked;
  std::wstring* const text = out ? &v.name : nullptr;
  if (!c.Eat('@') && !ReadQuoted(c, text)) return false;
  if (!c.Eat('=')) return false;
  if (c.EatWord("sz:") || c.EatWord("expand:")) {
    v.type = line.substr(line.size() - c.rest.size() - 3, 3) == "sz:" ? REG_SZ : REG_EXPAND_SZ;
    std::wstring value;
    if (!ReadQuoted(c, out ? &value : nullptr) || !c.rest.empty()) return false;
    if (out) v.data = FromString(value);
  } else if (c.EatWord("multi:")) {
    v.type = REG_MULTI_SZ;
    std::vector<std::wstring> items;
    for (bool first = true; !c.rest.empty(); first = false) {
      if (!first && !c.Eat(',')) return false;
      std::wstring item;
      if (!ReadQuoted(c, out ? &item : nullptr)) return false;
      if (out) items.push_back(std::move(item));
    }
    if (out) v.data = FromMulti(items);
  } else if (c.EatWord("dword:")) {
    v.type = REG_DWORD;
    auto n = ReadHexNumber(c, 8);
    if (!n) return false;
    auto d = static_cast<DWORD>(*n);
    if (out) v.data.assign(reinterpret_cast<const BYTE*>(&d), reinterpret_cast<const BYTE*>(&d) + 4);
  } else if (c.EatWord("qword:")) {
    v.type = REG_QWORD;
    auto n = ReadHexNumber(c, 16);
    if (!n) return false;
    if (out) v.data.assign(reinterpret_cast<const BYTE*>(&*n), reinterpret_cast<const BYTE*>(&*n) + 8);
  } else if (c.EatWord("hex:")) {
    v.type = REG_BINARY;
    if (!ReadHexBytes(c, out ? &v.data : nullptr)) return false;
  } else if (c.EatWord("hex(")) {
    size_t close = c.rest.find(')');
    if (close == std::string_view::npos || close == 0 || close > 10) return false;
    unsigned long long type = 0;
    for (char ch : c.rest.substr(0, close)) {
      if (ch < '0' || ch > '9') return false;
      type = type * 10 + static_cast<unsigned>(ch - '0');
    }
    if (type > 0xFFFFFFFFull) return false;
    c.rest.remove_prefix(close + 1);
    if (!c.Eat(':')) return false;
    if (!ReadHexBytes(c, out ? &v.data : nullptr)) return false;
    v.type = static_cast<DWORD>(type);
  } else {
    return false;
  }
  return true;
}

// Whether a value line is the most common kind, `@=sz:"text"` or `"name"=sz:"text"` with no
// escapes, told in a few steps. Every such line is one ReadValue reads; any other line is left to it.
bool IsPlainTextValue(std::string_view line) {
  size_t at = 1;  // after '@', or after the name's closing quote
  if (line.front() == '"') {
    at += PlainLength(line.substr(1));
    if (at >= line.size() || line[at] != '"') return false;
    ++at;
  } else if (line.front() != '@') {
    return false;
  }
  constexpr std::string_view kText = "=sz:\"";
  if (line.substr(at, kText.size()) != kText) return false;
  const std::string_view text = line.substr(at + kText.size());
  const size_t end = PlainLength(text);
  return end + 1 == text.size() && text[end] == '"';
}

std::optional<std::wstring> UnescapeComponent(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return Utf8ToWide(text);
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return Utf8ToWide(bytes);
}

// Where the first component of `path` (a key line's path below some key, escaped as in the file)
// ends, when it is `name` ignoring case; npos when it is another name. Plain ASCII is compared where
// it stands, as it converts character for character; a component with anything else is converted.
size_t ComponentNamed(std::string_view path, std::wstring_view name) {
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '\\') return i == name.size() ? i : std::string_view::npos;
    if (c >= 0x80 || c == '%') {
      const size_t cut = std::min(path.find('\\', i), path.size());
      return EqualsNoCase(*UnescapeComponent(path.substr(0, cut)), name) ? cut : std::string_view::npos;
    }
    if (i >= name.size()) return std::string_view::npos;
    const wchar_t w = name[i];
    const bool same = c == w || (w < 0x80 ? (c ^ 0x20) == w && (c | 0x20) >= 'a' && (c | 0x20) <= 'z'
                                          : FoldCase(c) == FoldCase(w));
    if (!same) return std::string_view::npos;
  }
  return path.size() == name.size() ? path.size() : std::string_view::npos;
}

constexpr std::string_view kNarrowRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// The root a key line's path starts from (-1 when none, or when a component below it names no
// key: an empty one, or a '%' not followed by two hexadecimal digits, which UnescapeComponent reads)
// and the rest of the path below it.
int ReadKeyPath(std::string_view path, std::string_view& below) {
  const size_t cut = std::min(path.find('\\'), path.size());
  int root = -1;
  for (int i = 0; i < static_cast<int>(RootKey::Count) && root < 0; ++i)
    if (path.substr(0, cut) == kNarrowRootNames[i]) root = i;
  below = cut < path.size() ? path.substr(cut + 1) : std::string_view();
  if (cut < path.size() &&
      (below.empty() || below.front() == '\\' || below.back() == '\\' || below.find("\\\\") != std::string_view::npos))
    return -1;
  for (size_t p = below.find('%'); p != std::string_view::npos; p = below.find('%', p + 1))
    if (p + 2 >= below.size() || HexDigit(below[p + 1]) < 0 || HexDigit(below[p + 2]) < 0) return -1;
  return root;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  if (s.empty() || (!blank(s.front()) && !blank(s.back()))) return s;  // nearly every line
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The lines of `text` that say something (not blank, not comments), trimmed, with their numbers.
template <class Line>
bool ForEachLine(std::string_view text, Line&& line) {
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view content = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (content.empty() || content.front() == ';' || content.front() == '#') continue;
    if (!line(content, number, text)) return false;
  }
  return true;
}

}  // namespace

std::string WriteRegistryText(const RegistryTree& tree) {
  std::string out = "; Ambrel registry: one [key] line per key, then its values (see platform/win32/README.md).\n";
  for (int i = 0; i < static_cast<int>(RootKey::Count); ++i)
    WriteKey(*tree.roots[i], WideToUtf8(kRootNames[i]), true, out);
  return out;
}

bool ReadRegistryText(std::shared_ptr<const void> owner, std::string_view text, RegistryTree& tree, std::string* error) {
  // The whole text is checked as it is kept; the keys are built from it as they are reached.
  // Where a key's lines lie in it is kept in 32-bit numbers.
  if (text.size() > UINT32_MAX) {
    if (error) *error = "the file is larger than 4 GB";
    return false;
  }
  int root = -1;     // the root of the key line read last (-1 before the first)
  UnreadKey key;     // that line's path below the root, and its values so far
  const auto keep = [&] {
    if (root >= 0) tree.roots[root]->KeepUnread(owner, key);
  };
  const bool ok = ForEachLine(text, [&](std::string_view line, size_t number, std::string_view after) {
    bool good;
    if (line.front() == '[') {
      keep();
      root = line.back() == ']' && line.size() > 2 ? ReadKeyPath(line.substr(1, line.size() - 2), key.path) : -1;
      key.values = after.substr(0, 0);  // its values: the lines up to the next key line
      good = root >= 0;
    } else {
      good = root >= 0 && (IsPlainTextValue(line) || ReadValue(line, nullptr));
      if (good) key.values = std::string_view(key.values.data(), static_cast<size_t>(line.data() + line.size() - key.values.data()));
    }
    if (!good && error) *error = "line " + std::to_string(number) + ": " + std::string(line);
    return good;
  });
  if (ok) keep();
  return ok;
}

void RegKey::KeepUnread(const std::shared_ptr<const void>& text, UnreadKey entry) {
  if (!entry.path.empty()) {
    // A file lists a key's descendants together: most entries extend the run before them.
    const std::string_view path = entry.path;
    const size_t n = lastRunName_;
    uint32_t run = 0;
    if (lastRun_ < unread_.size() && path.size() >= n && (path.size() == n || path[n] == '\\') &&
        std::memcmp(path.data(), unread_[lastRun_].path, n) == 0) {
      ++unread_[lastRun_].run;
    } else {
      lastRun_ = unread_.size();
      lastRunName_ = std::min(path.find('\\'), path.size());
      run = 1;
    }
    unread_.push_back({path.data(), static_cast<uint32_t>(path.size()),
                       entry.values.empty() ? 0u : static_cast<uint32_t>(entry.values.data() - path.data()),
                       static_cast<uint32_t>(entry.values.size()), run});
  } else if (!entry.values.empty()) {
    unreadValues_.push_back(entry.values);
  } else {
    return;
  }
  if (text_ != text) text_ = text;
}

std::shared_ptr<RegKey> RegKey::Child(std::wstring_view childName, bool create) {
  // A key searched again and again (names listed one by one) is built whole once.
  constexpr int kLookupsBeforeBuilding = 8;
  if (!unread_.empty() && ++lookupsWhileUnread_ > kLookupsBeforeBuilding) BuildChildren();
  std::shared_ptr<RegKey> child;
  if (!unread_.empty()) {
    // The entries below that child leave the unread ones; the others keep their order. The
    // entries of a run share their first component, so one comparison settles the whole run.
    size_t kept = 0;
    for (size_t at = 0; at < unread_.size();) {
      const size_t run = unread_[at].run;
      const size_t cut = ComponentNamed(unread_[at].Path(), childName);
      if (cut == std::string_view::npos) {
        if (kept != at) std::copy(unread_.begin() + at, unread_.begin() + at + run, unread_.begin() + kept);
        kept += run;
      } else {
        if (!child) child = InsertChild(*UnescapeComponent(unread_[at].Path().substr(0, cut)));  // spelled as the file first has it
        if (std::vector<Unread>& into = child->unread_; into.capacity() < into.size() + run)
          into.reserve(std::max(into.size() + run, 2 * into.capacity()));
        for (size_t i = at; i < at + run; ++i) {
          const std::string_view path = unread_[i].Path();
          child->KeepUnread(text_, {cut < path.size() ? path.substr(cut + 1) : std::string_view(), unread_[i].Values()});
        }
      }
      at += run;
    }
    unread_.resize(kept);
    lastRun_ = kept;
    if (unread_.empty() && unreadValues_.empty()) text_.reset();
    if (child) return child;
  }
  if (create) return InsertChild(childName);
  auto it = children_.find(childName);
  return it == children_.end() ? nullptr : it->second;
}

void RegKey::BuildChildren() {
  const std::vector<Unread> below = std::move(unread_);
  unread_.clear();
  lastRun_ = 0;
  const std::shared_ptr<const void> text = text_;
  if (unreadValues_.empty()) text_.reset();
  // A run of entries under one child spelled the same way finds that child once.
  for (size_t at = 0; at < below.size(); at += below[at].run) {
    const std::string_view first = below[at].Path();
    const size_t cut = std::min(first.find('\\'), first.size());
    RegKey* child = InsertChild(*UnescapeComponent(first.substr(0, cut))).get();
    if (child->unread_.capacity() < child->unread_.size() + below[at].run)
      child->unread_.reserve(std::max(child->unread_.size() + below[at].run, 2 * child->unread_.capacity()));
    for (size_t i = at; i < at + below[at].run; ++i) {
      const std::string_view path = below[i].Path();
      child->KeepUnread(text, {cut < path.size() ? path.substr(cut + 1) : std::string_view(), below[i].Values()});
    }
  }
}

void RegKey::ReadValues() {
  const std::vector<std::string_view> blocks = std::move(unreadValues_);
  unreadValues_.clear();
  const std::shared_ptr<const void> text = text_;  // what the blocks view, held while they are read
  if (unread_.empty()) text_.reset();
  for (std::string_view block : blocks)
    ForEachLine(block, [&](std::string_view line, size_t, std::string_view) {
      RegValue value;
      ReadValue(line, &value);
      if (RegValue* existing = FindValue(value.name)) *existing = std::move(value);
      else values_.push_back(std::move(value));
      return true;
    });
}

}  // namespace win32::detail
