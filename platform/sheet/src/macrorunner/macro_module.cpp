// Companion macro modules: the text format that declares procedures (see sheet/macro_runner.h).
#include <cstring>
#include <cwctype>
#include <fstream>
#include <sstream>

#include "sheet/macro_runner.h"
#include "win32/testing.h"
#include "windows.h"

namespace sheet {
namespace {

// Splits a line into words; a double-quoted word may hold blanks ("" is one quote).
bool Words(std::wstring_view line, std::vector<std::wstring>& out) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::iswspace(line[i])) ++i;
    if (i >= line.size() || line[i] == L';' || line[i] == L'\'') break;
    std::wstring word;
    if (line[i] == L'"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == L'"') {
          if (i + 1 < line.size() && line[i + 1] == L'"') {
            word += L'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        word += line[i++];
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && !std::iswspace(line[i])) word += line[i++];
    }
    out.push_back(word);
  }
  return true;
}

size_t TypeLetters(const std::wstring& typeText) {
  size_t n = 0;
  for (wchar_t ch : typeText)
    if (std::iswalpha(ch)) ++n;
  return n;
}

bool IsRelative(const std::wstring& path) {
  if (path.empty()) return true;
  if (path[0] == L'/' || path[0] == L'\\') return false;
  if (path.size() > 1 && path[1] == L':') return false;
  return true;
}

}  // namespace

bool ParseMacroModule(std::wstring_view text, MacroModule& out, std::wstring* error) {
  out.procedures.clear();
  std::wstring library;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::wstring& why) {
    if (error) *error = L"line " + std::to_wstring(lineNo) + L": " + why;
    return false;
  };
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    std::wstring_view line = text.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos);
    pos = end == std::wstring_view::npos ? text.size() + 1 : end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    std::vector<std::wstring> words;
    if (!Words(line, words)) return fail(L"a quoted text is not closed");
    if (words.empty()) continue;
    std::wstring keyword = words[0];
    for (wchar_t& ch : keyword) ch = static_cast<wchar_t>(std::towlower(ch));
    if (keyword == L"library") {
      if (words.size() != 2) return fail(L"'library' takes one module name");
      library = words[1];
      if (IsRelative(library) && !out.folder.empty()) library = out.folder + L"/" + library;
    } else if (keyword == L"procedure") {
      if (words.size() < 4) return fail(L"'procedure' needs a name, an export and a type text");
      MacroProcedure p;
      p.name = words[1];
      p.exportName = words[2];
      p.typeText = words[3];
      p.arguments.assign(words.begin() + 4, words.end());
      p.library = library;
      if (library.empty()) return fail(L"no 'library' before the procedure " + p.name);
      if (TypeLetters(p.typeText) != p.arguments.size() + 1)
        return fail(L"the type text of " + p.name + L" does not give one letter per argument plus the result");
      out.procedures.push_back(std::move(p));
    } else {
      return fail(L"unknown declaration '" + words[0] + L"'");
    }
  }
  if (out.procedures.empty()) {
    if (error) *error = L"the module declares no procedure";
    return false;
  }
  return true;
}

bool LoadMacroModuleFile(const std::wstring& path, MacroModule& out, std::wstring* error) {
  std::wstring native = win32::NativePathW(path);
  int n = WideCharToMultiByte(CP_UTF8, 0, native.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, native.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(std::strlen(narrow.c_str()));
  std::ifstream in(narrow, std::ios::binary);
  if (!in) {
    if (error) *error = L"cannot read " + path;
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string bytes = buffer.str();
  if (bytes.find('\0') != std::string::npos) {
    if (error) *error = path + L" is not a text file";
    return false;
  }
  int wn = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(size_t(wn > 0 ? wn : 0), L'\0');
  if (wn > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), wn);
  size_t cut = native.find_last_of(L'/');
  out.folder = cut == std::wstring::npos ? L"." : native.substr(0, cut);
  return ParseMacroModule(text, out, error);
}

}  // namespace sheet
