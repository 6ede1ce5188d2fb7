// The model-formula parser (see formula_parser.h).
#include "model/formula_parser.h"

#include <cwctype>
#include <afx.h>

#include "hostbridge/excel_application.h"
#include "model/model_addin.h"

namespace {

// Splits a model formula's text into a prefix, a function name and argument texts, then reads
// those arguments as the entry the function describes. Parse fills the public fields prefix, name
// and arguments, and the getters for each kind work only from those fields, so a successful Parse
// has to come first. Such a getter clears its text outputs (valueOf excepted) and returns false
// when GetFunctionKind is not the kind it serves. References go through m_format, where an
// exception means that the text names no range, and engine names go through m_findEngine. The two
// free functions at the end settle which sheet's model a formula counts towards.
struct KindInfo {
  const wchar_t* name;
  int fewest;
  int most;
  int modelNameArgument;  // 1-based
};

// The row position is the CFormulaParser::Kind value, because GetFunctionKind returns the index it
// found, so the rows must stay in the order of that enum. In each row the model name is the last
// argument allowed.
constexpr KindInfo kKinds[] = {{L"ZymObj", 1, 5, 5},    {L"ZymCon", 2, 5, 5},    {L"ZymVar", 1, 3, 3},
                               {L"ZymEngine", 1, 2, 2}, {L"ZymOption", 2, 3, 3}, {L"ZymModel", 2, 3, 3}};

// Drops tabs and line breaks as well as blanks. For text made only of these, begin meets end and
// the result is empty.
CString Trimmed(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return CString(text.substr(begin, end - begin).c_str());
}

bool IsQuoted(const CString& argument) { return !argument.IsEmpty() && argument[0] == L'"'; }

// A comment or model-name argument: quoted or empty, else refused.
bool TakeTextArgument(const CString& argument, CString& out) {
  // A bare word such as Model1 is refused and leaves out as the caller set it; the getters have
  // emptied it beforehand.
  if (!argument.IsEmpty() && !IsQuoted(argument)) return false;
  out = CFormulaParser::Unquoted(argument);
  return true;
}

// A whole decimal number in the formula's own notation ("." decimal point): sign, digits, point,
// exponent, as the writer puts any number.
bool IsNumberText(const CString& text) {
  const std::wstring_view s = text.View();
  size_t i = 0;
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::iswdigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == L'.') {
    ++i;
    while (i < s.size() && std::iswdigit(s[i])) ++i, ++digits;
  }
  // The digits on both sides of the point are counted together, so "5." and ".5" pass while "."
  // and "-" do not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
    ++i;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) ++i;
    size_t exponent = 0;
    while (i < s.size() && std::iswdigit(s[i])) ++i, ++exponent;
    // An exponent mark needs at least one digit after it: "1e5" passes, "1e" and "1e+" do not.
    if (exponent == 0) return false;
  }
  return i == s.size();
}

// The C library's reading of a leading number ("." decimal point); 0 when none begins the text.
double LeadingNumber(const CString& text) {
  const wchar_t* begin = text.GetString();
  wchar_t* end = nullptr;
  const double value = std::wcstod(begin, &end);
  return end == begin ? 0 : value;
}

CString DefaultDisplay(const CString& reference) {
  // The range is fetched only so that a text naming no range throws; the getters catch that and
  // treat the text as no reference.
  Excel::CExcelRange range = Excel::g_excelApp.GetRange(reference);  // throws when no range
  return Excel::g_excelApp.FormatReference(reference, Excel::g_excelApp.GetActiveSheet());
}

}  // namespace

// Both defaults reach for the spreadsheet or the add-in only when they are called, so a parser can
// be built and given other hooks without touching either.
CFormulaParser::CFormulaParser()
    : m_format(&DefaultDisplay), m_findEngine([](const std::wstring& n) { return GetModelAddin().FindEngine(n); }) {}

bool CFormulaParser::Parse(const wchar_t* formula, bool checkCounts) {
  // Cleared before the null test, so a failed call never leaves the parts of an earlier formula
  // behind. A failure further on can still leave the parts read up to that point.
  prefix.Empty();
  name.Empty();
  arguments.clear();
  if (!formula) return false;
  const std::wstring text(formula);
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n && text[pos] == L' ') ++pos;
  if (pos < n && text[pos] == L'=') ++pos;

  // The function name, up to "(": single-quoted parts are copied as they stand.
  std::wstring read;
  // A position in read, not in text, and the last "!" outside single quotes wins. For 'My
  // Sheet'!ZymObj( it is 10, which gives the prefix 'My Sheet', quotes kept, and the name ZymObj.
  std::optional<size_t> bang;
  while (pos < n && text[pos] != L'(') {
    const wchar_t c = text[pos];
    if (c == L'\'') {
      if (pos + 1 < n && text[pos + 1] == L'\'') {
        read += L'\'';
        pos += 2;
        continue;
      }
      // Inside single quotes "!" and "(" have no meaning, so they are copied without being looked
      // at. A name such as 'It''s' passes as two neighbouring quoted parts, 'It' and 's', which
      // together give the same text back.
      read += c;
      ++pos;
      while (pos < n && text[pos] != L'\'') read += text[pos++];
      if (pos < n) read += text[pos++];
      continue;
    }
    if (c == L'!') bang = read.size();
    read += c;
    ++pos;
  }
  if (bang) {
    prefix = Trimmed(read.substr(0, *bang));
    name = Trimmed(read.substr(*bang + 1));
  } else {
    name = Trimmed(read);
  }
  if (pos >= n) return false;
  ++pos;  // "("

  // ReadArgument stops on the comma or the closing parenthesis, and the comma is consumed here. An
  // empty argument between commas therefore keeps its place: (A1,,"x") gives three arguments, the
  // second empty, while () gives none.
  while (true) {
    if (pos >= n) return false;
    if (text[pos] == L')') break;
    const size_t start = pos;
    if (!ReadArgument(text, pos)) return false;
    if (pos < n && text[pos] == L',') ++pos;
    if (pos == start) return false;
  }
  ++pos;  // ")"
  while (pos < n && text[pos] == L' ') ++pos;
  if (pos < n) return true;  // the function inside a longer formula
  if (!checkCounts) return true;
  const int kind = GetFunctionKind();
  const int count = GetArgCount();
  // A name outside the table passes only with empty parentheses. This test also keeps kNone, which
  // is -1, from being used as an index below.
  if (kind == kNone) return count == 0;
  return count >= kKinds[kind].fewest && count <= kKinds[kind].most;
}

// Reads one argument from pos, appends it to arguments and leaves pos on the character that ended
// it.
bool CFormulaParser::ReadArgument(const std::wstring& text, size_t& pos) {
  const size_t n = text.size();
  while (pos < n && text[pos] == L' ') ++pos;
  std::wstring arg;
  if (pos < n && text[pos] == L'"') {
    arg += text[pos++];
    while (pos < n) {
      const wchar_t c = text[pos];
      if (c == L'"') {
        if (pos + 1 < n && text[pos + 1] == L'"') {
          // A doubled quote becomes a single one, while the enclosing pair stays so that IsQuoted
          // can still tell a text from a reference. "say ""hi""" is stored as "say "hi"", and
          // Unquoted later takes off just the outer pair.
          arg += L'"';
          pos += 2;
          continue;
        }
        arg += c;
        ++pos;
        break;
      }
      arg += c;
      ++pos;
    }
  } else {
    // Set while inside a single-quoted sheet name, so that the comma in 'A, B'!C1 does not end the
    // argument.
    bool quoted = false;
    while (pos < n) {
      const wchar_t c = text[pos];
      if (quoted) {
        arg += c;
        ++pos;
        if (c == L'\'') quoted = false;
        continue;
      }
      if (c == L',' || c == L')') break;
      if (c == L'\'') {
        arg += c;
        ++pos;
        quoted = true;
        continue;
      }
      if (c == L'(') {
        // A group: copied up to its matching ")", its own outer pair dropped.
        ++pos;
        // Lets a union of areas pass as one argument: (A1,B2) is stored as A1,B2, and only the
        // outermost pair is dropped, so ((A1,B2),C3) becomes (A1,B2),C3.
        int depth = 1;
        while (pos < n) {
          const wchar_t g = text[pos++];
          if (g == L'(') ++depth;
          if (g == L')' && --depth == 0) break;
          arg += g;
        }
        continue;
      }
      arg += c;
      ++pos;
    }
  }
  while (pos < n && text[pos] == L' ') ++pos;
  arguments.push_back(Trimmed(arg));
  // False when the text ends here or when something other than a blank follows a closing double
  // quote. The argument has been stored by then all the same.
  return pos < n && (text[pos] == L',' || text[pos] == L')');
}

// The comparison is exact, letter case included, so "zymobj" gives kNone.
int CFormulaParser::GetFunctionKind() const {
  for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k)
    if (name == kKinds[k].name) return k;
  return kNone;
}

CString CFormulaParser::GetArg(int index) const {
  if (index < 0) AfxThrowInvalidArgException();
  return index < GetArgCount() ? arguments[static_cast<size_t>(index)] : CString();
}

CString CFormulaParser::Unquoted(const CString& argument) {
  if (!IsQuoted(argument)) return argument;
  CString inner = argument.Mid(1);
  // The closing quote is optional: a text without one loses just its opening quote, and a lone
  // quote gives an empty text.
  if (!inner.IsEmpty() && inner[inner.GetLength() - 1] == L'"') inner = inner.Left(inner.GetLength() - 1);
  return inner;
}

int CFormulaParser::RelationCode(const CString& word) {
  static const wchar_t* const kWords[] = {L"<=", L"=", L">=", L"int", L"bin", L"dif", L"soc", L"src"};
  for (int code = 1; code <= 8; ++code)
    if (word == kWords[code - 1]) return code;
  return 0;
}

bool CFormulaParser::GetObjective(CString& target, int& sense, CString& valueOf, CString& comment, CString& modelName) {
  target.Empty();
  comment.Empty();
  modelName.Empty();
  sense = 1;
  if (GetFunctionKind() != kObjective || arguments.empty()) return false;
  const int count = GetArgCount();
  try {
    target = Display(Unquoted(arguments[0]));
  } catch (...) {
    return false;
  }
  if (count == 1) return true;
  const CString& senseArg = arguments[1];
  // An empty argument gets past this test but matches none of the three words below, so it ends in
  // false too.
  if (!senseArg.IsEmpty() && !IsQuoted(senseArg)) return false;
  const CString word = Unquoted(senseArg);
  if (word.CompareNoCase(L"Max") == 0) sense = 1;
  else if (word.CompareNoCase(L"Min") == 0) sense = 2;
  else if (word.CompareNoCase(L"ValueOf") == 0) sense = 3;
  else return false;
  if (sense == 3) {
    // ValueOf needs its third argument to be present, though it may be empty. For Max and Min that
    // argument is not examined.
    if (count == 2) return false;
    const CString value = Unquoted(arguments[2]);
    if (!value.IsEmpty() && !IsNumberText(value)) return false;
    valueOf = value;
  }
  if (count <= 3) return true;
  if (!TakeTextArgument(arguments[3], comment)) return false;
  if (count == 4) return true;
  if (!TakeTextArgument(arguments[4], modelName)) return false;
  // Parse can succeed without checking counts, so a sixth argument is refused here.
  return count == 5;
}

bool CFormulaParser::GetConstraint(CString& leftSide, int& relation, CString& rightSide, CString& comment,
                                   CString& modelName) {
  leftSide.Empty();
  rightSide.Empty();
  comment.Empty();
  modelName.Empty();
  relation = 0;
  if (GetFunctionKind() != kConstraint || arguments.empty()) return false;
  const int count = GetArgCount();
  // Set before the relation is checked, so the left side can be filled even when the result is
  // false.
  leftSide = Unquoted(arguments[0]);
  if (count == 1) return false;
  // An unknown relation word is refused rather than read as a cone.
  const int code = RelationCode(Unquoted(arguments[1]));
  if (code == 0) return false;
  relation = code;
  // Codes 4 to 8 (int, bin, dif, soc, src) describe the left cells alone: these must name a range,
  // and a third argument is not read.
  if (code >= 4) {
    try {
      leftSide = Display(leftSide);
    } catch (...) {
      return false;
    }
    if (count == 2) return true;
  } else {
    if (count == 2) return false;
    rightSide = Unquoted(arguments[2]);
    // A right side that names no range, such as 100, stays as written.
    try {
      rightSide = Display(rightSide);
    } catch (...) {
    }
    try {
      leftSide = Display(leftSide);
    } catch (...) {
      // The left side names no cells: the sides were written the other way round.
      try {
        rightSide = Display(rightSide);
      } catch (...) {
        return false;
      }
      // Turning the sides round turns the inequality too: 5 <= A1 becomes A1 >= 5, code 1 to code
      // 3, while "=" stays 2. Two sides that both name no range were refused above.
      std::swap(leftSide, rightSide);
      if (relation == 1) relation = 3;
      else if (relation == 3) relation = 1;
    }
  }
  if (count == 3) return true;
  if (!TakeTextArgument(arguments[3], comment)) return false;
  if (count == 4) return true;
  return TakeTextArgument(arguments[4], modelName);
}

bool CFormulaParser::GetVariable(CString& range, CString& comment, CString& modelName) {
  range.Empty();
  comment.Empty();
  modelName.Empty();
  if (GetFunctionKind() != kVariable || arguments.empty()) return false;
  try {
    range = Display(Unquoted(arguments[0]));
  } catch (...) {
    return false;
  }
  if (GetArgCount() == 1) return true;
  if (!TakeTextArgument(arguments[1], comment)) return false;
  if (GetArgCount() == 2) return true;
  return TakeTextArgument(arguments[2], modelName);
}

bool CFormulaParser::GetEngine(CString& engineName, CString& modelName) {
  engineName.Empty();
  modelName.Empty();
  if (GetFunctionKind() != kEngine || arguments.empty()) return false;
  engineName = Unquoted(arguments[0]);
  // On refusal engineName still holds the name that was not found.
  if (m_findEngine(std::wstring(engineName.View())) < 0) return false;
  if (GetArgCount() == 1) return true;
  return TakeTextArgument(arguments[1], modelName);
}

// Shared by GetOption and GetModelOption, which differ only in the kind they accept. A value that
// does not begin with a number reads as 0 and still counts as success.
bool CFormulaParser::GetNameAndValue(int kind, CString& optionName, double& value, CString& modelName) {
  optionName.Empty();
  modelName.Empty();
  value = 0;
  if (GetFunctionKind() != kind || arguments.empty()) return false;
  optionName = Unquoted(arguments[0]);
  if (GetArgCount() == 1) return false;
  value = LeadingNumber(Unquoted(arguments[1]));
  if (GetArgCount() == 2) return true;
  return TakeTextArgument(arguments[2], modelName);
}

bool CFormulaParser::GetOption(CString& optionName, double& value, CString& modelName) {
  return GetNameAndValue(kOption, optionName, value, modelName);
}

bool CFormulaParser::GetModelOption(CString& settingName, double& value, CString& modelName) {
  return GetNameAndValue(kModelOption, settingName, value, modelName);
}

CString CFormulaParser::GetNameArg() const {
  const int kind = GetFunctionKind();
  if (kind == kNone) return CString();
  // GetArg gives an empty text past the end, so a formula without its optional model name comes
  // out as empty here.
  const CString argument = GetArg(kKinds[kind].modelNameArgument - 1);
  return IsQuoted(argument) ? Unquoted(argument) : CString();
}

bool FormulaBelongsToSheet(const CString& sheetName, const CString& formulaSheet, const CString& modelName) {
  CString model(modelName);
  // A name made only of quotes and blanks becomes empty and counts as no name, so the formula's
  // own sheet decides.
  model.Trim(L"\" ");
  if (!model.IsEmpty()) return model.CompareNoCase(sheetName) == 0;
  return formulaSheet.CompareNoCase(sheetName) == 0;
}

void RecordModelName(std::map<std::wstring, CString>& table, const CString& modelName, const CString& formulaSheet) {
  // Quotes and blanks around a name do not make another model, as in FormulaBelongsToSheet.
  CString model(modelName);
  model.Trim(L"\" ");
  const CString key = model.IsEmpty() ? formulaSheet : model;
  CString upper(key);
  upper.MakeUpper();
  table[std::wstring(upper.View())] = key;
}
