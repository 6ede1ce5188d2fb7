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
#include <cstdio>
#include <cstring>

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
  if (!isRoot || !key.values.empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& v : key.values)
      out += (v.name.empty() ? std::string("@") : Quote(v.name)) + "=" + ValueText(v) + "\n";
  }
  for (const auto& [childName, child] : key.children) WriteKey(*child, path + "\\" + EscapeComponent(child->name), false, out);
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
size_t PlainLength(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] != '"' && text[n] != '\\') ++n;
  return n;
}

std::optional<std::wstring> ReadQuoted(Cursor& c) {
  if (!c.Eat('"')) return std::nullopt;
  // Text without escapes (nearly all) is converted where it stands.
  if (const size_t end = PlainLength(c.rest); end < c.rest.size() && c.rest[end] == '"') {
    std::wstring text = Utf8ToWide(c.rest.substr(0, end));
    c.rest.remove_prefix(end + 1);
    return text;
  }
  std::string bytes;
  while (!c.rest.empty()) {
    // Plain text up to the next quote or escape is taken in one piece.
    const size_t plain = PlainLength(c.rest);
    bytes.append(c.rest.substr(0, plain));
    c.rest.remove_prefix(plain);
    if (c.rest.empty()) break;
    char ch = c.rest.front();
    c.rest.remove_prefix(1);
    if (ch == '"') return Utf8ToWide(bytes);
    if (c.rest.empty()) return std::nullopt;
    char e = c.rest.front();
    c.rest.remove_prefix(1);
    switch (e) {
      case '"': bytes.push_back('"'); break;
      case '\\': bytes.push_back('\\'); break;
      case 'n': bytes.push_back('\n'); break;
      case 'r': bytes.push_back('\r'); break;
      case 't': bytes.push_back('\t'); break;
      case '0': bytes.push_back('\0'); break;
      case 'x': {
        if (c.rest.size() < 2 || HexDigit(c.rest[0]) < 0 || HexDigit(c.rest[1]) < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(HexDigit(c.rest[0]) * 16 + HexDigit(c.rest[1])));
        c.rest.remove_prefix(2);
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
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

std::optional<std::vector<BYTE>> ReadHexBytes(Cursor& c) {
  std::vector<BYTE> out;
  while (!c.rest.empty()) {
    if (!out.empty() && !c.Eat(',')) return std::nullopt;
    if (c.rest.size() < 2 || HexDigit(c.rest[0]) < 0 || HexDigit(c.rest[1]) < 0) return std::nullopt;
    out.push_back(static_cast<BYTE>(HexDigit(c.rest[0]) * 16 + HexDigit(c.rest[1])));
    c.rest.remove_prefix(2);
  }
  return out;
}

std::optional<RegValue> ReadValue(std::string_view line) {
  Cursor c{line};
  RegValue v;
  if (!c.Eat('@')) {
    auto name = ReadQuoted(c);
    if (!name) return std::nullopt;
    v.name = *name;
  }
  if (!c.Eat('=')) return std::nullopt;
  if (c.EatWord("sz:") || c.EatWord("expand:")) {
    v.type = line.substr(line.size() - c.rest.size() - 3, 3) == "sz:" ? REG_SZ : REG_EXPAND_SZ;
    auto text = ReadQuoted(c);
    if (!text || !c.rest.empty()) return std::nullopt;
    v.data = FromString(*text);
  } else if (c.EatWord("multi:")) {
    v.type = REG_MULTI_SZ;
    std::vector<std::wstring> items;
    while (!c.rest.empty()) {
      if (!items.empty() && !c.Eat(',')) return std::nullopt;
      auto text = ReadQuoted(c);
      if (!text) return std::nullopt;
      items.push_back(*text);
    }
    v.data = FromMulti(items);
  } else if (c.EatWord("dword:")) {
    v.type = REG_DWORD;
    auto n = ReadHexNumber(c, 8);
    if (!n) return std::nullopt;
    auto d = static_cast<DWORD>(*n);
    v.data.resize(4);
    std::memcpy(v.data.data(), &d, 4);
  } else if (c.EatWord("qword:")) {
    v.type = REG_QWORD;
    auto n = ReadHexNumber(c, 16);
    if (!n) return std::nullopt;
    v.data.resize(8);
    std::memcpy(v.data.data(), &*n, 8);
  } else if (c.EatWord("hex:")) {
    v.type = REG_BINARY;
    auto bytes = ReadHexBytes(c);
    if (!bytes) return std::nullopt;
    v.data = *bytes;
  } else if (c.EatWord("hex(")) {
    size_t close = c.rest.find(')');
    if (close == std::string_view::npos || close == 0 || close > 10) return std::nullopt;
    unsigned long long type = 0;
    for (char ch : c.rest.substr(0, close)) {
      if (ch < '0' || ch > '9') return std::nullopt;
      type = type * 10 + static_cast<unsigned>(ch - '0');
    }
    if (type > 0xFFFFFFFFull) return std::nullopt;
    c.rest.remove_prefix(close + 1);
    if (!c.Eat(':')) return std::nullopt;
    auto bytes = ReadHexBytes(c);
    if (!bytes) return std::nullopt;
    v.type = static_cast<DWORD>(type);
    v.data = *bytes;
  } else {
    return std::nullopt;
  }
  return v;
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

// The keys of "[path]" lines, created as needed. The file lists keys in tree order, so a path mostly
// repeats the one before it: the keys of the leading components it shares with that path are taken
// from there instead of being looked up again from the root.
class KeyPathReader {
 public:
  explicit KeyPathReader(RegistryTree& tree) : tree_(tree) {}

  RegKey* Read(std::string_view path) {
    const size_t common = static_cast<size_t>(
        std::mismatch(path.begin(), path.end(), previous_.begin(), previous_.end()).first - path.begin());
    size_t kept = 0;
    while (kept < chain_.size() && chain_[kept].end <= common &&
           (chain_[kept].end == path.size() || path[chain_[kept].end] == '\\'))
      ++kept;
    chain_.resize(kept);
    previous_ = {};
    if (chain_.empty()) {
      const size_t cut = std::min(path.find('\\'), path.size());
      RegKey* root = nullptr;
      for (int i = 0; i < static_cast<int>(RootKey::Count); ++i)
        if (path.substr(0, cut) == kNarrowRootNames[i]) root = tree_.roots[i].get();
      if (!root) return nullptr;
      chain_.push_back({cut, root});
    }
    while (chain_.back().end < path.size()) {
      const size_t start = chain_.back().end + 1;  // after the '\'
      const size_t end = std::min(path.find('\\', start), path.size());
      auto name = UnescapeComponent(path.substr(start, end - start));
      if (!name || name->empty()) {
        chain_.clear();
        return nullptr;
      }
      chain_.push_back({end, chain_.back().key->AddChild(*name).get()});
    }
    previous_ = path;
    return chain_.back().key;
  }

 private:
  static constexpr std::string_view kNarrowRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                          "HKEY_LOCAL_MACHINE"};
  struct Component {
    size_t end;   // where the component ends in previous_
    RegKey* key;  // the key it names
  };
  RegistryTree& tree_;
  std::string_view previous_;      // the last path read
  std::vector<Component> chain_;  // its components from the root
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

std::string WriteRegistryText(const RegistryTree& tree) {
  std::string out = "; Ambrel registry: one [key] line per key, then its values (see platform/win32/README.md).\n";
  for (int i = 0; i < static_cast<int>(RootKey::Count); ++i)
    WriteKey(*tree.roots[i], WideToUtf8(kRootNames[i]), true, out);
  return out;
}

bool ReadRegistryText(std::string_view text, RegistryTree& tree, std::string* error) {
  KeyPathReader keys(tree);
  RegKey* current = nullptr;
  size_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    bool ok;
    if (line.front() == '[') {
      ok = line.back() == ']' && line.size() > 2;
      current = ok ? keys.Read(line.substr(1, line.size() - 2)) : nullptr;
      ok = current != nullptr;
    } else {
      auto value = current ? ReadValue(line) : std::nullopt;
      ok = value.has_value();
      if (ok) {
        if (RegValue* existing = current->FindValue(value->name)) *existing = std::move(*value);
        else current->values.push_back(std::move(*value));
      }
    }
    if (!ok) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + std::string(line);
      return false;
    }
  }
  return true;
}

}  // namespace win32::detail
