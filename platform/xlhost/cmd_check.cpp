// xlhost check-recalc BOOK: opens a workbook, keeps the values its formula cells were saved with,
// recalculates everything and prints each formula cell whose new value differs from the saved one:
// address, saved value, computed value, a short reason, formula (tab-separated). The last line
// counts the formula cells compared and those that agree. Numbers agree to 1e-9 relative; texts,
// booleans and errors agree exactly. Cells saved without a value are counted, not compared.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "commands.h"
#include "host_error.h"
#include "sheet/xlsx.h"
#include "value_text.h"

namespace xlhost {

namespace {

struct SavedCell {
  sheet::Sheet* sheet;
  sheet::CellPos pos;
  sheet::Value value;
};

bool NumbersAgree(double a, double b) {
  if (a == b) return true;
  // The spreadsheet keeps 15 significant digits: a difference of two near-equal numbers that it
  // shows as 0 may come out here as rounding noise.
  if (std::fabs(a) < 1e-14 && std::fabs(b) < 1e-14) return true;
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

bool Agree(const sheet::Value& saved, const sheet::Value& now) {
  using T = sheet::Value::Type;
  if (saved.type() != now.type()) {
    // A formula that gives "" is saved as an empty text; a blank result reads back as blank.
    return (saved.IsText() && saved.text().empty() && now.IsBlank()) ||
           (now.IsText() && now.text().empty() && saved.IsBlank());
  }
  switch (saved.type()) {
    case T::Number: return NumbersAgree(saved.number(), now.number());
    case T::Text: return saved.text() == now.text();
    case T::Boolean:
    case T::Error: return saved.number() == now.number();
    default: return true;
  }
}

// The functions a formula calls that the spreadsheet does not know, by name.
std::vector<std::wstring> UnknownFunctions(const sheet::Application& app, std::wstring_view formula) {
  std::vector<std::wstring> out;
  sheet::LexResult lex = sheet::Tokenize(formula.substr(formula.starts_with(L"=") ? 1 : 0),
                                         sheet::FormulaDialect::English());
  if (!lex.ok) return out;
  for (const sheet::LexToken& t : lex.tokens) {
    if (t.type != sheet::TokenType::Function) continue;
    std::wstring name = sheet::UpperCase(t.text);
    for (std::wstring_view prefix : {L"_XLFN._XLWS.", L"_XLFN.", L"_XLWS."})
      if (name.starts_with(prefix)) name.erase(0, prefix.size());
    if (app.functions().Lookup(name) == sheet::FunctionRegistry::kNone &&
        std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
  }
  return out;
}

std::string Reason(const sheet::Application& app, const sheet::Sheet& sheet, sheet::CellPos p,
                   const std::wstring& formula, const sheet::Value& saved, const sheet::Value& now) {
  if (sheet::xlsx::IsUnparsedFormula(sheet, p.row, p.col)) return "unread formula";
  if (now.IsError() && sheet::ErrorCode(int32_t(now.number())) == sheet::ErrorCode::Name) {
    std::vector<std::wstring> unknown = UnknownFunctions(app, formula);
    if (!unknown.empty()) {
      std::string s = "missing";
      for (const std::wstring& n : unknown) s += " " + Narrow(n);
      return s;
    }
  }
  if (now.IsError()) return "gives " + Narrow(std::wstring(sheet::ErrorText(sheet::ErrorCode(int32_t(now.number())))));
  if (saved.IsError()) return "saved " + Narrow(std::wstring(sheet::ErrorText(sheet::ErrorCode(int32_t(saved.number())))));
  if (saved.type() != now.type()) return "type";
  if (saved.IsNumber()) return "number";
  if (saved.IsText()) return "text";
  return "value";
}

}  // namespace

int RunCheckRecalc(Session& session, std::span<const std::wstring> args) {
  session.Open(args[0], /*savedValues=*/true);
  sheet::Application& app = session.app();
  sheet::Workbook& book = session.book();

  std::vector<SavedCell> cells;
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    sheet::Sheet& s = book.sheet(i);
    auto used = s.UsedRange();
    if (!used) continue;
    for (const sheet::CellPos& p : s.FilledCells(*used))
      if (s.HasFormula(p.row, p.col)) cells.push_back({&s, p, s.GetValue(p.row, p.col)});
  }
  app.CalculateFull();

  size_t compared = 0, agree = 0, unsaved = 0;
  for (const SavedCell& c : cells) {
    if (c.value.IsBlank()) {
      ++unsaved;
      continue;
    }
    ++compared;
    sheet::Value now = c.sheet->GetValue(c.pos.row, c.pos.col);
    if (Agree(c.value, now)) {
      ++agree;
      continue;
    }
    std::wstring formula = c.sheet->GetFormula(c.pos.row, c.pos.col);
    std::wstring address =
        sheet::SheetPrefix({}, c.sheet->name()) + sheet::ColumnName(c.pos.col) + std::to_wstring(c.pos.row + 1);
    std::cout << Narrow(address) << '\t' << Narrow(ValueText(app, c.value)) << '\t' << Narrow(ValueText(app, now))
              << '\t' << Reason(app, *c.sheet, c.pos, formula, c.value, now) << '\t' << Narrow(formula) << '\n';
  }
  std::cout << "formula cells " << cells.size() << ", compared " << compared << ", agree " << agree
            << ", disagree " << (compared - agree) << ", saved without a value " << unsaved << '\n';
  return kExitOk;
}

}  // namespace xlhost
