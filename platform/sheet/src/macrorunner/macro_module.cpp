// Companion macro modules: the text format that declares procedures (see sheet/macro_runner.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "sheet/macro_runner.h"
#include "win32/testing.h"
#include "windows.h"

namespace sheet {
namespace {

// Blanks and word characters of declarations, with a quick answer for ASCII (every line of a
// module is scanned character by character).
bool IsBlank(wchar_t c) { return c < 0x80 ? c == L' ' || (c >= L'\t' && c <= L'\r') : std::iswspace(c) != 0; }
bool IsWordCharacter(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
  return std::iswalnum(c) != 0;
}

// Splits a line into words; a double-quoted word may hold blanks ("" is one quote). Only the first
// `keep` words are kept; the rest of the line is still checked for quotes left open.
bool Words(std::wstring_view line, std::vector<std::wstring>& out, size_t keep = std::wstring_view::npos) {
  std::wstring skipped;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // A comment starts only where a word could start: 'a ;b' gives the word a, but 'a;b' is one
    // word.
    if (i >= line.size() || line[i] == L';' || line[i] == L'\'') break;
    if (line[i] == L'"') {
      std::wstring& word = out.size() < keep ? out.emplace_back() : skipped;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // Copies up to the next quote, or to the line's end if there is none. For "a""b" the word
        // gets a, then one quote for the doubled pair, then b, and the last quote closes it.
        const size_t quote = std::min(line.find(L'"', i), line.size());
        word.append(line.substr(i, quote - i));
        i = quote;
        if (i == line.size()) break;
        if (i + 1 < line.size() && line[i + 1] == L'"') {
          word += L'"';
          i += 2;
          continue;
        }
        ++i;
        closed = true;
        break;
      }
      if (!closed) return false;
    } else {
      const size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      if (out.size() < keep) out.emplace_back(line.substr(start, i - start));
    }
  }
  return true;
}

// Whether the line's first word may be `word` (ASCII, any case): false only when it surely is not,
// so that a line is split into words only when its keyword asks for it.
bool MayStartWith(std::wstring_view line, std::wstring_view word) {
  // `word` must be in small letters, since only the line's characters are folded.
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && line[i] == L'"') return true;  // a quoted first word: split to know
  if (line.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (static_cast<wchar_t>(std::towlower(line[i + k])) != word[k]) return false;
  // The keyword must end at a blank or the line's end, as a word does in Words; 'declared' is no
  // 'declare'.
  return i + word.size() == line.size() || IsBlank(line[i + word.size()]);
}

// Digits and signs in a type text are not counted, so 'JJ#' has two letters, enough for a result
// and one argument.
size_t TypeLetters(const std::wstring& typeText) {
  size_t n = 0;
  for (wchar_t ch : typeText)
    if (std::iswalpha(ch)) ++n;
  return n;
}

// A slash or backslash in front, or a colon in second place as in 'C:', makes a path absolute
// here. A bare file name and an empty path count as relative.
bool IsRelative(const std::wstring& path) {
  if (path.empty()) return true;
  if (path[0] == L'/' || path[0] == L'\\') return false;
  if (path.size() > 1 && path[1] == L':') return false;
  return true;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
  return text;
}

// Reads `declare function Name lib "library" [alias "export"] (ByVal A As Variant, ...) as long|variant`.
class DeclareReader {
 public:
  explicit DeclareReader(std::wstring_view line) : text_(line) {}

  // Goes through the line once from left to right; Word and Quoted move pos_ on, so the order of
  // the tests is the grammar. On failure p may be partly filled and must be dropped, as
  // ParseMacroModule does.
  bool Read(MacroProcedure& p, std::wstring& error) {
    if (!Is(Word(), L"declare")) return Fail(error, L"'declare' expected");
    std::wstring_view kind = Word();
    if (Is(kind, L"ptrsafe")) kind = Word();
    if (!Is(kind, L"function")) return Fail(error, L"only 'declare function' is known");
    p.name = Word();
    if (p.name.empty()) return Fail(error, L"the function needs a name");
    if (!Is(Word(), L"lib")) return Fail(error, L"'lib' expected after " + p.name);
    if (!Quoted(p.library)) return Fail(error, L"the library of " + p.name + L" must be a quoted name");
    // The export is the function's own name unless an alias replaces it below.
    p.exportName = p.name;
    Blanks();
    if (Peek() != L'(') {
      if (!Is(Word(), L"alias") || !Quoted(p.exportName)) return Fail(error, L"'alias \"export\"' or '(' expected");
    }
    Blanks();
    if (Peek() != L'(') return Fail(error, L"'(' expected before the arguments of " + p.name);
    ++pos_;
    Blanks();
    // An empty list is handled apart because the loop demands an argument on each turn. That is
    // also why '(ByVal A As Variant,)' fails: after the comma Word gives nothing where 'byval'
    // must stand.
    if (Peek() == L')') {
      ++pos_;
    } else {
      while (true) {
        std::wstring_view word = Word();
        if (Is(word, L"optional")) word = Word();
        if (!Is(word, L"byval")) return Fail(error, L"every argument of " + p.name + L" is 'ByVal Name As Variant'");
        const std::wstring_view argument = Word();
        if (argument.empty() || !Is(Word(), L"as") || !Is(Word(), L"variant"))
          return Fail(error, L"every argument of " + p.name + L" is 'ByVal Name As Variant'");
        p.arguments.emplace_back(argument);
        Blanks();
        if (Peek() == L',') {
          ++pos_;
          continue;
        }
        if (Peek() == L')') {
          ++pos_;
          break;
        }
        return Fail(error, L"',' or ')' expected in the arguments of " + p.name);
      }
    }
    if (!Is(Word(), L"as")) return Fail(error, L"'as long' or 'as variant' expected after the arguments");
    const std::wstring_view result = Word();
    if (!Is(result, L"long") && !Is(result, L"variant")) return Fail(error, L"the result is 'long' or 'variant'");
    p.returnsVariant = Is(result, L"variant");
    p.declared = true;
    Blanks();
    if (pos_ < text_.size() && text_[pos_] != L';' && text_[pos_] != L'\'') return Fail(error, L"text after the declaration");
    return true;
  }

 private:
  // Gives a null character at the end, so callers can compare without a bounds check.
  wchar_t Peek() const { return pos_ < text_.size() ? text_[pos_] : L'\0'; }
  void Blanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  // Skips blanks, then stops at the first character that is no word character. At '(' or a quote
  // it returns an empty view and stays there, which lets Read see that a word is lacking. The view
  // points into the line, so what is kept must be copied.
  std::wstring_view Word() {
    Blanks();
    const size_t start = pos_;
    while (pos_ < text_.size() && IsWordCharacter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Whether `word` is the keyword `lower` in any case.
  static bool Is(std::wstring_view word, std::wstring_view lower) {
    return word.size() == lower.size() && std::equal(word.begin(), word.end(), lower.begin(), [](wchar_t a, wchar_t b) {
             return static_cast<wchar_t>(std::towlower(a)) == b;
           });
  }
  // Ends at the next quote: a doubled quote does not stand for one character here, unlike in
  // Words. An empty name is refused.
  bool Quoted(std::wstring& out) {
    Blanks();
    if (Peek() != L'"') return false;
    const size_t close = text_.find(L'"', pos_ + 1);
    if (close == std::wstring_view::npos) return false;
    out.assign(text_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = close + 1;
    return !out.empty();
  }
  static bool Fail(std::wstring& error, std::wstring why) {
    error = std::move(why);
    return false;
  }

  std::wstring_view text_;
  size_t pos_ = 0;
};

// A `module NAME` or `module NAME document` line, which starts a module of code.
bool ModuleHeading(std::wstring_view line, std::wstring& name, bool& document) {
  if (!MayStartWith(line, L"module")) return false;
  std::vector<std::wstring> words;
  if (!Words(line, words) || words.size() < 2 || words.size() > 3) return false;
  if (Lower(words[0]) != L"module") return false;
  if (words.size() == 3 && Lower(words[2]) != L"document") return false;
  // Lets a line of code such as 'module (a)' stay code, as its second word is no plain name.
  for (wchar_t c : words[1])
    if (!std::iswalnum(c) && c != L'_') return false;
  name = words[1];
  document = words.size() == 3;
  return true;
}

}  // namespace

// Reads declarations up to the first module heading; from there on the lines between headings are
// code, even one that begins with 'declare'. `out.folder` is an input and must be set beforehand,
// since relative libraries are joined to it; procedures and code are replaced. After a bad line
// `out` still holds what was read before it.
bool ParseMacroModule(std::wstring_view text, MacroModule& out, std::wstring* error) {
  out.procedures.clear();
  std::wstring library;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::wstring& why) {
    if (error) *error = L"line " + std::to_wstring(lineNo) + L": " + why;
    return false;
  };
  out.code.clear();
  // The bound includes text.size(), so that an empty last line is seen too. For 'a' and a newline,
  // size 2, pos goes 0, 2, 3: the second turn reads the empty line and sets pos past the end.
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    std::wstring_view line = text.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos);
    pos = end == std::wstring_view::npos ? text.size() + 1 : end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    std::wstring name;
    bool document = false;
    if (ModuleHeading(line, name, document)) {
      out.code.push_back(CodeModule{std::move(name), document, {}});
      continue;
    }
    if (!out.code.empty()) {  // a line of the current module's code, kept as written
      if (pos > text.size() && line.empty()) break;  // the newline that ends the file
      out.code.back().lines.emplace_back(line);
      continue;
    }
    // A declaration has its own reader: of its words only the first is needed here.
    const size_t keep = MayStartWith(line, L"declare") ? 1 : std::wstring_view::npos;
    std::vector<std::wstring> words;
    if (!Words(line, words, keep)) return fail(L"a quoted text is not closed");
    if (words.empty()) continue;
    std::wstring keyword = Lower(words[0]);
    // MayStartWith also says yes to a quoted first word, so a line beginning with "library" in
    // quotes was cut to a single word. It is split again in full; its quotes were checked the
    // first time, so the result needs no test.
    if (keyword != L"declare" && keep != std::wstring_view::npos) {
      words.clear();
      Words(line, words);
    }
    if (keyword == L"library") {
      if (words.size() != 2) return fail(L"'library' takes one module name");
      // Stays in force for the procedure lines that follow, until the next 'library' line.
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
      // One letter is for the result: two arguments need three letters.
      if (TypeLetters(p.typeText) != p.arguments.size() + 1)
        return fail(L"the type text of " + p.name + L" does not give one letter per argument plus the result");
      out.procedures.push_back(std::move(p));
    } else if (keyword == L"declare") {
      MacroProcedure p;
      std::wstring why;
      // The reader gets the whole line, because brackets and commas need no blanks around them and
      // would stick to the words.
      if (!DeclareReader(line).Read(p, why)) return fail(why);
      if (IsRelative(p.library) && !out.folder.empty()) p.library = out.folder + L"/" + p.library;
      out.procedures.push_back(std::move(p));
    } else {
      return fail(L"unknown declaration '" + words[0] + L"'");
    }
  }
  // A module heading alone is enough, even with no lines under it; a text of blanks and comments
  // is not.
  if (out.procedures.empty() && out.code.empty()) {
    if (error) *error = L"the module declares no procedure";
    return false;
  }
  return true;
}

bool ReadModuleFile(const std::wstring& path, std::string& bytes, std::wstring* error) {
  std::wstring native = win32::NativePathW(path);
  int n = WideCharToMultiByte(CP_UTF8, 0, native.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, native.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(std::strlen(narrow.c_str()));
  // Plain system calls: a file stream would set up a locale, stdio a buffer, for one read.
  const int file = ::open(narrow.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat facts {};
  // Directories and pipes are turned down, since the size used below describes the content of a
  // regular file only.
  bool ok = file >= 0 && ::fstat(file, &facts) == 0 && S_ISREG(facts.st_mode);
  if (ok) {
    bytes.resize(static_cast<size_t>(facts.st_size));
    size_t got = 0;
    // A read may give less than asked, and a signal may interrupt it, so it is repeated until the
    // size from fstat is reached. If the file ends sooner, got stays short and the call fails;
    // bytes added meanwhile are not read.
    while (got < bytes.size()) {
      const ssize_t chunk = ::read(file, bytes.data() + got, bytes.size() - got);
      if (chunk < 0 && errno == EINTR) continue;
      if (chunk <= 0) break;
      got += static_cast<size_t>(chunk);
    }
    ok = got == bytes.size();
  }
  if (file >= 0) ::close(file);
  if (!ok) {
    if (error) *error = L"cannot read " + path;
    return false;
  }
  return true;
}

// '/a/b.txt' gives '/a'; a name without a slash gives the current folder.
std::wstring ModuleFolder(const std::wstring& path) {
  std::wstring native = win32::NativePathW(path);
  size_t cut = native.find_last_of(L'/');
  return cut == std::wstring::npos ? L"." : native.substr(0, cut);
}

bool ParseModuleBytes(std::string_view bytes, std::wstring folder, MacroModule& out, std::wstring* error) {
  if (bytes.find('\0') != std::string_view::npos) {
    if (error) *error = L"the file is not a text file";
    return false;
  }
  // The explicit length leaves out a closing null, so text has just the file's characters. Empty
  // input gives 0 and an empty text, which ParseMacroModule refuses.
  int wn = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(size_t(wn > 0 ? wn : 0), L'\0');
  if (wn > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), wn);
  // Must come before the parse, which reads out.folder.
  out.folder = std::move(folder);
  return ParseMacroModule(text, out, error);
}

bool LoadMacroModuleFile(const std::wstring& path, MacroModule& out, std::wstring* error) {
  std::string bytes;
  if (!ReadModuleFile(path, bytes, error)) return false;
  if (bytes.find('\0') != std::string::npos) {
    if (error) *error = path + L" is not a text file";
    return false;
  }
  return ParseModuleBytes(bytes, ModuleFolder(path), out, error);
}

// Looks at the first word of each line that is not blank or a comment, without converting the
// bytes or checking the rest, so a faulty declaration still counts. A 'module' heading makes the
// answer false, and so does a quoted keyword, as the quote stays in the word. Without a single
// declaration it is false too.
bool DeclaresProceduresOnly(std::string_view bytes) {
  bool declares = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = std::min(bytes.find('\n', pos), bytes.size());
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
    if (i == line.size() || line[i] == ';' || line[i] == '\'') continue;
    size_t stop = i;
    while (stop < line.size() && line[stop] != ' ' && (line[stop] < '\t' || line[stop] > '\r')) ++stop;
    std::string word(line.substr(i, stop - i));
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word != "library" && word != "procedure" && word != "declare") return false;
    declares = true;
  }
  return declares && bytes.find('\0') == std::string_view::npos;
}

}  // namespace sheet
