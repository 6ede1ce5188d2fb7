// What the readers of other add-ins' model conventions ask of the workbook, and the text helpers
// they share. A ConventionSource answers from the model workbook: formula cells found by a text,
// cells of a style, defined names and their value texts, and reference texts parsed into ranges.
// The readers themselves add to the variable and function tables before the model is parsed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/model_conventions.h"
#include "interp/values/cell_ref.h"

namespace interp {

class CellFormulaParser;
class CellNode;
class VariableTable;
class UncertaintyModel;
struct InterpreterContext;
struct FunctionTable;

struct FoundFormula {
  CellRef cell;          // book 0 for the model workbook
  std::wstring formula;  // as written, with its "="
};

struct WorkbookName {
  std::wstring name;
  std::wstring text;  // the value text, as the name refers to it
};

class ConventionSource {
 public:
  virtual ~ConventionSource() = default;
  // Worksheets of the model workbook (numbered from 1) and the one a reference without a sheet
  // is taken on.
  virtual int32_t SheetCount() const = 0;
  virtual int32_t CurrentSheet() const = 0;
  // Every formula cell of the model workbook whose formula contains findText (ignoring case),
  // sheet by sheet, row by row. False when the workbook cannot be searched.
  virtual bool FindFormulaCells(std::wstring_view findText, std::vector<FoundFormula>& out) = 0;
  // The cells of a cell style, as ranges. False when the workbook cannot be searched.
  virtual bool FindStyledCells(std::wstring_view style, std::vector<CellRange>& out) = 0;
  // The workbook-level names. False when they cannot be read.
  virtual bool WorkbookNames(std::vector<WorkbookName>& out) = 0;
  // The value text of a name as defined for a sheet (its own name first, then the workbook's;
  // sheet 0 the workbook's only); false when there is none.
  virtual bool NameText(int32_t sheet, std::wstring_view name, std::wstring& text) = 0;
  // The number a cell holds (0 when it holds none): a new decision variable's start value.
  virtual double CellNumber(const CellRef& cell) = 0;
  // A reference text (lower case, with or without a sheet) as a range, the sheet defaulting to
  // defaultSheet; false when the text is not a reference.
  virtual bool ParseReference(std::wstring_view text, int32_t defaultSheet, CellRange& out) = 0;
};

// What a reader needs besides the source: the parser (nodes, workbook reader, compiled calls) and
// the tables it adds to.
struct ConventionTarget {
  CellFormulaParser* parser = nullptr;
  InterpreterContext* context = nullptr;
  FunctionTable* functions = nullptr;
  VariableTable* variables = nullptr;
  UncertaintyModel* uncertainty = nullptr;
};

// The counts the readers report.
struct ConventionCounts {
  int32_t objectiveSense = 0;  // -1 minimise, 1 maximise, 0 none (adjustable reader)
  int32_t constraints = 0;
  int32_t variables = 0;
  int32_t outputs = 0;
  int32_t assumptions = 0;
  int32_t correlations = 0;
  int32_t decisions = 0;
};

// Rows and columns from 1, last not before first.
bool IsValidRange(const CellRange& r);
// Lower-case copy.
std::wstring LowerText(std::wstring_view text);
// The whole text as a decimal real (blanks around it allowed); NaN when anything else is left.
double ParseRealStrict(std::wstring_view text);
// Whether name (lower case) occurs in text (lower case) not followed by a letter or digit.
bool CallsName(std::wstring_view text, std::wstring_view name);
// How many times the names occur that way.
int32_t CountCalls(std::wstring_view text, const std::vector<std::wstring>& names);
// Skips leading blanks, double quotes, "=" (and "{" when braces is set).
std::wstring_view SkipNameTextLead(std::wstring_view text, bool braces);
// Adds a function of the given kind with right-hand side 0 at a single cell.
void AddCellFunction(FunctionTable& functions, const CellRef& cell, int32_t kind, double rhs = 0);
// Records a reader failure (error 13 with the detail) and answers false.
bool ReaderFailure(InterpreterContext* context, std::wstring_view detail);

}  // namespace interp
