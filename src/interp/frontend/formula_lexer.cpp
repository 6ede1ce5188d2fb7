/*
 * Splits formula text into tokens, one for each NextToken call. SetText copies the text behind a
 * closing terminator, and the class of the character under the cursor then selects the scanner
 * that consumes the token and the blanks after it. The scanners share one cursor and one token, so
 * a token's contents last only until the next call overwrites them. Errors are recorded in the
 * interpreter context against the current cell; some also make the token invalid, while a
 * malformed number is recorded and still returned as a number. ScanArray runs the number and
 * string scanners on its elements, and ScanNumber hands row ranges over to ScanIdentifier.
 */
#include "interp/frontend/formula_lexer.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

// Classes: 0 characters of names and references, 1 digits, 2 operators, 3 the string quote, 4 the
// array brace, 5 blanks, 6 and 7 line breaks, 8 character 127, 9 the terminator, 10 the rest.
// NextToken and ScanIdentifier test these numbers directly, so renumbering must change them too.
// The semicolon and the closing brace stay in class 10 because only ScanArray gives them a
// meaning.
constexpr std::array<int32_t, 128> MakeClasses() {
  std::array<int32_t, 128> classes{};
  for (auto& c : classes) c = 10;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = 0;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = 0;
  for (char c : std::string_view("!#$'.:?[]_")) classes[static_cast<unsigned char>(c)] = 0;
  for (int c = '0'; c <= '9'; ++c) classes[c] = 1;
  for (char c : std::string_view("%&()*+,-/<=>^")) classes[static_cast<unsigned char>(c)] = 2;
  classes['"'] = 3;
  classes['{'] = 4;
  classes['\t'] = 5;
  classes[' '] = 5;
  classes['\n'] = 6;
  classes['\r'] = 7;
  classes[127] = 8;
  classes[0] = 9;
  return classes;
}

constexpr std::array<int32_t, 128> kCharClasses = MakeClasses();

struct ConstantLiteral {
  std::wstring_view text;
  int32_t kind;
  double real;
};

// The texts must be lower case, because ScanIdentifier lowers the lexeme before it compares.
constexpr ConstantLiteral kConstants[] = {
    {L"false", kKindBoolean, 0},
    {L"true", kKindBoolean, 1},
    {L"#null!", kKindError, ErrorValueReal(kSheetErrorNull)},
    {L"#div/0!", kKindError, ErrorValueReal(kSheetErrorDiv0)},
    {L"#value!", kKindError, ErrorValueReal(kSheetErrorValue)},
    {L"#ref!", kKindError, ErrorValueReal(kSheetErrorRef)},
    {L"#name?", kKindError, ErrorValueReal(kSheetErrorName)},
    {L"#num!", kKindError, ErrorValueReal(kSheetErrorNum)},
    {L"#n/a", kKindError, ErrorValueReal(kSheetErrorNA)},
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Only characters below 128 are lowered; other letters in sheet names and defined names keep their
// case.
std::wstring LowerCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    if (c < 128) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// "%g" of a literal, lower case: the lexeme of a number token.
std::wstring ShortNumberText(double x) {
  char buffer[32];
  // Six significant digits are kept, so 1234567 reads "1.23457e+06"; the exact value is in the
  // token's literal, not in its lexeme.
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

// The correctly rounded value of a decimal digit text; false (value left) when it overflows, or
// rounds to zero although some digit is not zero.
bool ConvertDigits(const std::string& digits, double& value) {
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(digits.c_str(), &end);
  if (std::isinf(x)) return false;
  if (x == 0) {
    // Tells a true zero from an underflow: "1e-400" meets the digit 1 and is refused, while
    // "0.0e5" reaches the exponent without a nonzero digit and is accepted.
    for (char c : digits) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
  }
  value = x;
  return true;
}

}  // namespace

int32_t GetCharClass(wchar_t c) {
  // The unsigned cast sends a negative wchar_t above 127 as well, so it cannot index the table.
  // Everything beyond ASCII counts as a name character.
  const uint32_t u = static_cast<uint32_t>(c);
  return u < 128 ? kCharClasses[u] : 0;
}

// The whole text, apart from blanks at its ends, must be one number: " -1.5e3 " gives -1500, while
// "12a" fails. On failure out keeps its value.
bool ReadDecimalText(std::wstring_view text, double& out) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == L' ' || text[i] == L'\t')) ++i;
  while (n > i && (text[n - 1] == L' ' || text[n - 1] == L'\t')) --n;
  std::string digits;
  if (i < n && (text[i] == L'-' || text[i] == L'+')) digits += static_cast<char>(text[i++]);
  size_t mantissa = 0;
  while (i < n && IsDigit(text[i])) digits += static_cast<char>(text[i++]), ++mantissa;
  if (i < n && text[i] == L'.') {
    digits += '.';
    ++i;
    while (i < n && IsDigit(text[i])) digits += static_cast<char>(text[i++]), ++mantissa;
  }
  // Digits on either side of the point count, so "5." and ".5" pass but "." and "-" do not.
  if (mantissa == 0) return false;
  if (i < n && (text[i] == L'e' || text[i] == L'E')) {
    digits += 'e';
    ++i;
    if (i < n && (text[i] == L'-' || text[i] == L'+')) digits += static_cast<char>(text[i++]);
    size_t exponent = 0;
    while (i < n && IsDigit(text[i])) digits += static_cast<char>(text[i++]), ++exponent;
    if (exponent == 0) return false;
  }
  return i == n && ConvertDigits(digits, out);
}

FormulaLexer::FormulaLexer(InterpreterContext* context, FunctionCatalogue* catalogue)
    : context_(context), catalogue_(catalogue) {
  token_.literal.SetContext(context);
  text_.assign(1, L'\0');
}

void FormulaLexer::Record(int32_t code) { RecordError(context_, code, {}, context_ ? context_->currentCell : nullptr); }

// Leaves the cursor and the lexeme as they are, unlike BadToken, which also consumes a character.
void FormulaLexer::Invalid(int32_t code) {
  token_.kind = kTokenInvalid;
  Record(code);
}

// A text over the limit is refused before anything changes, so the previous text and cursor remain
// in place.
bool FormulaLexer::SetText(std::wstring_view text) {
  if (text.size() > static_cast<size_t>(kMaxFormulaLength)) {
    RecordError(context_, kInterpExpressionTooLong, L" max 8192 chars", context_ ? context_->currentCell : nullptr);
    return false;
  }
  text_.assign(text);
  // An embedded terminator ends the text, as it would in the buffer.
  text_.resize(std::wstring_view(text_.c_str()).size());
  text_.push_back(L'\0');
  cursor_ = 0;
  token_.kind = kTokenEnd;
  token_.lexeme.clear();
  return true;
}

// Gives the character that the same number of Advance calls would reach, without moving the
// cursor. It must skip line breaks just as Advance does, and it stops at the terminator.
wchar_t FormulaLexer::Peek(size_t ahead) const {
  size_t i = cursor_;
  while (ahead-- > 0 && text_[i] != 0) {
    ++i;
    while (text_[i] == L'\n' || text_[i] == L'\r') ++i;
  }
  return text_[i];
}

// Steps over any line breaks that follow, so "A1+", a line break and "B1" scan as if joined. At
// the terminator the cursor stays put, which makes further calls harmless.
wchar_t FormulaLexer::Advance() {
  if (text_[cursor_] != 0) ++cursor_;
  while (text_[cursor_] == L'\n' || text_[cursor_] == L'\r') ++cursor_;
  return text_[cursor_];
}

wchar_t FormulaLexer::SkipBlanks() {
  while (GetCharClass(Current()) == 5) Advance();
  return Current();
}

// A full lexeme drops the character and returns false. Callers remember this and scan on, so the
// cursor still ends behind the overlong token.
bool FormulaLexer::AppendLexeme(wchar_t c) {
  if (token_.lexeme.size() >= kMaxLexemeLength) return false;
  token_.lexeme.push_back(c);
  return true;
}

const FormulaToken& FormulaLexer::NextToken() {
  token_.lexeme.clear();
  if (GetCharClass(Current()) == 5) SkipBlanks();
  switch (GetCharClass(Current())) {
    case 0:
      // ".5" is a number, as the spreadsheet reads it.
      if (Current() == L'.' && IsDigit(Peek())) token_.literal.Destroy(), ScanNumber(false, token_.literal);
      else ScanIdentifier();
      break;
    case 1: token_.literal.Destroy(), ScanNumber(false, token_.literal); break;
    case 2: ScanOperator(); break;
    // The text of a string token is carried by the lexeme alone; the literal is not set.
    case 3: ScanString(nullptr); break;
    case 4: ScanArray(); break;
    case 9: EndToken(); break;
    default: BadToken(kInterpInvalidToken); break;
  }
  return token_;
}

// The cursor does not move, so every further call returns the end token again.
void FormulaLexer::EndToken() {
  token_.kind = kTokenEnd;
  token_.lexeme.clear();
}

// Consumes the offending character, so that the next call makes progress.
void FormulaLexer::BadToken(int32_t code) {
  token_.lexeme.assign(1, Current());
  token_.kind = kTokenInvalid;
  Advance();
  SkipBlanks();
  Record(code);
}

// Scans names, cell references, ranges, table references, function names and constants such as
// #N/A as one lexeme, and decides only at the end which it is. Blanks do not end the lexeme; those
// at its end are removed afterwards.
void FormulaLexer::ScanIdentifier() {
  if (Current() == L':') {
    BadToken(kInterpInvalidToken);
    return;
  }
  bool inQuotes = false, seenHash = false, tooLong = false;
  int32_t opens = 0, closes = 0;
  for (;;) {
    const wchar_t c = Current();
    if (opens > closes && !inQuotes) {
      // Inside the brackets of a table reference every character belongs to it ("[@Cost]",
      // "[Cost (USD)]", "[[#This Row],[Cost]]"); "'" escapes the next one ("'[", "']", "'#").
      tooLong |= !AppendLexeme(c);
      if (c == L'\'' && Peek() != 0 && Peek() != 127) {
        Advance();
        tooLong |= !AppendLexeme(Current());
      } else if (c == L'[') {
        ++opens;
      } else if (c == L']') {
        ++closes;
      }
      // Once the brackets balance, the lexeme goes on only with name characters, digits or blanks,
      // so "T[a]:T[b]" is one token while "T[a]+1" stops before the plus.
      Advance();
      const wchar_t next = Current();
      if (next == 0 || next == 127) break;
      const int32_t cls = GetCharClass(next);
      if (opens > closes || cls == 0 || cls == 1 || cls == 5) continue;
      break;
    }
    tooLong |= !AppendLexeme(c);
    if (c == L'\'') inQuotes = true;
    if (c == L'#') seenHash = true;
    // Brackets inside a quoted sheet or book name ("'[Q[1.xlsx]Data'!A1") are its characters, not
    // a table reference's.
    if (c == L'[' && !inQuotes) ++opens;
    if (c == L']' && !inQuotes) ++closes;
    Advance();
    // Outside quotes an open bracket leads into a table reference, whose "'" escapes what follows.
    const bool inBrackets = opens > closes;
    // A quote that is doubled stands for one and keeps the quoted name open; a single one closes
    // it. "'it''s'!A1" thus gives the lexeme "'it's'!a1".
    if (Current() == L'\'' && !inBrackets) {
      tooLong |= !AppendLexeme(L'\'');
      Advance();
      if (Current() == L'\'') Advance();
      else inQuotes = false;
    }
    const wchar_t next = Current();
    const int32_t cls = GetCharClass(next);
    // Within quotes operators belong to the name, as in "'P&L'!A1". The slash is accepted after a
    // hash for the sake of #N/A and #DIV/0!.
    const bool goesOn = cls == 0 || cls == 1 || cls == 5 || ((inQuotes || inBrackets) && cls != 8 && cls != 9) ||
                        (next == L'/' && seenHash);
    if (!goesOn) break;
  }
  if (tooLong) {
    Invalid(kInterpInvalidToken);
    return;
  }
  while (!token_.lexeme.empty() && GetCharClass(token_.lexeme.back()) == 5) token_.lexeme.pop_back();
  token_.lexeme = LowerCase(token_.lexeme);
  const std::wstring& lexeme = token_.lexeme;
  // Tested before the constants, so "TRUE()" is a function call and "TRUE" a Boolean. The cursor
  // stays on the parenthesis, which becomes the next token; as blanks were consumed, "SUM (" works
  // too.
  if (Current() == L'(') {
    token_.kind = kTokenFunction;
    if (catalogue_) catalogue_->LookupFunction(lexeme, token_.function);
    else {
      token_.function = CatalogueRecord();
      token_.function.name = lexeme;
    }
    return;
  }
  for (const ConstantLiteral& constant : kConstants) {
    if (lexeme == constant.text) {
      token_.kind = kTokenConstant;
      token_.literal.Destroy();
      token_.literal.SetScalar(constant.kind, constant.real);
      return;
    }
  }
  // A lost reference that still carries its sheet, such as "Sheet1!#REF!", becomes the same error
  // constant as a bare #REF!.
  const size_t bang = lexeme.find(L'!');
  if (bang != std::wstring::npos && std::wstring_view(lexeme).substr(bang + 1) == L"#ref!") {
    token_.kind = kTokenConstant;
    token_.literal.Destroy();
    token_.literal.SetError(kSheetErrorRef);
    return;
  }
  token_.kind = kTokenName;
}

void FormulaLexer::ScanNumber(bool inArray, TypedValue& literal) {
  const size_t start = cursor_;
  token_.kind = kTokenInvalid;
  bool negative = false;
  // Only in an array constant is the minus part of the number; elsewhere ScanOperator has already
  // returned it as a token of its own.
  if (inArray && Current() == L'-') {
    negative = true;
    Advance();
    SkipBlanks();
  }
  std::string digits;
  auto readDigits = [&](int32_t errorCode, size_t limit) {
    size_t count = 0;
    if (!IsDigit(Current())) {
      Record(errorCode);
      return;
    }
    while (IsDigit(Current())) {
      // The surplus digits are skipped, so that they are not taken for another number.
      if (count >= limit) {
        Record(kInterpTooManyDigits);
        while (IsDigit(Current())) Advance();
        return;
      }
      digits += static_cast<char>(Current());
      ++count;
      Advance();
    }
  };
  // The digits of the number itself are bounded by the lexeme; an exponent takes at most 21. The
  // integer part may be left out before a fraction (".5").
  if (Current() == L'.' && IsDigit(Peek())) digits += '0';
  else readDigits(kInterpInvalidNumber, kMaxLexemeLength);
  // A colon after whole digits means a row range: "1:3" is scanned again from its first digit and
  // comes out as one name token.
  if (!inArray && Current() == L':') {
    cursor_ = start;
    token_.lexeme.clear();
    ScanIdentifier();
    return;
  }
  bool real = false;
  if (Current() == L'.') {
    real = true;
    digits += '.';
    Advance();
    readDigits(kInterpInvalidFraction, kMaxLexemeLength);
  }
  if (Current() == L'E' || Current() == L'e') {
    real = true;
    digits += 'e';
    Advance();
    if (Current() == L'+' || Current() == L'-') {
      digits += static_cast<char>(Current());
      Advance();
    }
    readDigits(kInterpInvalidExponent, 21);
  }
  double value = 0;
  // When the conversion fails, value stays 0, so "1e999" records the error and yields 0. The
  // digits are empty when no digit followed a minus sign, an error already recorded by readDigits.
  if (!digits.empty() && IsDigit(digits.front()) && !ConvertDigits(digits, value)) Record(kInterpRealOutOfRange);
  // A literal is an integer only without point or exponent and within 32 bits: 3 is an integer,
  // 3.0 and 2147483648 are reals.
  if (!real && std::fabs(value) <= 2147483647.0) literal.SetScalar(kKindInteger, negative ? -value : value);
  else literal.SetReal(negative ? -value : value);
  token_.lexeme = ShortNumberText(literal.real());
  token_.kind = kTokenNumber;
  SkipBlanks();
}

// Expects the cursor on the opening quote. With an element given, the text is also stored there
// for ScanArray.
void FormulaLexer::ScanString(TypedValue* element) {
  Advance();
  bool tooLong = false;
  for (;;) {
    const wchar_t c = Current();
    if (c == 0) {
      Invalid(kInterpUnexpectedEnd);
      return;
    }
    Advance();
    if (c == L'"') {
      // A doubled quote is one quote character of the text, so "a""b" reads a"b; any other quote
      // ends the string.
      if (Current() != L'"') break;
      Advance();
    }
    tooLong |= !AppendLexeme(c);
  }
  SkipBlanks();
  if (tooLong) {
    Invalid(kInterpInvalidToken);
    return;
  }
  token_.kind = kTokenString;
  // An element of an array constant keeps its text: the spreadsheet reads {"1",1} as a text and a
  // number (SUM passes over the text, MATCH(1, ...) finds the number).
  if (element) element->SetString(token_.lexeme);
}

// Works in two passes, because the range must be sized before it is filled: the first counts rows
// and columns, the second goes back to the brace and scans the elements. For {1,2;3,4} the
// semicolon fixes columns at 2 and raises rows to 2; {1,2;3} is ragged, since its last row counts
// 1 against 2.
void FormulaLexer::ScanArray() {
  const size_t start = cursor_;
  Advance();
  auto beginsElement = [](wchar_t c) { return IsDigit(c) || c == L'-' || c == L'"'; };
  // An empty {} leaves rows at 0, which is refused after the count.
  int32_t rows = beginsElement(Current()) ? 1 : 0;
  int32_t columns = rows, current = rows, previous = -1;
  bool ragged = false;
  for (;;) {
    const wchar_t c = Current();
    if (c == 0) {
      Invalid(kInterpUnexpectedEnd);
      return;
    }
    if (c == L'"') {  // a separator inside a string is text
      Advance();
      while (Current() != 0 && !(Current() == L'"' && Peek() != L'"')) {
        if (Current() == L'"') Advance();
        Advance();
      }
      // Back at the top of the loop, the terminator is reported as an unexpected end.
      if (Current() == 0) continue;
      Advance();
      continue;
    }
    if (c == L'}') {
      if (previous >= 0 && current != previous) ragged = true;
      break;
    }
    if (c == L',') ++current;
    if (c == L';') {
      if (previous >= 0 && current != previous) ragged = true;
      if (previous < 0) columns = current;
      previous = current;
      ++rows;
      current = 1;
    }
    Advance();
  }
  // A single row has no semicolon to set the column count.
  if (previous < 0) columns = current;
  if (rows == 0 || ragged) {
    // Steps past the closing brace, so that scanning can resume behind the refused array.
    Advance();
    SkipBlanks();
    Invalid(kInterpInvalidArray);
    return;
  }
  TypedValue array(context_);
  if (!array.ResizeRange(rows, columns)) {
    token_.kind = kTokenInvalid;
    return;
  }
  cursor_ = start;
  std::wstring lexeme;
  int32_t i = 0, j = 0;
  for (;;) {
    // Steps over the opening brace the first time and over a separator on each later turn.
    Advance();
    SkipBlanks();
    if (i >= rows || j >= columns) {
      Invalid(kInterpInvalidArray);
      return;
    }
    TypedValue& element = array.Element(i, j);
    element.SetContext(context_);
    // ScanString appends to this lexeme and stores it as the element's text, so it must not still
    // hold the previous element.
    token_.lexeme.clear();
    if (IsDigit(Current()) || Current() == L'-') ScanNumber(true, element);
    else if (Current() == L'"') ScanString(&element);
    else {
      Invalid(kInterpInvalidArray);
      return;
    }
    if (token_.kind == kTokenInvalid) return;
    lexeme += token_.lexeme;
    const wchar_t c = Current();
    if (c == L',') ++j;
    else if (c == L';') ++i, j = 0;
    else if (c == L'}') break;
    else {
      Invalid(kInterpInvalidArray);
      return;
    }
  }
  Advance();
  // The elements' texts are joined without separators: {1,2;3,4} has the lexeme "1234". Each
  // element was held to the length limit alone, so the joined text is checked again.
  token_.lexeme = std::move(lexeme);
  if (token_.lexeme.size() > kMaxLexemeLength) {
    token_.lexeme.resize(kMaxLexemeLength);
    Invalid(kInterpInvalidToken);
    return;
  }
  token_.kind = kTokenArray;
  token_.literal.Destroy();
  token_.literal.Assign(array);
}

void FormulaLexer::ScanOperator() {
  const wchar_t c = Current();
  int32_t kind = 0;
  switch (c) {
    case L'%': kind = kTokenPercent; break;
    case L'&': kind = kTokenConcat; break;
    case L'(': kind = kTokenOpen; break;
    case L')': kind = kTokenClose; break;
    case L'*': kind = kTokenMultiply; break;
    case L'+': kind = kTokenPlus; break;
    case L',': kind = kTokenComma; break;
    case L'-': kind = kTokenMinus; break;
    case L'/': kind = kTokenDivide; break;
    case L'=': kind = kTokenEqual; break;
    case L'^': kind = kTokenPower; break;
    // The second character must follow without a blank: "< =" gives two tokens.
    case L'<': kind = Peek() == L'=' ? kTokenLessEqual : Peek() == L'>' ? kTokenNotEqual : kTokenLess; break;
    case L'>': kind = Peek() == L'=' ? kTokenGreaterEqual : kTokenGreater; break;
    // Reached only if a character is put in class 2 without a case here.
    default: BadToken(kInterpInvalidToken); return;
  }
  token_.lexeme.assign(1, c);
  if (kind == kTokenLessEqual || kind == kTokenNotEqual || kind == kTokenGreaterEqual) {
    Advance();
    token_.lexeme.push_back(Current());
  }
  token_.kind = kind;
  Advance();
  SkipBlanks();
}

}  // namespace interp
