// Tokenizer and printer of formula text in any dialect (see formula_text.h).
#include <algorithm>
#include <cmath>

#include "sheet/formula_text.h"
#include "formula/localization_bridge.h"

namespace sheet {

namespace {

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c > 0x7F; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsNameStart(wchar_t c) { return IsLetter(c) || c == L'_' || c == L'\\'; }
bool IsNameChar(wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_' || c == L'.' || c == L'\\' || c == L'?'; }

bool EndsOperand(const LexToken& t) {
  switch (t.type) {
    case TokenType::Reference:
    case TokenType::Name:
    case TokenType::Structured:
    case TokenType::Close:
      return true;
    default:
      return false;
  }
}

bool StartsOperand(wchar_t c) { return IsNameStart(c) || c == L'$' || c == L'(' || c == L'\'' || IsDigit(c) || c == L'['; }

}  // namespace

size_t StructuredRefEnd(std::wstring_view t, size_t open) {
  int depth = 0;
  for (size_t p = open; p < t.size(); ++p) {
    if (t[p] == L'\'') {
      ++p;
    } else if (t[p] == L'[') {
      ++depth;
    } else if (t[p] == L']' && --depth == 0) {
      return p + 1;
    }
  }
  return std::wstring_view::npos;
}

LexResult Tokenize(std::wstring_view t, const FormulaDialect& d, CellPos base) {
  LexResult res;
  // About one token in four characters or more ("SUM(A1:B2,C3)" is five in thirteen): room for
  // them at once instead of growing one, two, four, eight.
  res.tokens.reserve(std::min<size_t>(t.size() / 4 + 2, 64));
  auto fail = [&](size_t pos, std::wstring why) {
    res.ok = false;
    res.errorPos = pos;
    res.message = std::move(why);
    return res;
  };
  int arrayDepth = 0;
  size_t p = 0;
  while (p < t.size()) {
    wchar_t c = t[p];
    LexToken tok;
    tok.pos = p;
    if (c == L' ' || c == L'\n' || c == L'\r' || c == L'\t') {
      size_t b = p;
      while (p < t.size() && (t[p] == L' ' || t[p] == L'\n' || t[p] == L'\r' || t[p] == L'\t')) ++p;
      tok.text = std::wstring(t.substr(b, p - b));
      bool between = !res.tokens.empty() && EndsOperand(res.tokens.back()) && p < t.size() && StartsOperand(t[p]) &&
                     arrayDepth == 0;
      tok.type = between ? TokenType::Intersect : TokenType::Space;
      res.tokens.push_back(std::move(tok));
      continue;
    }
    if (c == L'"') {
      ++p;
      std::wstring s;
      for (;;) {
        if (p >= t.size()) return fail(tok.pos, L"a text is not closed with a quotation mark");
        if (t[p] == L'"') {
          if (p + 1 < t.size() && t[p + 1] == L'"') { s += L'"'; p += 2; continue; }
          ++p;
          break;
        }
        s += t[p++];
      }
      tok.type = TokenType::Text;
      tok.text = std::move(s);
      res.tokens.push_back(std::move(tok));
      continue;
    }
    if (c == L'#') {
      // Error literal: longest known text at this point, English or local.
      bool found = false;
      for (ErrorCode e : {ErrorCode::Null, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Ref, ErrorCode::Name,
                          ErrorCode::Num, ErrorCode::NA}) {
        std::wstring_view txt = d.IsEnglishNames() ? ErrorText(e) : LocalErrorName(d.language, e);
        if (txt.size() <= t.size() - p && CompareTextNoCase(t.substr(p, txt.size()), txt) == 0) {
          tok.type = TokenType::Error;
          tok.error = e;
          p += txt.size();
          found = true;
          break;
        }
      }
      if (!found) return fail(p, L"unknown error value");
      res.tokens.push_back(std::move(tok));
      continue;
    }
    if (c == L'{') { ++arrayDepth; tok.type = TokenType::ArrayOpen; ++p; res.tokens.push_back(std::move(tok)); continue; }
    if (c == L'}') {
      if (arrayDepth == 0) return fail(p, L"\"}\" without \"{\"");
      --arrayDepth;
      tok.type = TokenType::ArrayClose;
      ++p;
      res.tokens.push_back(std::move(tok));
      continue;
    }
    if (arrayDepth > 0 && (c == d.arrayColSeparator || c == d.arrayRowSeparator)) {
      tok.type = c == d.arrayColSeparator ? TokenType::ArrayCol : TokenType::ArrayRow;
      ++p;
      res.tokens.push_back(std::move(tok));
      continue;
    }
    if (c == d.listSeparator) { tok.type = TokenType::Separator; ++p; res.tokens.push_back(std::move(tok)); continue; }
    if (c == L'(') { tok.type = TokenType::Open; ++p; res.tokens.push_back(std::move(tok)); continue; }
    if (c == L')') { tok.type = TokenType::Close; ++p; res.tokens.push_back(std::move(tok)); continue; }
    // References (possibly qualified) come before numbers and names: "1:3", "A1", "Sheet1!A1".
    {
      QualifiedRef q;
      size_t after = p;
      if (auto s = ReadSheetPrefix(t, p, q.book, q.sheet)) { q.hasSheet = true; after = *s; }
      std::optional<size_t> e = d.style == RefStyle::A1 ? ReadA1Area(t, after, q.ref)
                                                        : ReadR1C1Area(t, after, base, q.ref, d.letters);
      if (e) {
        tok.type = TokenType::Reference;
        tok.ref = std::move(q);
        p = *e;
        res.tokens.push_back(std::move(tok));
        continue;
      }
      if (q.hasSheet) {
        // A qualified defined name: Sheet1!Name
        size_t b = after;
        if (after < t.size() && IsNameStart(t[after])) {
          while (after < t.size() && IsNameChar(t[after])) ++after;
          tok.type = TokenType::Name;
          tok.ref = std::move(q);
          tok.text = std::wstring(t.substr(b, after - b));
          p = after;
          res.tokens.push_back(std::move(tok));
          continue;
        }
        return fail(after, L"a reference or name is expected after the sheet name");
      }
      if (c == L'\'') return fail(p, L"a quoted sheet name must be followed by \"!\" and a reference");
      if (c == L'[') {
        // A column of the table holding the formula: "[Sales]", "[@Sales]", "[[#This Row],[Sales]]".
        size_t end = StructuredRefEnd(t, p);
        if (end == std::wstring_view::npos) return fail(p, L"\"[\" is not closed with \"]\"");
        tok.type = TokenType::Structured;
        tok.text = std::wstring(t.substr(p, end - p));
        p = end;
        res.tokens.push_back(std::move(tok));
        continue;
      }
    }
    if (IsDigit(c) || (c == d.decimal && p + 1 < t.size() && IsDigit(t[p + 1]))) {
      std::string digits;
      while (p < t.size() && IsDigit(t[p])) digits += char(t[p++]);
      if (p < t.size() && t[p] == d.decimal) {
        digits += '.';
        ++p;
        while (p < t.size() && IsDigit(t[p])) digits += char(t[p++]);
      }
      if (p < t.size() && (t[p] == L'e' || t[p] == L'E')) {
        size_t q = p + 1;
        std::string ex = "e";
        if (q < t.size() && (t[q] == L'+' || t[q] == L'-')) ex += char(t[q++]);
        if (q < t.size() && IsDigit(t[q])) {
          while (q < t.size() && IsDigit(t[q])) ex += char(t[q++]);
          digits += ex;
          p = q;
        } else {
          return fail(p, L"an exponent needs digits");
        }
      }
      tok.type = TokenType::Number;
      tok.number = std::strtod(digits.c_str(), nullptr);
      if (!std::isfinite(tok.number)) return fail(tok.pos, L"number out of range");
      tok.text.assign(digits.begin(), digits.end());
      res.tokens.push_back(std::move(tok));
      continue;
    }
    if (IsNameStart(c)) {
      size_t b = p;
      while (p < t.size() && IsNameChar(t[p])) ++p;
      std::wstring word(t.substr(b, p - b));
      if (p < t.size() && t[p] == L'[') {
        // A table reference: "Table1[Sales]", "Table1[[#Totals],[Sales]]". A table is never named
        // like a cell in either style, so "VCR1[x]" means the same whichever style prints it.
        size_t end = StructuredRefEnd(t, p);
        if (end == std::wstring_view::npos) return fail(p, L"\"[\" is not closed with \"]\"");
        RefArea scratch;
        if (ReadA1Area(word, 0, scratch) == word.size() || ReadR1C1Area(word, 0, base, scratch, d.letters) == word.size())
          return fail(b, L"a table name cannot be a cell reference");
        tok.type = TokenType::Structured;
        tok.text = std::wstring(t.substr(b, end - b));
        p = end;
        res.tokens.push_back(std::move(tok));
        continue;
      }
      if (p < t.size() && t[p] == L'(') {
        tok.type = TokenType::Function;
        tok.text = d.IsEnglishNames() ? word : EnglishFunctionFromLocal(d.language, word);
        ++p;  // the "(" belongs to the function token
      } else {
        std::wstring_view tr = d.IsEnglishNames() ? std::wstring_view(L"TRUE") : LocalBooleanName(d.language, true);
        std::wstring_view fa = d.IsEnglishNames() ? std::wstring_view(L"FALSE") : LocalBooleanName(d.language, false);
        if (CompareTextNoCase(word, tr) == 0 || CompareTextNoCase(word, fa) == 0) {
          tok.type = TokenType::Boolean;
          tok.boolean = CompareTextNoCase(word, tr) == 0;
        } else {
          tok.type = TokenType::Name;
          tok.text = std::move(word);
        }
      }
      res.tokens.push_back(std::move(tok));
      continue;
    }
    // Operators.
    static constexpr std::wstring_view kTwo[] = {L"<>", L"<=", L">="};
    bool two = false;
    for (auto op : kTwo)
      if (t.substr(p, 2) == op) { tok.text = std::wstring(op); p += 2; two = true; break; }
    if (!two) {
      if (std::wstring_view(L"+-*/^&=<>%:").find(c) == std::wstring_view::npos)
        return fail(p, std::wstring(L"unexpected character \"") + c + L"\"");
      tok.text = std::wstring(1, c);
      ++p;
    }
    tok.type = TokenType::Operator;
    res.tokens.push_back(std::move(tok));
  }
  if (arrayDepth != 0) return fail(t.size(), L"an array constant is not closed with \"}\"");
  return res;
}

bool ForEachCalledName(std::wstring_view text, const std::function<void(std::wstring_view)>& each) {
  // Where a name token may begin after another token without the lexer reading them as one.
  auto delimits = [](wchar_t c) { return std::wstring_view(L"(,;+-*/^&=<> {").find(c) != std::wstring_view::npos; };
  for (size_t open = 0; open < text.size(); ++open) {
    if (text[open] == L'"' || text[open] == L'\'' || text[open] == L'#') return false;
    if (text[open] != L'(') continue;
    size_t start = open;
    while (start > 0 && IsNameChar(text[start - 1])) --start;
    if (start == open) continue;  // a parenthesis of its own
    if (!IsNameStart(text[start]) || (start > 0 && !delimits(text[start - 1]))) return false;
    each(text.substr(start, open - start));
  }
  return true;
}

std::wstring PrintTokens(const std::vector<LexToken>& tokens, const FormulaDialect& d, CellPos base, bool forceAbsolute) {
  std::wstring s;
  auto colonFollows = [&](size_t i) {
    return i + 2 < tokens.size() && tokens[i + 1].type == TokenType::Operator && tokens[i + 1].text == L":";
  };
  // A number or name before ":" and a whole-row or whole-column range or a table reference would
  // merge with it when read back ("4:$5:$5" reads as rows 4 to 5, "A:WVC[x]" as columns A to WVC):
  // it is printed in parentheses.
  auto beforeWholeLines = [&](size_t i) {
    if (!colonFollows(i)) return false;
    const LexToken& next = tokens[i + 2];
    if (d.style == RefStyle::A1) {
      // A name spelled as column letters reads with the letters after ":" as columns ("n:C$2",
      // "n:o", "Data!n:o" as columns N to O); two numbers read as rows ("4:5").
      if (tokens[i].type == TokenType::Name && ColumnFromName(tokens[i].text)) return true;
      if (tokens[i].type == TokenType::Number && next.type == TokenType::Number) return true;
    }
    if (next.type == TokenType::Structured) return true;
    if (next.type != TokenType::Reference || next.ref.hasSheet) return false;
    return next.ref.ref.kind == RefKind::Rows || next.ref.ref.kind == RefKind::Columns;
  };
  // Before ":" and a reference without a sheet, a reference whose text has no ":" (a cell, or an
  // area R1C1 prints as one end: "R64" for R64:R64) would read back as one area with the next end:
  // "R:R" as the row R, "R64:R" as R:R64, "R4:R7:R74" as R4:R7 and R74 where R4 and R7:R74 were
  // meant. The areas a formula names are its precedents, so even an area spanning the same cells
  // is another formula. Such a reference is printed in parentheses.
  auto mergesWithNext = [&](size_t i) {
    const LexToken& tok = tokens[i];
    if (tok.type != TokenType::Reference || !colonFollows(i) || tokens[i + 2].type != TokenType::Reference ||
        tokens[i + 2].ref.hasSheet)
      return false;
    const std::wstring first = FormatArea(tok.ref.ref, d.style, base, d.letters, forceAbsolute);
    const std::wstring text = first + L':' + FormatArea(tokens[i + 2].ref.ref, d.style, base, d.letters, forceAbsolute);
    RefArea merged;
    const std::optional<size_t> end = d.style == RefStyle::A1 ? ReadA1Area(text, 0, merged)
                                                              : ReadR1C1Area(text, 0, base, merged, d.letters);
    return end && *end > first.size();
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const LexToken& tok = tokens[i];
    const bool enclose = ((tok.type == TokenType::Number || tok.type == TokenType::Name) && beforeWholeLines(i)) ||
                         mergesWithNext(i);
    // A sheet right after ":" and a word without a sheet of its own is quoted: "n:Sheet1!A1"
    // would read as the span of sheets n to Sheet1. (An enclosed one stands apart already.)
    const bool quoteSheet = !enclose && tok.ref.hasSheet && i >= 2 && tokens[i - 1].type == TokenType::Operator &&
                            tokens[i - 1].text == L":" && !tokens[i - 2].ref.hasSheet && s.size() >= 2 &&
                            IsNameChar(s[s.size() - 2]);
    if (enclose) s += L'(';
    switch (tok.type) {
      case TokenType::Number: {
        for (wchar_t c : tok.text) s += c == L'.' ? d.decimal : c;
        break;
      }
      case TokenType::Text:
        s += L'"';
        for (wchar_t c : tok.text) { s += c; if (c == L'"') s += c; }
        s += L'"';
        break;
      case TokenType::Boolean:
        s += d.IsEnglishNames() ? std::wstring(tok.boolean ? L"TRUE" : L"FALSE")
                                : std::wstring(LocalBooleanName(d.language, tok.boolean));
        break;
      case TokenType::Error:
        s += d.IsEnglishNames() ? ErrorText(tok.error) : LocalErrorName(d.language, tok.error);
        break;
      case TokenType::Reference:
        if (tok.ref.hasSheet) s += SheetPrefix(tok.ref.book, tok.ref.sheet, quoteSheet);
        s += FormatArea(tok.ref.ref, d.style, base, d.letters, forceAbsolute);
        break;
      case TokenType::Name:
        if (tok.ref.hasSheet) s += SheetPrefix(tok.ref.book, tok.ref.sheet, quoteSheet);
        s += tok.text;
        break;
      case TokenType::Function:
        s += d.IsEnglishNames() ? tok.text : LocalFunctionFromEnglish(d.language, tok.text);
        s += L'(';
        break;
      case TokenType::Operator: s += tok.text; break;
      case TokenType::Open: s += L'('; break;
      case TokenType::Close: s += L')'; break;
      case TokenType::Separator: s += d.listSeparator; break;
      case TokenType::ArrayOpen: s += L'{'; break;
      case TokenType::ArrayClose: s += L'}'; break;
      case TokenType::ArrayCol: s += d.arrayColSeparator; break;
      case TokenType::ArrayRow: s += d.arrayRowSeparator; break;
      case TokenType::Space:
      case TokenType::Intersect:
      case TokenType::Structured: s += tok.text; break;
    }
    if (enclose) s += L')';
  }
  return s;
}

bool TranslateFormula(std::wstring_view text, const FormulaDialect& from, const FormulaDialect& to, CellPos base,
                      std::wstring& out, bool forceAbsolute, std::wstring* error) {
  bool eq = !text.empty() && text[0] == L'=';
  LexResult lex = Tokenize(eq ? text.substr(1) : text, from, base);
  if (!lex.ok) {
    if (error) *error = lex.message + L" at position " + std::to_wstring(lex.errorPos + (eq ? 2 : 1));
    return false;
  }
  // In R1C1 text a word written as an A1 reference ("C3:D3" read in R1C1) is no name: the text
  // mixes the two styles, and the spreadsheet refuses it rather than guess.
  if (from.style == RefStyle::R1C1)
    for (const LexToken& tok : lex.tokens) {
      RefArea scratch;
      std::optional<size_t> end = tok.type == TokenType::Name ? ReadA1Area(tok.text, 0, scratch) : std::nullopt;
      if (end && *end == tok.text.size()) {
        if (error) *error = L"\"" + tok.text + L"\" is an A1 reference in R1C1 text";
        return false;
      }
    }
  out = (eq ? L"=" : L"") + PrintTokens(lex.tokens, to, base, forceAbsolute);
  return true;
}

}  // namespace sheet
