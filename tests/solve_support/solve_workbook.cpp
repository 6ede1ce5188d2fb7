// The tests' spreadsheet: one workbook with the sheet "Model", the C API offered on the host road.
#include "solve_support/solve_workbook.h"

#include <unistd.h>

#include <cwctype>

#include "sheet/capi/host.h"

namespace solvetest {
namespace {

// readlink adds no terminator and returns the length, so the loop runs on that count; on failure
// it is -1 and the path comes back empty. Each byte becomes one wide character, with no UTF-8
// decoding.
std::wstring ProgramPath() {
  char buffer[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::wstring out;
  for (ssize_t i = 0; i < n; ++i) out += static_cast<wchar_t>(static_cast<unsigned char>(buffer[i]));
  return out;
}

// Letters count in base 26 with A as 1, then both parts drop to zero-based: "AB12" gives column
// 1*26+2-1 = 27 and row 11. A "$" stops the parse, so only plain references work.
sheet::CellPos Parse(const wchar_t* cell) {
  int32_t col = 0, row = 0;
  const wchar_t* p = cell;
  while (std::iswalpha(*p)) col = col * 26 + (std::towupper(*p++) - L'A' + 1);
  while (std::iswdigit(*p)) row = row * 10 + (*p++ - L'0');
  return sheet::CellPos{row - 1, col - 1};
}

// "F5" or "F5:F6" as an area.
sheet::Area ParseArea(const wchar_t* range) {
  const std::wstring text = range;
  const size_t colon = text.find(L':');
  // Without a colon, find gives npos and substr takes the whole text, so a single cell serves as
  // both corners.
  const sheet::CellPos a = Parse(text.substr(0, colon).c_str());
  const sheet::CellPos b = colon == std::wstring::npos ? a : Parse(text.substr(colon + 1).c_str());
  return sheet::Area{a.row, a.col, b.row, b.col};
}

}  // namespace

SolveWorkbook::SolveWorkbook(const wchar_t* modulePath) {
  book_ = &app_.AddWorkbook(L"Book1", 1);
  sheet_ = &book_->sheet(0);
  sheet_->Rename(L"Model");
  objects_ = std::make_unique<sheet::ObjectModel>(app_);
  sheet::capi::OfferCApi(app_, sheet::capi::EntryRoad::host, ProgramPath());
  macro_ = std::make_unique<sheet::capi::MacroContextScope>();
  harness_ = std::make_unique<solvesupport::EngineHarness>(modulePath);
  // The harness must exist, and so must the object model whose dispatch it receives.
  harness_->Attach(objects_->Dispatch());
}

// Teardown reverses the constructor. It is spelled out because the C API has to be withdrawn
// between closing the macro context and dropping the object model, which member destruction alone
// would not do.
SolveWorkbook::~SolveWorkbook() {
  harness_.reset();
  macro_.reset();
  sheet::capi::WithdrawCApi(app_);
  objects_.reset();
}

void SolveWorkbook::Number(const wchar_t* cell, double value) {
  const sheet::CellPos p = Parse(cell);
  sheet_->SetValue(p.row, p.col, sheet::Value::Num(value));
}
void SolveWorkbook::Formula(const wchar_t* cell, const wchar_t* formula) {
  const sheet::CellPos p = Parse(cell);
  sheet_->SetFormula(p.row, p.col, formula);
}
void SolveWorkbook::ArrayFormula(const wchar_t* range, const wchar_t* formula) {
  sheet_->SetArrayFormula(ParseArea(range), formula);
}
void SolveWorkbook::Clear(const wchar_t* cells) { sheet_->ClearContents(ParseArea(cells)); }
double SolveWorkbook::Value(const wchar_t* cell) {
  const sheet::CellPos p = Parse(cell);
  return sheet_->GetValue(p.row, p.col).number();
}
bool SolveWorkbook::IsBlank(const wchar_t* cell) {
  const sheet::CellPos p = Parse(cell);
  return sheet_->GetValue(p.row, p.col).IsBlank();
}
// Reads the cell's formula, not its value.
std::wstring SolveWorkbook::Text(const wchar_t* cell) {
  const sheet::CellPos p = Parse(cell);
  return sheet_->GetFormula(p.row, p.col);
}
void SolveWorkbook::Name(const std::wstring& name, const std::wstring& refersTo) {
  book_->DefineName(name, refersTo, sheet_, true);
}
void SolveWorkbook::Unname(const std::wstring& name) { book_->DeleteName(name, sheet_); }
// An unknown name gives an empty string.
std::wstring SolveWorkbook::RefersTo(const std::wstring& name) {
  sheet::DefinedName* n = book_->FindName(name, sheet_);
  return n ? n->RefersTo() : L"";
}
// The helpers keep working on the former sheet until Activate is called.
sheet::Sheet& SolveWorkbook::AddSheet(const wchar_t* name) { return book_->AddSheet(name); }
// Also redirects the cell and name helpers, which all go through sheet_.
void SolveWorkbook::Activate(sheet::Sheet& s) {
  book_->Activate(s);
  sheet_ = &s;
}

}  // namespace solvetest
