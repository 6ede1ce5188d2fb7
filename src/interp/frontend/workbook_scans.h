// Scans of the workbook that the readers of other model conventions need: the formula cells that
// call given functions (through the spreadsheet's Find, which visits only matching cells), the
// defined names whose name contains a text, and the formulas of a sheet that contain a text.
#pragma once
#include <ole2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interp/values/cell_ref.h"
#include "interp/values/interpreter_context.h"

namespace interp {

// Found cells gathered into rectangles. Cells come row by row, as Find visits them: a cell right of
// the previous one extends its run; a finished run joins a pending run that ends on the row above
// with the same columns, else it is pending itself; runs that can grow no more are final.
class FoundCellRuns {
 public:
  // Adds a found cell (1-based).
  void Add(int32_t row, int32_t column);
  // Every run, in the order they became final, with the book and sheet given.
  std::vector<CellRange> Finish(uint8_t book, uint8_t sheet);

 private:
  struct Run {
    int32_t firstRow, lastRow, firstColumn, lastColumn;
  };
  void EndCurrent();
  bool started_ = false;
  Run current_{};
  std::vector<Run> pending_, done_;
};

// How many of names (lower case) a formula calls: occurrences in the lower-cased formula not
// followed by a letter or a digit. 0 for a text that is not a formula ("=" after blanks and tabs).
int32_t CountNamesInFormula(std::wstring_view formula, const std::vector<std::wstring>& names);

class WorkbookScanner {
 public:
  WorkbookScanner(IDispatch* application, InterpreterContext* context) : application_(application), context_(context) {}

  // The cells of a worksheet of the active workbook (1-based index) whose formula contains
  // searchText and calls one of names, appended to out as rectangles on sheet number sheetNumber.
  // With checkSeveral a cell calling two of them (or one twice) records error 47 and answers
  // false. False when the spreadsheet refuses a call.
  bool FindFormulaCells(int32_t sheetIndex, uint8_t sheetNumber, const std::vector<std::wstring>& names,
                        std::wstring_view searchText, std::vector<CellRange>& out, bool checkSeveral);
  // The same over every worksheet of the active workbook, sheet number = index.
  bool FindFormulaCellsInBook(const std::vector<std::wstring>& names, std::wstring_view searchText,
                              std::vector<CellRange>& out, bool checkSeveral);

  // The active workbook's defined names: true when there is at least one.
  bool BeginNameScan();
  // The refers-to formula of the next name whose lower-cased name contains text; false at the end.
  bool NextNameContaining(std::wstring_view text, std::wstring& formula);

  // The formulas of a worksheet of the active workbook, row by row from the first used cell:
  // the next one that contains text (both lower-cased), lower-cased; false past the last.
  void ResetFormulaCursor() { cursor_ = 0; }
  bool NextFormulaContaining(int32_t sheetIndex, std::wstring_view text, std::wstring& formula);

 private:
  IDispatch* application_;
  InterpreterContext* context_;
  IDispatch* names_ = nullptr;
  int32_t nameCount_ = 0, namePosition_ = 0;
  int32_t formulaSheet_ = 0;
  std::vector<std::wstring> formulas_;  // the used range's formulas of formulaSheet_, row by row
  size_t cursor_ = 0;

 public:
  ~WorkbookScanner();
  WorkbookScanner(const WorkbookScanner&) = delete;
  WorkbookScanner& operator=(const WorkbookScanner&) = delete;
};

}  // namespace interp
