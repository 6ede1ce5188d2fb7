// Reading one line of the macro recorder's syntax: Procedure Name:=value, Name:=value.
#include <cwctype>

#include "sheet/macro_runner.h"

namespace sheet {
namespace {

// Cursor over a single line, read left to right without a separate token list. Reading methods
// move pos forward; a caller that wants to look ahead saves pos and puts it back. The view doesn't
// own its characters, so the line must outlive the reader.
struct Reader {
  std::wstring_view text;
  size_t pos = 0;
  std::wstring error;

  void Blanks() {
    while (pos < text.size() && (text[pos] == L' ' || text[pos] == L'\t')) ++pos;
  }
  // Blanks are skipped even when the answer is no, so afterwards pos rests on a non-blank
  // character or at the end. Callers rely on this when they step over the matched character with
  // ++pos.
  bool At(wchar_t ch) {
    Blanks();
    return pos < text.size() && text[pos] == ch;
  }
  // An apostrophe starts a trailing comment and so ends the line. One inside a quoted text never
  // gets here, because Scalar consumes the whole text first.
  bool End() {
    Blanks();
    return pos >= text.size() || text[pos] == L'\'';
  }
  // Dots are part of the word, so a qualified name comes back in one piece. Returns an empty
  // string, not an error, when no word starts here. Digits count too, so 12 is also read as a
  // word.
  std::wstring Identifier() {
    Blanks();
    size_t start = pos;
    while (pos < text.size() && (std::iswalnum(text[pos]) || text[pos] == L'_' || text[pos] == L'.')) ++pos;
    return std::wstring(text.substr(start, pos - start));
  }
  // Returns false so that callers can write return Fail(...). The column is one-based and marks
  // where reading stopped, which may be past the offending word.
  bool Fail(std::wstring why) {
    error = L"column " + std::to_wstring(pos + 1) + L": " + why;
    return false;
  }

  bool Scalar(Value& out) {
    Blanks();
    if (pos >= text.size()) return Fail(L"a value is missing");
    if (text[pos] == L'"') {
      ++pos;
      std::wstring s;
      while (true) {
        if (pos >= text.size()) return Fail(L"a text is not closed");
        if (text[pos] == L'"') {
          // A doubled quote stands for one quote character: "a""b" gives a"b.
          if (pos + 1 < text.size() && text[pos + 1] == L'"') {
            s += L'"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        s += text[pos++];
      }
      out = Value::Str(std::move(s));
      return true;
    }
    size_t start = pos;
    if (text[pos] == L'-' || text[pos] == L'+') ++pos;
    if (pos < text.size() && (std::iswdigit(text[pos]) || text[pos] == L'.')) {
      // A sign continues the number only right after E, so 1E-5 is one number while 1-5 stops
      // after the 1.
      while (pos < text.size() && (std::iswdigit(text[pos]) || text[pos] == L'.' || text[pos] == L'E' ||
                                   text[pos] == L'e' ||
                                   ((text[pos] == L'-' || text[pos] == L'+') && (text[pos - 1] == L'E' || text[pos - 1] == L'e'))))
        ++pos;
      // VBA type suffixes (#, !, &, %) are allowed after a number.
      std::wstring number(text.substr(start, pos - start));
      // The digits were copied before this step, so 5# is parsed as 5.
      if (pos < text.size() && (text[pos] == L'#' || text[pos] == L'!' || text[pos] == L'&' || text[pos] == L'%')) ++pos;
      auto v = ParseNumberText(number);
      if (!v) return Fail(L"'" + number + L"' is not a number");
      out = Value::Num(*v);
      return true;
    }
    pos = start;
    std::wstring word = Identifier();
    std::wstring upper = UpperCase(word);
    if (upper == L"TRUE") {
      out = Value::Bool(true);
      return true;
    }
    if (upper == L"FALSE") {
      out = Value::Bool(false);
      return true;
    }
    if (upper == L"EMPTY" || upper == L"NOTHING") {
      out = Value();
      return true;
    }
    if (upper == L"ARRAY") {
      if (!At(L'(')) return Fail(L"Array needs its items in parentheses");
      ++pos;
      auto items = std::make_shared<ValueArray>();
      std::vector<Value> list;
      if (!At(L')'))
        while (true) {
          Value item;
          // Items go through Scalar again, so arrays can nest.
          if (!Scalar(item)) return false;
          list.push_back(std::move(item));
          if (At(L',')) {
            ++pos;
            continue;
          }
          break;
        }
      if (!At(L')')) return Fail(L"')' expected");
      ++pos;
      items->rows = 1;
      items->cols = static_cast<int32_t>(list.size());
      items->items = std::move(list);
      // Array() without items becomes an empty value instead of an array with no columns.
      out = items->cols ? Value::Arr(items) : Value();
      return true;
    }
    return Fail(word.empty() ? L"a value is expected" : L"'" + word + L"' is not a value");
  }
};

}  // namespace

// Returns true with an empty procedure for lines that have nothing to run: blanks, comments and
// declarations. On failure, out may already hold the procedure and the arguments read so far.
bool ParseRecorderLine(std::wstring_view line, RecorderLine& out, std::wstring* error) {
  out = RecorderLine{};
  Reader r{line, 0, {}};
  if (r.End()) return true;
  std::wstring first = r.Identifier();
  std::wstring upper = UpperCase(first);
  if (upper == L"SUB" || upper == L"END" || upper == L"DIM" || upper == L"OPTION" || upper == L"FUNCTION") return true;
  if (upper == L"CALL") first = r.Identifier();
  if (first.empty()) {
    if (error) *error = L"column " + std::to_wstring(r.pos + 1) + L": a procedure name is expected";
    return false;
  }
  out.procedure = first;
  bool parens = false;
  if (r.At(L'(')) {
    parens = true;
    ++r.pos;
  }
  bool named = false;
  // With parentheses only ')' ends the list; without them, the end of the line or a comment does.
  while (!(parens ? r.At(L')') : r.End())) {
    RecorderArgument arg;
    // Telling Name:=value from a plain value takes lookahead. For Foo 12 the word 12 is read, no
    // := follows, and pos goes back so Scalar can read it as a number.
    size_t save = r.pos;
    std::wstring name = r.Identifier();
    if (!name.empty() && r.At(L':') && r.pos + 1 < line.size() && line[r.pos + 1] == L'=') {
      r.pos += 2;
      arg.name = name;
      named = true;
    } else {
      r.pos = save;
      if (named) {
        if (error) *error = L"a positional argument cannot follow a named one";
        return false;
      }
    }
    if (r.At(L',') && arg.name.empty()) {
      // An empty positional slot: the argument is left out.
      arg.value = Value();
      arg.name = L"";
      // The name \x01 marks a skipped slot and keeps later arguments in position: Foo 1,,3 yields
      // three entries, the middle one marked.
      out.arguments.push_back({L"\x01", Value()});
      ++r.pos;
      continue;
    }
    if (!r.Scalar(arg.value)) {
      if (error) *error = r.error;
      return false;
    }
    out.arguments.push_back(std::move(arg));
    if (r.At(L',')) {
      ++r.pos;
      continue;
    }
    if (!(parens ? r.At(L')') : r.End())) {
      if (error) *error = L"column " + std::to_wstring(r.pos + 1) + L": ',' expected between arguments";
      return false;
    }
  }
  if (parens) {
    ++r.pos;
    if (!r.End()) {
      if (error) *error = L"column " + std::to_wstring(r.pos + 1) + L": text after the closing parenthesis";
      return false;
    }
  }
  return true;
}

}  // namespace sheet
