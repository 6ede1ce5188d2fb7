/*
 * Collects a simulation model from the workbook's formulas in successive passes over one list of
 * found cells. Scan first reads the certified distributions and the options, because the pass over
 * uncertain cells needs both: the options decide whether certified calls are rewritten, and the
 * rewriting looks names up in certified. Ranges named by output and statistic calls are then
 * gathered and entered cell by cell in the function table. Matching is mostly done on lower-cased
 * text, while certified names are compared as written. A failure ends the scan at once and leaves
 * what earlier passes entered.
 */
#include "interp/frontend/simulation_scan.h"

#include <cmath>
#include <cwctype>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/model_tables.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

constexpr size_t kMaxArgument = 255;

size_t SkipBlanks(std::wstring_view t, size_t i) {
  while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
  return i;
}

// The first place name occurs in text not followed by a letter or digit.
size_t FindName(std::wstring_view text, std::wstring_view name) {
  // The test of the following character keeps a name apart from longer ones that begin with it:
  // zymbeta is not found in "zymbetagen(1,2)", and the search goes on one place further. The
  // character before the name is not tested.
  for (size_t at = text.find(name); at != std::wstring_view::npos; at = text.find(name, at + 1)) {
    const size_t after = at + name.size();
    if (after >= text.size() || !std::iswalnum(text[after])) return at;
  }
  return std::wstring_view::npos;
}

// Up to a double quote, ",", ")" or the end, at most 255 characters; i moves past it.
std::wstring QuotedName(std::wstring_view t, size_t& i) {
  // i is left on the stopping character, not after it, so that the caller can test for a closing
  // quote.
  std::wstring out;
  while (i < t.size() && t[i] != L'"' && t[i] != L',' && t[i] != L')' && out.size() < kMaxArgument) out.push_back(t[i++]);
  return out;
}

}  // namespace

// The list includes zymcertified, so a cell that uses a certified distribution counts as an
// uncertain cell. ParseCertifyCell tries the names in this order, and the first one found with an
// opening parenthesis wins, wherever it stands in the formula.
const std::vector<std::wstring>& SimulationDistributionNames() {
  static const std::vector<std::wstring> kNames = {
      L"zymbeta",        L"zymbetagen",   L"zymbetasubj",   L"zymbinomial",   L"zymchisquare",  L"zymcumul",
      L"zymdiscrete",    L"zymdisuniform", L"zymerf",       L"zymerlang",     L"zymexponential", L"zymgamma",
      L"zymgeneral",     L"zymgeometric", L"zymhistogram",  L"zymhypergeo",   L"zymintuniform", L"zyminvnormal",
      L"zymlogistic",    L"zymloglogistic", L"zymlognormal", L"zymnegbinomial", L"zymnormal",    L"zympareto",
      L"zympareto2",     L"zympearson5",  L"zympearson6",   L"zympert",       L"zympoisson",    L"zymrayleigh",
      L"zymstudent",     L"zymtriangular", L"zymtrianggen", L"zymuniform",    L"zymweibull",    L"zymbernoulli",
      L"zymcauchy",      L"zymlaplace",   L"zymlogarithmic", L"zymmaxextreme", L"zymminextreme", L"zymsip",
      L"zymslurp",       L"zymcertified"};
  return kNames;
}

const std::vector<std::wstring>& SimulationStatisticNames() {
  static const std::vector<std::wstring> kNames = {
      L"zymdata",     L"zymkurtosis", L"zymmax",         L"zymmean",       L"zymmin",     L"zymmode",
      L"zympercentile", L"zymrange",  L"zymskewness",    L"zymstddev",     L"zymtarget",  L"zymvariance",
      L"zymabsdev",   L"zymcorrelation", L"zymfrequency", L"zymsemidev",   L"zymsemivar", L"zymbvar",
      L"zymcvar",     L"zymmeanci",   L"zymstddevci",    L"zymcitrials"};
  return kNames;
}

bool SimModelScanner::ParseCertifyCell(const FoundFormula& cell, CertifiedDistribution& out) {
  const std::wstring& f = cell.formula;
  size_t i = f.find(L"ZymCertify");
  if (i == std::wstring::npos) return false;
  i = SkipBlanks(f, i + 10);
  if (i >= f.size() || f[i] != L'(') return false;
  i = SkipBlanks(f, i + 1);
  if (i < f.size() && f[i] == L'"') ++i;
  // Read from the formula as written, not from its lowered copy, because FindCertified compares
  // names exactly.
  out.name = QuotedName(f, i);
  const std::wstring lower = LowerText(f);
  for (const std::wstring& name : SimulationDistributionNames()) {
    const size_t start = FindName(lower, name);
    if (start == std::wstring::npos) continue;
    size_t j = SkipBlanks(lower, start + name.size());
    if (j >= lower.size() || lower[j] != L'(') continue;
    j = SkipBlanks(lower, j + 1);
    // The first argument of this call refers to a cell whose value is kept as data;
    // ResolveCertified later searches its first row for a column heading. Without a workbook
    // reader or a node, hasData stays false and the call text is still taken.
    if (name == L"zymslurp") {
      std::wstring argument;
      for (size_t k = j; k < lower.size() && lower[k] != L',' && lower[k] != L')' && argument.size() < kMaxArgument; ++k)
        argument.push_back(lower[k]);
      WorkbookReader* reader = target_.parser->workbookReader();
      if (CellNode* node = reader ? reader->ReadCellNode(cell.cell.book, cell.cell.sheet, argument) : nullptr) {
        out.data.Assign(node->value);
        out.hasData = true;
      }
    }
    // Starts at 1 for the call's own parenthesis, which the test of lower[j] has shown to exist.
    // For "zymnormal(10, max(1,2))" depth goes 1, 2, 1, 0, so the text is cut after the second
    // closing parenthesis and not after the first.
    int32_t depth = 1;
    for (size_t k = lower.find(L'(', start + name.size()) + 1; k < lower.size(); ++k) {
      if (lower[k] == L'(') ++depth;
      else if (lower[k] == L')' && --depth == 0) {
        out.callText = lower.substr(start, k + 1 - start);
        return true;
      }
    }
  }
  return false;
}

// Reads the first option call of a formula, in the form (name, value). A call without a comma, or
// with a name of more than 255 characters, changes nothing. When several cells set the same
// option, the last one parsed holds.
void SimModelScanner::ParseOptionCell(std::wstring_view formula) {
  const std::wstring t = LowerText(formula);
  size_t i = t.find(L"zymoption");
  if (i == std::wstring::npos) return;
  i = SkipBlanks(t, i + 9);
  if (i >= t.size() || t[i] != L'(') return;
  const size_t comma = t.find(L',', i + 1);
  if (comma == std::wstring::npos || comma - i - 1 > kMaxArgument) return;
  const std::wstring name = t.substr(i + 1, comma - i - 1);
  size_t end = comma + 1;
  while (end < t.size() && t[end] != L',' && t[end] != L')') ++end;
  const double v = ParseRealStrict(t.substr(comma + 1, end - comma - 1));
  if (!std::isfinite(v)) return;  // a value that is not a number sets nothing
  // Out of range values become -1, the same as an option not given. Others are cut towards zero:
  // 1000.9 gives 1000.
  auto whole = [&](int32_t& field) { field = std::abs(v) < 2e9 ? static_cast<int32_t>(v) : -1; };
  // 255 means not given, so it is kept out of the valid range: 254 is stored, while 255 and -1
  // both leave the option unset.
  auto byte = [&](uint8_t& field) { field = v >= 0 && v < 255 ? static_cast<uint8_t>(v) : 255; };
  auto flag = [&](uint8_t& field) { field = v != 0 ? 1 : 0; };
  // Searching for a part of the name lets quotes or a prefix around it pass. An unknown name falls
  // through without effect.
  if (name.find(L"numtrials") != std::wstring::npos) whole(options.trials);
  else if (name.find(L"numsimulations") != std::wstring::npos) whole(options.simulations);
  else if (name.find(L"samplingmethod") != std::wstring::npos) byte(options.samplingMethod);
  else if (name.find(L"randomgenerator") != std::wstring::npos) byte(options.generator);
  else if (name.find(L"randomstreams") != std::wstring::npos) flag(options.streams);
  else if (name.find(L"randomseed") != std::wstring::npos) whole(options.seed);
  else if (name.find(L"usecorrelation") != std::wstring::npos) flag(options.useCorrelation);
  else if (name.find(L"evaluationmode") != std::wstring::npos) flag(options.evaluationMode);
}

// With duplicate names the first certified one wins. The pointer stays valid while the vector
// grows, because the vector holds unique_ptrs and not the objects.
const CertifiedDistribution* SimModelScanner::FindCertified(std::wstring_view name) const {
  for (const auto& c : certified)
    if (c->name == name) return c.get();
  return nullptr;
}

// Replaces a certified call in the cell's formula by the call it stands for. True with used still
// null means that there was nothing to replace; false means that the cell could not be read, the
// call is malformed or the name is unknown, and the formula text is then unchanged.
bool SimModelScanner::ResolveCertified(const CellRef& cell, std::wstring& columnName, int32_t& column,
                                       const CertifiedDistribution*& used) {
  WorkbookReader* reader = target_.parser->workbookReader();
  const CellRange range{cell.book, cell.sheet, cell.row, cell.column, cell.row, cell.column};
  CellNode* node = reader ? reader->ReadCellNode(cell.book, cell.sheet, reader->FormatRangeText(range)) : nullptr;
  if (!node) return false;
  if (!node->HasFormulaText()) return true;
  const std::wstring f = node->formula->formulaText;
  const size_t at = f.find(L"ZymCertified");
  if (at == std::wstring::npos) return true;
  size_t i = SkipBlanks(f, at + 12);
  if (i >= f.size() || f[i] != L'(') return false;
  i = SkipBlanks(f, i + 1);
  if (i < f.size() && f[i] == L'"') ++i;
  used = FindCertified(QuotedName(f, i));
  if (!used) return false;
  if (i < f.size() && f[i] == L'"') ++i;
  i = SkipBlanks(f, i);
  if (i < f.size() && f[i] == L',') {
    i = SkipBlanks(f, i + 1);
    if (i < f.size() && f[i] == L'"') ++i;
    std::wstring name;
    while (i < f.size() && f[i] != L'"' && f[i] != L')' && name.size() < kMaxArgument) name.push_back(f[i++]);
    // The optional second argument names a column. It is matched without regard to case against
    // the first row of the data, and column is 1-based, with 0 for not found: headings Price and
    // Demand with the name "demand" give 2.
    if (columnName.empty()) {
      columnName = name;
      if (used->hasData) {
        const TypedValue& d = used->data;
        const int32_t columns = d.kind() == kKindRange ? d.Columns() : 1;
        for (int32_t c = 0; c < columns && column == 0; ++c) {
          const TypedValue& e = d.kind() == kKindRange ? d.Element(0, c) : d;
          if (e.kind() == kKindString && LowerText(e.text()) == LowerText(name)) column = c + 1;
        }
      }
    }
    if (i < f.size() && f[i] == L'"') ++i;
    i = SkipBlanks(f, i);
  }
  if (i >= f.size() || f[i] != L')') return false;
  // The text around the call is kept: =1+ZymCertified("D")*2 with the call text "zymnormal(10, 2)"
  // becomes =1+zymnormal(10, 2)*2.
  std::wstring rewritten = f.substr(0, at) + used->callText + f.substr(i + 1, 32767);
  node->SetFormulaText(rewritten);
  return true;
}

// Commas split arguments only at depth 0 and outside double quotes. In "(offset(a1,0,1),b2)" the
// two inner commas are at depth 1, so index 1 gives b2. An index past the last argument returns
// false.
bool SimModelScanner::ArgumentRange(std::wstring_view text, size_t open, int32_t index, const CellRef& cell,
                                    CellRange& out) {
  int32_t depth = 0, current = 0;
  std::wstring argument;
  bool quoted = false;
  for (size_t k = open + 1; k < text.size(); ++k) {
    const wchar_t c = text[k];
    if (c == L'"') quoted = !quoted;
    if (!quoted && c == L'(') ++depth;
    if (!quoted && c == L')' && depth-- == 0) break;
    if (!quoted && depth == 0 && c == L',') {
      if (current++ == index) break;
      continue;
    }
    if (current == index && argument.size() < kMaxArgument) argument.push_back(c);
  }
  if (current < index) return false;
  size_t a = 0, b = argument.size();
  while (a < b && argument[a] == L' ') ++a;
  while (b > a && argument[b - 1] == L' ') --b;
  return source_.ParseReference(argument.substr(a, b - a), cell.sheet, out) && IsValidRange(out);
}

// The three counts are set to zero first, so after a failure they tell how far the scan came.
bool SimModelScanner::Scan(bool resolveByDefault, int32_t& outputCells, int32_t& uncertainCells, int32_t& certifyCells) {
  outputCells = uncertainCells = certifyCells = 0;
  InterpreterContext* context = target_.context;
  std::vector<FoundFormula> found;
  if (!source_.FindFormulaCells(L"Zym", found)) return ReaderFailure(context, L"simulation model: search failed");
  std::vector<std::pair<FoundFormula, std::wstring>> cells;  // with the lower-cased formula
  for (FoundFormula& f : found) {
    std::wstring lower = LowerText(f.formula);
    if (!lower.empty() && lower[0] == L'=') cells.emplace_back(std::move(f), std::move(lower));
  }
  for (const auto& [f, lower] : cells) {
    if (!CallsName(lower, L"zymcertify")) continue;
    ++certifyCells;
    certified.push_back(std::make_unique<CertifiedDistribution>());
    certified.back()->cell = f.cell;
    if (!ParseCertifyCell(f, *certified.back())) return ReaderFailure(context, L"ZymCertify: malformed " + f.formula);
  }
  for (const auto& [f, lower] : cells)
    if (CallsName(lower, L"zymoption")) ParseOptionCell(f.formula);
  // 255 means that no option cell set the mode, and only then does the caller's default decide; a
  // 0 or 1 from the workbook overrides it.
  const bool resolve = options.evaluationMode == 1 || (options.evaluationMode == 255 && resolveByDefault);
  for (const auto& [f, lower] : cells) {
    const int32_t calls = CountCalls(lower, SimulationDistributionNames());
    if (calls == 0) continue;
    // An uncertain cell has one entry in the uncertainty model, so a formula such as
    // =zymnormal(0,1)+zymuniform(0,1) ends the scan with an error.
    if (calls > 1) {
      RecordError(context, kInterpMultiRandomPerFormula, L"Multi-random generators per formula not supported !", &f.cell);
      return false;
    }
    ++uncertainCells;
    // Entries are numbered from 1 in the order found. The entry is made even when certified calls
    // are not resolved; it then gets no name or column here.
    UncertainEntry* entry = target_.uncertainty ? target_.uncertainty->AddEntry(uncertainCells, &f.cell) : nullptr;
    if (!resolve) continue;
    std::wstring columnName;
    int32_t column = 0;
    const CertifiedDistribution* used = nullptr;
    if (!ResolveCertified(f.cell, columnName, column, used))
      return ReaderFailure(context, L"ZymCertified: malformed or unknown " + f.formula);
    if (entry && used) {
      entry->name = used->name;
      if (!entry->columnName && !columnName.empty()) entry->columnName = columnName;
      entry->cachedColumn = column;
    }
  }
  std::vector<CellRange> outputs;
  for (const auto& [f, lower] : cells) {
    // Only the first output call of a formula is used. When its first argument is not a valid
    // range, the cell that holds the call becomes the output itself.
    const size_t at = FindName(lower, L"zymoutput");
    if (at == std::wstring::npos) continue;
    const size_t open = SkipBlanks(lower, at + 9);
    CellRange r;
    if (open < lower.size() && lower[open] == L'(' && ArgumentRange(lower, open, 0, f.cell, r)) outputs.push_back(r);
    else outputs.push_back(CellRange{f.cell.book, f.cell.sheet, f.cell.row, f.cell.column, f.cell.row, f.cell.column});
  }
  // The cells a statistic summarises must be outputs too. The loop stops at the first listed name
  // that the formula contains, so one statistic is taken per formula, and one whose argument is
  // not a range adds nothing. A correlation can add both of its ranges.
  for (const auto& [f, lower] : cells) {
    for (const std::wstring& name : SimulationStatisticNames()) {
      const size_t at = FindName(lower, name);
      if (at == std::wstring::npos) continue;
      const size_t open = SkipBlanks(lower, at + name.size());
      CellRange r;
      if (open < lower.size() && lower[open] == L'(' && ArgumentRange(lower, open, 0, f.cell, r)) {
        outputs.push_back(r);
        if (name == L"zymcorrelation" && ArgumentRange(lower, open, 1, f.cell, r)) outputs.push_back(r);
      }
      break;
    }
  }
  // Every cell of every range, once.
  auto& functions = target_.functions->functions;
  // Ranges may overlap, so the table is searched for each cell before it is added: A1:A3 and A2:A4
  // give four outputs, not six. Outputs already in the table are skipped and left out of
  // outputCells.
  for (const CellRange& r : outputs)
    for (int32_t row = r.firstRow; row <= r.lastRow; ++row)
      for (int32_t col = r.firstColumn; col <= r.lastColumn; ++col) {
        const CellRange c{r.book, r.sheet, row, static_cast<int16_t>(col), row, static_cast<int16_t>(col)};
        bool seen = false;
        for (const ProblemFunction& p : functions) seen = seen || (p.kind == kFunctionOutput && p.cell == c);
        if (seen) continue;
        AddCellFunction(*target_.functions, CellRef{c.book, c.sheet, row, static_cast<int16_t>(col)}, kFunctionOutput);
        ++outputCells;
      }
  return true;
}

}  // namespace interp
