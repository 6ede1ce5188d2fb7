// The FUNCTRANS table: parsed once per process from the add-in's resource; a lookup asks the
// spreadsheet for its user-interface language each time.
#include "hostbridge/excel_dict.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hostbridge/addin_module.h"

namespace {

// Translates function names into the language of the spreadsheet's user interface. The first
// lookup parses a text resource into a process-wide table keyed by upper-case name, and later
// lookups reuse it. With a section [SUM] holding 1031=SUMME, looking up sum gives SUMME when the
// interface language is 1031 and SUM when no entry matches.
struct Entry {
  int language;
  std::wstring name;
};
using Table = std::map<std::wstring, std::vector<Entry>>;

Table& TheTable() {
  static Table table;
  return table;
}

// Letters and digits: ASCII ones, and every character beyond ASCII except the byte-order mark and
// the no-break space (the runtime's classification stays in the "C" locale, which knows only ASCII).
bool IsTokenStart(wchar_t c) {
  if ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'[') return true;
  return c > 0x7F && c != 0xFEFF && c != 0xA0;
}

// Changes a to z alone, so section names and looked-up names fold alike whatever the locale; a
// letter such as ä stays as it is.
std::wstring UpperAscii(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return out;
}

size_t SkipLine(std::wstring_view text, size_t pos) {
  while (pos < text.size() && text[pos] != L'\n' && text[pos] != L'\r') ++pos;
  return pos;
}

}  // namespace

size_t SkipToTranslationToken(std::wstring_view text, size_t pos) {
  while (pos < text.size()) {
    const wchar_t c = text[pos];
    if (IsTokenStart(c)) return pos;
    if (c == L'#') {
      pos = SkipLine(text, pos);
      continue;
    }
    ++pos;
  }
  return text.size();
}

namespace Excel {

void CExcelDict::LoadFromText(std::wstring_view text) {
  Table& table = TheTable();
  std::wstring section;
  std::vector<Entry> entries;
  bool inSection = false;
  // Runs at each new header and once more after the loop, without which the last section would be
  // lost. A repeated section adds to the earlier list, and since lookup takes the first match, the
  // earlier entry wins.
  auto store = [&] {
    if (inSection) {
      auto& list = table[section];
      list.insert(list.end(), entries.begin(), entries.end());
    }
    entries.clear();
  };
  size_t pos = SkipToTranslationToken(text, 0);
  while (pos < text.size()) {
    if (text[pos] == L'[') {
      store();
      size_t end = pos + 1;
      while (end < text.size() && text[end] != L']' && text[end] != L'\n' && text[end] != L'\r') ++end;
      section = UpperAscii(text.substr(pos + 1, end - pos - 1));
      inSection = true;
      pos = SkipToTranslationToken(text, SkipLine(text, end));
      continue;
    }
    const size_t lineEnd = SkipLine(text, pos);
    // The position found is relative to pos, not to the whole text. A line without an equals sign
    // is skipped.
    const size_t eq = text.substr(pos, lineEnd - pos).find(L'=');
    if (eq == std::wstring_view::npos) {
      pos = SkipToTranslationToken(text, lineEnd);
      continue;
    }
    const std::wstring_view key = text.substr(pos, eq);
    size_t v = SkipToTranslationToken(text, pos + eq + 1);
    size_t vEnd = v;
    while (vEnd < text.size() && text[vEnd] != L'\t' && text[vEnd] != L' ' && text[vEnd] != L'#' &&
           text[vEnd] != L'\n')
      ++vEnd;
    std::wstring value(text.substr(v, vEnd - v));
    // The scan above does not stop at a carriage return, so a CRLF line leaves one at the end of
    // the value.
    if (!value.empty() && value.back() == L'\r') value.pop_back();
    int language = 0;
    // Builds the number digit by digit, skipping blanks and stopping at any other character: 1031
    // grows through 1, 10 and 103.
    for (wchar_t c : key) {
      if (c >= L'0' && c <= L'9') language = language * 10 + (c - L'0');
      else if (c != L' ' && c != L'\t') break;
    }
    // A value equal to its section name is left out because the lookup's fallback returns that
    // same upper-case name. Lines before the first header are dropped.
    if (inSection && UpperAscii(value) != section) entries.push_back(Entry{language, std::move(value)});
    pos = SkipToTranslationToken(text, SkipLine(text, vEnd));
  }
  store();
}

void CExcelDict::Load() {
  // A filled table is the sign that loading is done, so if the resource is absent the search is
  // repeated at each lookup.
  if (!TheTable().empty()) return;
  HMODULE module = Ambrel::GetAddinModule();
  HRSRC found = FindResourceW(module, L"FUNCTRANS", L"TRANSLATION");
  if (!found) return;
  HGLOBAL data = LoadResource(module, found);
  const auto* text = static_cast<const wchar_t*>(LockResource(data));
  const DWORD bytes = SizeofResource(module, found);
  if (!text || bytes < sizeof(wchar_t)) return;
  // SizeofResource counts bytes and the view counts characters, so 10 bytes become 5. The length
  // is needed because resource text has no guaranteed terminator.
  LoadFromText(std::wstring_view(text, bytes / sizeof(wchar_t)));
}

void CExcelDict::ClearForTesting() { TheTable().clear(); }

CString CExcelDict::LookupName(const CString& name) {
  Load();
  const std::wstring upper = UpperAscii(name.View());
  const LONG language = m_application.GetLanguageSettings().GetLanguageID(2);
  const Table& table = TheTable();
  if (auto it = table.find(upper); it != table.end())
    for (const Entry& e : it->second)
      if (e.language == language) return CString(std::wstring_view(e.name));
  return CString(std::wstring_view(upper));
}

}  // namespace Excel
