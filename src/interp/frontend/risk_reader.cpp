/*
 * Turns the conventions of two simulation add-ins into output functions in the shared function
 * table. Both readers take their text from the ConventionSource, one from found formulas, the
 * other from the texts of workbook names. The latter gathers ranges in ReadOutputs and then
 * ReadParam and adds cells only after both have run, so a malformed output list adds nothing.
 * main_, list_ and sim_ carry the reading position from ReadOutputs to NextOutputItem, so the
 * layout has to be settled before items are asked for.
 */
#include "interp/frontend/risk_reader.h"

#include <cmath>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/model_tables.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

constexpr int32_t kXlsimParamId = 1150;

}  // namespace

bool RiskReader::Read(int32_t& count) {
  static const std::vector<std::wstring> kNames = {
      L"riskoutput", L"riskdata",   L"riskkurtosis", L"riskmax",      L"riskmean",   L"riskmin",     L"riskmode",
      L"riskpercentile", L"riskrange", L"riskskewness", L"riskstddev", L"risktarget", L"riskvariance"};
  count = 0;
  std::vector<FoundFormula> found;
  if (!source_.FindFormulaCells(L"Risk", found)) return ReaderFailure(target_.context, L"risk functions: search failed");
  for (const FoundFormula& f : found) {
    const std::wstring text = LowerText(f.formula);
    // kNames is lower case, so the match needs the lowered text. A cell is added once however many
    // of these functions it calls.
    if (text.empty() || text[0] != L'=' || CountCalls(text, kNames) == 0) continue;
    AddCellFunction(*target_.functions, f.cell, kFunctionOutput);
    ++count;
  }
  return true;
}

// The result tells whether a delimiter ended the item; when the text runs out, item still holds
// what was read. NextOutputItem and ReadParam rely on that remnant.
bool XlsimReader::Cursor::Next(std::wstring& item) {
  item.clear();
  while (at < text.size()) {
    const wchar_t c = text[at++];
    if (c == L',' || c == L'}') return true;
    if (c != L'"') item.push_back(c);
  }
  return false;
}

bool XlsimReader::NameText(std::wstring_view name, Cursor& cursor) {
  std::vector<WorkbookName> names;
  if (!source_.WorkbookNames(names)) return false;
  for (const WorkbookName& n : names)
    if (LowerText(n.name) == LowerText(name)) {
      cursor.text = std::wstring(SkipNameTextLead(n.text, true));
      cursor.at = 0;
      return true;
    }
  return false;
}

// The next item of the output list; in the LONG layout an item cut at the end of one name's text
// is completed with the first item of the continuation name that the second list names.
bool XlsimReader::NextOutputItem(std::wstring& item) {
  if (main_.Next(item)) return true;
  if (sim_) return false;
  // The piece read before the text ran out. NameText then moves main_ to the continuation, which
  // also supplies the later items: Sheet1!$B here and "$4," there give Sheet1!$B$4.
  const std::wstring kept = item;
  std::wstring continuation, rest;
  if (!list_.Next(continuation) || continuation.empty() || !NameText(continuation, main_)) return false;
  if (!main_.Next(rest)) return false;
  item = kept + rest;
  return true;
}

bool XlsimReader::ReadOutputs(std::vector<CellRange>& outputs) {
  if (!NameText(L"XLSIMSIM", main_)) return false;
  std::wstring item;
  main_.Next(item);
  const std::wstring layout = LowerText(item);
  if (layout == L"sim") sim_ = true;
  else if (layout == L"long") sim_ = false;
  else return false;
  if (!sim_) {
    // The second reading of XLSIMSIM lists the continuation names, from its second item on; the
    // first of them holds the list itself.
    list_ = main_;
    list_.at = 0;
    std::wstring skipped, first;
    list_.Next(skipped);
    if (!list_.Next(first) || !NameText(first, main_)) return false;
    main_.Next(skipped);
  }
  if (!NextOutputItem(item)) return false;
  const double count = ParseRealStrict(item);
  // Tested before the cast, so the value fits int32_t; a fraction is cut off, and 2.5 reads two
  // outputs.
  if (!std::isfinite(count) || count < 0 || count > 1e6) return false;
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    std::wstring skipped;
    // An output takes two items and only the second, its reference, is used. A list that runs out
    // early fails as a whole.
    if (!NextOutputItem(skipped) || !NextOutputItem(item)) return false;
    CellRange r;
    if (!source_.ParseReference(LowerText(item), source_.CurrentSheet(), r) || !IsValidRange(r)) return false;
    outputs.push_back(r);
  }
  return true;
}

bool XlsimReader::ReadParam(std::vector<CellRange>& outputs) {
  Cursor c;
  if (!NameText(L"XLSIMPARAM", c)) return false;
  std::wstring items[10];
  // Only the tenth item may lack its delimiter: an earlier one without it leaves the next item
  // empty at the end of the text, which fails.
  for (auto& item : items)
    if (!c.Next(item) && item.empty()) return false;
  if (LowerText(items[0]) != L"param") return false;
  CellRange r;
  if (source_.ParseReference(LowerText(items[1]), source_.CurrentSheet(), r) && IsValidRange(r)) outputs.push_back(r);
  return BuildParamCode(LowerText(items[8]), LowerText(items[9]));
}

bool XlsimReader::BuildParamCode(const std::wstring& source, const std::wstring& target) {
  WorkbookReader* reader = target_.parser->workbookReader();
  const int32_t sheet = source_.CurrentSheet();
  CellNode* from = reader ? reader->ReadCellNode(0, sheet, source) : nullptr;
  CellNode* to = reader ? reader->ReadCellNode(0, sheet, target) : nullptr;
  // Equal nodes are refused because the target's code would then take its own cell as argument.
  if (!from || !to || from == to) return false;
  return target_.parser->CompileGeneratedCall(to, kXlsimParamId, L"xlsim_param", {{from, 0}});
}

bool XlsimReader::Read(int32_t& count) {
  count = 0;
  std::vector<CellRange> outputs;
  if (!ReadOutputs(outputs)) return ReaderFailure(target_.context, L"XLSIMSIM: malformed output list");
  // A parameter definition that does not read is left out, with what reading it recorded.
  const bool clean = target_.context->errorCount == 0;
  // clean was taken before ReadParam ran, so an error recorded earlier is never reset here.
  if (!ReadParam(outputs) && clean) ResetFirstError(target_.context);
  for (const CellRange& r : outputs) {
    // A range listed twice is one output.
    bool seen = false;
    // Only the top left cell is compared, since only that cell is added: A1:B2 and A1 are one
    // output. The search covers the growing table, so outputs that were already there are not
    // counted again.
    for (const ProblemFunction& f : target_.functions->functions)
      seen = seen || (f.kind == kFunctionOutput && f.cell.book == r.book && f.cell.sheet == r.sheet &&
                      f.cell.firstRow == r.firstRow && f.cell.firstColumn == r.firstColumn);
    if (seen) continue;
    AddCellFunction(*target_.functions, CellRef{r.book, r.sheet, r.firstRow, r.firstColumn}, kFunctionOutput);
    ++count;
  }
  return true;
}

}  // namespace interp
