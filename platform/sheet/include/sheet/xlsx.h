// Workbook files: loading and saving .xlsx (Office Open XML spreadsheet) files.
//
// A load reads and checks the whole file first and builds the workbook only when the file is
// sound, so a refused file leaves the application as it was. A save writes a temporary file
// beside the target and renames it over the target, so an old file is never left truncated.
// Parts of a loaded file that the workbook model does not hold (themes, drawings, column widths,
// sheet views, cell fonts ...) are kept with the open workbook and written back by a save; the
// parts it does not read at all (themes, media ...) are copied from the file, which stays open.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/workbook.h"

namespace sheet::xlsx {

// A cell formula the engine could not read: the cell keeps the formula's text and its cached
// value, and gives #NAME? when recalculated.
struct FormulaIssue {
  std::wstring file;      // the file name
  std::wstring sheet;
  CellPos cell;
  std::wstring formula;   // with its "="
  std::wstring reason;

  // "model.xlsx: Sheet1!B3: formula "=SUM(A1:" not understood (reason)"
  std::wstring Describe() const;
};

struct LoadResult {
  Workbook* book = nullptr;           // the new workbook (active); nullptr when the file was refused
  std::wstring error;                 // why it was refused, naming the file and the part
  std::vector<FormulaIssue> issues;   // formulas kept unparsed, and names that could not be defined
  explicit operator bool() const { return book != nullptr; }
};

struct LoadOptions {
  // Formula cells show the values the file was saved with, even when the file asks for a full
  // recalculation on load or lacks some values (a check of the recalculation needs them).
  bool savedValues = false;
};
// Opens a workbook file (paths with "\" or "/") as a new workbook of `app`, named after the file
// and made active. Refused when a workbook of that name is open.
LoadResult LoadWorkbook(Application& app, std::wstring_view path, const LoadOptions& options = {});

struct SaveResult {
  bool ok = true;
  std::wstring error;  // naming the file
  std::wstring note;   // saved, but worth telling the user (other hard links keep the old file)
  explicit operator bool() const { return ok; }
};

// Writes the workbook to `path` (as "Save As" does: the workbook takes the file's name and folder).
// The file is replaced whole or not at all: a symbolic link is written through to its file, whose
// permissions stay; a read-only file, a device, a pipe or a folder is refused.
SaveResult SaveWorkbook(Workbook& book, std::wstring_view path);

// Drops what was kept from a workbook's file (closing the workbook drops it too): a save then
// writes the workbook model alone.
void ForgetWorkbook(const Workbook& book);

// True when the cell holds a formula kept unparsed from a file; `text` receives its formula
// (with "=").
bool IsUnparsedFormula(const Sheet& sheet, int32_t row, int32_t col, std::wstring* text = nullptr);

// The calculation properties of the file a workbook was loaded from (calcPr).
struct CalcProperties {
  CalculationMode mode = CalculationMode::Automatic;
  bool fullCalcOnLoad = false;
  bool iterate = false;
  int iterateCount = 100;
  double iterateDelta = 0.001;
};
std::optional<CalcProperties> FileCalcProperties(const Workbook& book);

}  // namespace sheet::xlsx
