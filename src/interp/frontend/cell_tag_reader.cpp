/*
 * Reads a model that is stored in numbered workbook names and adds it to the problem being built.
 * For each sheet, a header name per kind gives how many items there are and the highest number,
 * and the items are then tried downwards from that number. Each item's text is split at plus signs
 * into tokens, which become an output function, a compiled distribution call, a correlation record
 * or decision variables. The item readers resolve names and references against sheet_, which Read
 * must set first. An item is read, skipped or failed, and one failure ends the whole reading.
 */
#include "interp/frontend/cell_tag_reader.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <limits>
#include <memory>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/model_tables.h"
#include "interp/uncertainty/uncertainty_model.h"

namespace interp {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A format with one %d simply ignores k, so the same helper makes both item names and linked names
// such as ZA105R2.
std::wstring Numbered(const wchar_t* format, int32_t n, int32_t k = 0) {
  wchar_t buffer[40];
  std::swprintf(buffer, 40, format, n, k);
  return buffer;
}

std::wstring Trimmed(std::wstring_view t) {
  size_t a = 0, b = t.size();
  while (a < b && (t[a] == L' ' || t[a] == L'\t')) ++a;
  while (b > a && (t[b - 1] == L' ' || t[b - 1] == L'\t')) --b;
  return std::wstring(t.substr(a, b - a));
}

// "<k": true with k.
bool LinkToken(std::wstring_view token, int32_t& k) {
  const std::wstring t = Trimmed(token);
  // At most nine digits may follow the "<", so k stays below 1,000,000,000 and cannot overflow.
  // "<12" gives 12.
  if (t.size() < 2 || t[0] != L'<' || t.size() > 10) return false;
  k = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') return false;
    k = k * 10 + (t[i] - L'0');
  }
  return true;
}

// The reference a linked name holds: its value text without the lead, up to "+" or the end, the
// double quotes of a string constant left out, lower-cased.
std::wstring LinkedText(std::wstring_view text) {
  std::wstring out;
  for (wchar_t c : SkipNameTextLead(text, false)) {
    if (c == L'+') break;
    if (c != L'"') out.push_back(c);
  }
  return LowerText(Trimmed(out));
}

}  // namespace

CellTagDistribution CellTagDistributionOf(std::wstring_view token) {
  struct Row {
    wchar_t letter;
    CellTagDistribution d;
  };
  static const Row kRows[] = {
      {L'a', {36, 1220, L"cb_normal"}},      {L'b', {48, 1224, L"cb_triangular"}},   {L'c', {42, 1222, L"cb_poisson"}},
      {L'd', {6, 1203, L"cb_binomial"}},     {L'e', {30, 1215, L"cb_lognormal"}},    {L'f', {50, 1225, L"cb_uniform"}},
      {L'g', {17, 1207, L"cb_exponential"}}, {L'h', {20, 1211, L"cb_geometric"}},    {L'i', {52, 1226, L"cb_weibull"}},
      {L'j', {2, 1201, L"cb_beta"}},         {L'k', {22, 1212, L"cb_hypergeometric"}}, {L'l', {11, 1204, L"cb_custom"}},
      {L'm', {18, 1210, L"cb_gamma"}},       {L'n', {28, 1214, L"cb_logistic"}},     {L'o', {37, 1221, L"cb_pareto"}},
      {L'p', {32, 1217, L"cb_maxextreme"}},  {L'q', {35, 1219, L"cb_negbinomial"}},
  };
  const std::wstring t = LowerText(token);
  if (t.empty()) return {};
  // Must come before the table search, which looks at the first letter alone and would take "pa"
  // for the "p" row.
  if (t[0] == L'p' && t.size() > 1 && t[1] == L'a') return {33, 1218, L"cb_minextreme"};
  for (const Row& r : kRows)
    if (r.letter == t[0]) return r.d;
  // An unknown letter gives the empty record, whose kind of 0 ReadAssumption reports as a failure.
  return {};
}

// False means that the name has no text, which callers treat as an absent item. After the lead,
// A1+"x+y"+3 gives A1, x+y and 3: quotes are dropped and protect the plus inside them.
bool CellTagReader::Tokens(const std::wstring& name, std::vector<std::wstring>& out) {
  out.clear();
  std::wstring text;
  if (!source_.NameText(sheet_, name, text)) return false;
  std::wstring_view rest = SkipNameTextLead(text, false);
  bool quoted = false;
  std::wstring token;
  for (wchar_t c : rest) {
    if (c == L'"') quoted = !quoted;
    else if (c == L'+' && !quoted) {
      out.push_back(token);
      token.clear();
    } else token.push_back(c);
  }
  // An empty token at the end is dropped, while one between two plus signs is kept so that later
  // positions do not move.
  if (!token.empty()) out.push_back(token);
  return true;
}

// Clears the result first, so nothing from an earlier reference survives a failed parse. The text
// is resolved relative to the sheet being read.
bool CellTagReader::Reference(std::wstring_view text, CellRange& out) const {
  out = CellRange{};
  return source_.ParseReference(LowerText(Trimmed(text)), sheet_, out) && IsValidRange(out);
}

CellTagReader::Outcome CellTagReader::Fail(const std::wstring& detail) {
  ReaderFailure(target_.context, detail);
  return Outcome::kFailed;
}

// Runs one kind of item on the current sheet. The total grows only after the promised number of
// items has been read; false means a failure has been reported.
bool CellTagReader::ReadNumbered(wchar_t letter, Outcome (CellTagReader::*item)(int32_t), int32_t& total) {
  const std::wstring header = std::wstring(L"ZA0") + static_cast<wchar_t>(std::towupper(letter));
  std::vector<std::wstring> tokens;
  if (!Tokens(header, tokens)) return true;  // no header: nothing of this kind on the sheet
  // A missing token becomes NAN and so fails the finite test below, as a malformed header does.
  const double count = tokens.size() >= 1 ? ParseRealStrict(tokens[0]) : NAN;
  const double highest = tokens.size() >= 2 ? ParseRealStrict(tokens[1]) : NAN;
  if (!std::isfinite(count) || !std::isfinite(highest) || count < 0 || highest > 1e7)
    return ReaderFailure(target_.context, header + L": malformed header");
  const wchar_t format[] = {L'Z', static_cast<wchar_t>(std::towupper(letter)), L'%', L'd', 0};
  int32_t read = 0;
  // Skipped numbers do not count towards the total. With a count of 2 and a highest number of 103,
  // where 102 is absent, 103 and 101 are read and 100 is never tried.
  for (int32_t n = static_cast<int32_t>(highest); read < static_cast<int32_t>(count); --n) {
    // Item numbers end at 100. Getting below it with items still owed means that the header
    // promises more than the sheet holds.
    if (n < 100) return ReaderFailure(target_.context, Numbered(format, n + 1) + L": fewer items than " + header + L" counts");
    const Outcome o = (this->*item)(n);
    if (o == Outcome::kFailed) return false;
    if (o == Outcome::kRead) ++read;
  }
  total += read;
  return true;
}

CellTagReader::Outcome CellTagReader::ReadForecast(int32_t n) {
  std::vector<std::wstring> tokens;
  const std::wstring name = Numbered(L"ZF%d", n);
  if (!Tokens(name, tokens)) return Outcome::kSkipped;
  CellRange r;
  if (tokens.empty() || !Reference(tokens[0], r)) return Fail(name + L": no forecast cell");
  // Only the top-left cell becomes an output when the reference covers several.
  AddCellFunction(*target_.functions, CellRef{r.book, r.sheet, r.firstRow, r.firstColumn}, kFunctionOutput);
  return Outcome::kRead;
}

// Compiles a distribution call into the assumption's cell. Tokens are the cell, the distribution,
// an unused one and then the parameters. Too few tokens or an unreadable cell skip the item, but
// errors after that point fail the reading.
CellTagReader::Outcome CellTagReader::ReadAssumption(int32_t n) {
  std::vector<std::wstring> tokens;
  const std::wstring name = Numbered(L"ZA%d", n);
  if (!Tokens(name, tokens)) return Outcome::kSkipped;
  CellRange cell;
  if (tokens.size() < 3 || !Reference(tokens[0], cell)) return Outcome::kSkipped;
  const CellTagDistribution d = CellTagDistributionOf(Trimmed(tokens[1]));
  if (d.kind == 0) return Fail(name + L": unknown distribution");
  // Token 3 is not used; parameters from the fourth on.
  std::vector<Parameter> parameters;
  for (size_t i = 3; i < tokens.size(); ++i) {
    const std::wstring t = Trimmed(tokens[i]);
    int32_t k = 0;
    if (LinkToken(t, k)) {
      std::wstring text;
      if (!source_.NameText(sheet_, Numbered(L"ZA%dR%d", n, k), text)) return Fail(Numbered(L"ZA%dR%d", n, k) + L": missing");
      parameters.push_back({0, LinkedText(text)});
      // A link takes up three tokens: itself and two that are passed over. A link at index 3
      // therefore needs indices 4 and 5, and the next parameter is read from index 6.
      if (i + 2 >= tokens.size()) return Fail(name + L": list cut short after a linked parameter");
      i += 2;
    } else if (t == L"?") {
      // Adds no argument, so the parameters after it move up one place.
      continue;
    } else if (t == L"-") {
      parameters.push_back({-kInfinity, {}});
    } else if (t == L"+") {
      // This token can only come from a quoted plus, because a bare one separates tokens.
      parameters.push_back({kInfinity, {}});
    } else {
      // A parameter that is not a number would shift the ones after it: an error, not a gap.
      const double v = ParseRealStrict(t);
      if (!std::isfinite(v)) return Fail(name + L": parameter \"" + t + L"\" is not a number");
      parameters.push_back({v, {}});
    }
  }
  WorkbookReader* reader = target_.parser->workbookReader();
  CellNode* node = reader ? reader->ReadCellNode(0, sheet_, LowerText(Trimmed(tokens[0]))) : nullptr;
  if (!node) return Fail(name + L": no assumption cell");
  std::vector<CellFormulaParser::GeneratedArgument> arguments;
  for (const Parameter& p : parameters) {
    if (p.reference.empty()) {
      arguments.push_back({nullptr, p.value});
      continue;
    }
    CellNode* ref = reader->ReadCellNode(0, sheet_, p.reference);
    if (!ref) return Fail(name + L": parameter cell " + p.reference + L" cannot be read");
    // A parameter that points back at the assumption cell is passed as the number the cell holds
    // now. Passed as a node, it would make the cell its own precedent.
    if (ref == node) arguments.push_back({nullptr, node->value.real()});
    else arguments.push_back({ref, 0});
  }
  // Replaces whatever formula text the cell had, so the number used above has to be taken before
  // this call.
  if (!target_.parser->CompileGeneratedCall(node, d.id, d.name, arguments)) return Fail(name + L": code not built");
  return Outcome::kRead;
}

CellTagReader::Outcome CellTagReader::ReadCorrelation(int32_t n) {
  std::vector<std::wstring> tokens;
  const std::wstring name = Numbered(L"ZC%d", n);
  if (!Tokens(name, tokens)) return Outcome::kSkipped;
  CellRange first, second;
  // The third token is not read, yet it must be present because the coefficient is the fourth.
  if (tokens.size() < 4 || !Reference(tokens[0], first)) return Outcome::kSkipped;
  int32_t k = 0;
  if (LinkToken(tokens[1], k)) {
    std::wstring text;
    if (!source_.NameText(sheet_, Numbered(L"ZC%dR%d", n, k), text)) return Fail(Numbered(L"ZC%dR%d", n, k) + L": missing");
    if (!Reference(LinkedText(text), second)) return Fail(name + L": second cell is not a reference");
  } else if (!Reference(tokens[1], second)) {
    return Fail(name + L": second cell is not a reference");
  }
  const double c = ParseRealStrict(tokens[3]);
  if (!std::isfinite(c) || c < -1 || c > 1) return Fail(name + L": coefficient is not a number in [-1, 1]");
  // Without an uncertainty model the item is still checked and counted, but nothing is stored.
  if (target_.uncertainty) {
    auto record = std::make_unique<CorrelationMatrix>(2);
    if (record->size != 2) return Fail(name + L": no memory");
    // The matrix and the names are indexed from 1: ones on the diagonal and the coefficient in
    // both mirrored places keep it symmetric.
    record->matrix[1][1] = record->matrix[2][2] = 1;
    record->matrix[1][2] = record->matrix[2][1] = c;
    record->instance = n;
    WorkbookReader* reader = target_.parser->workbookReader();
    record->names[1] = reader->FormatRangeText(first);
    record->names[2] = reader->FormatRangeText(second);
    // The sheet number is put before each cell, so that equal addresses on different sheets give
    // different names, in the form s1!first,s2!second.
    record->name = L"s" + std::to_wstring(first.sheet) + L"!" + *record->names[1] + L"," + L"s" +
                   std::to_wstring(second.sheet) + L"!" + *record->names[2];
    target_.uncertainty->AddNamedEntry(std::move(record));
  }
  return Outcome::kRead;
}

CellTagReader::Outcome CellTagReader::ReadDecision(int32_t n) {
  std::vector<std::wstring> tokens;
  const std::wstring name = Numbered(L"ZD%d", n);
  if (!Tokens(name, tokens)) return Outcome::kSkipped;
  CellRange r;
  if (tokens.empty() || !Reference(tokens[0], r)) return Fail(name + L": no decision cell");
  VariableTable& table = *target_.variables;
  for (int32_t row = r.firstRow; row <= r.lastRow; ++row)
    for (int32_t col = r.firstColumn; col <= r.lastColumn; ++col) {
      const CellRef cell{r.book, r.sheet, row, static_cast<int16_t>(col)};
      // A cell that is already a variable keeps its entry and type, so overlapping ranges add it
      // once. A new one starts from the number in its cell.
      if (!table.Find(cell)) table.Add(cell, source_.CellNumber(cell)).type = kVariableContinuous;
    }
  return Outcome::kRead;
}

// Sheets count from 1 and the totals add up across them. After a failure, the totals and the
// entries already added remain, so the caller must not take them for a complete model.
bool CellTagReader::Read(int32_t& forecasts, int32_t& assumptions, int32_t& correlations, int32_t& decisions) {
  forecasts = assumptions = correlations = decisions = 0;
  for (sheet_ = 1; sheet_ <= source_.SheetCount(); ++sheet_) {
    if (!ReadNumbered(L'f', &CellTagReader::ReadForecast, forecasts) ||
        !ReadNumbered(L'a', &CellTagReader::ReadAssumption, assumptions) ||
        !ReadNumbered(L'c', &CellTagReader::ReadCorrelation, correlations) ||
        !ReadNumbered(L'd', &CellTagReader::ReadDecision, decisions))
      return false;
  }
  return true;
}

}  // namespace interp
