// Scans of the workbook that the readers of other model conventions need: the formula cells that
// call given functions (through the spreadsheet's Find, which visits only matching cells), the
// defined names whose name contains a text, the formulas of a sheet that contain a text, the cells
// formatted with a named style, range texts resolved through the spreadsheet, and the formulas of
// a list of ranges read at once.
#pragma once
#include <ole2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/convention_reader.h"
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

// A reference text whose quoted sheet name holds an apostrophe, quoted as the spreadsheet reads it:
// from the opening apostrophe on, each lone apostrophe inside the name doubled ('Bob's'!a1 gives
// 'Bob''s'!a1; a pair already doubled stays). Nothing when the text needs no change.
std::optional<std::wstring> EscapeQuotedSheetName(std::wstring_view text);

// The number format that marks the cells of a style during the style search: shown values carry
// the text kStyleMarkerText.
inline constexpr wchar_t kStyleMarkerFormat[] = L"[$Wuvex-1] #,##0.00";
inline constexpr wchar_t kStyleMarkerText[] = L"Wuvex";

// The spreadsheet's Range objects of a list of ranges, with, for each block of more than one cell,
// an empty rows x columns array ready for its values (VT_EMPTY for one cell).
struct VariantTable {
  std::vector<const CellRange*> ranges;  // the caller's
  std::vector<VARIANT> objects, values;  // owned
  VariantTable() = default;
  VariantTable(const VariantTable&) = delete;
  VariantTable& operator=(const VariantTable&) = delete;
  ~VariantTable();
  size_t count() const { return ranges.size(); }
};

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

  // The cells of the active workbook formatted with the named style, as rectangles (sheet number =
  // position in Sheets), without changing the user's sheets: each worksheet's used range is copied
  // to a hidden scratch sheet, whose cells of the style are made to show a marker text and found
  // by Find over shown values. Only cells that show a number can be found. The alert setting, the
  // style, the workbook's number formats, its sheets and the active sheet are as before when it
  // returns, also after a failure. False when the spreadsheet refuses a step (an unknown style).
  bool FindStyledCells(std::wstring_view styleName, std::vector<CellRange>& out);
  // One sheet's part: the used range of scratch holds a copy of sheet sheetIndex's used range.
  bool FindStyledCellsOnSheet(int32_t sheetIndex, IDispatch* scratch, std::wstring_view styleName,
                              std::vector<CellRange>& out);

  // A reference text ("sheet2!$b$3:c4", "'[Book2.xlsx]Data'!a1", lower-case A1 form) of book
  // bookNumber (0 the active workbook, else the position in Workbooks) as a range: the book and
  // the sheet named in the text must be open; a text without a sheet leaves the sheet 0. False,
  // with out zeroed and book 255 when no book was found, when it is not such a reference.
  bool ParseReference(int32_t bookNumber, std::wstring_view text, CellRange& out);
  // A text that may need the spreadsheet to resolve it (a defined name, a whole column): parsed
  // first; else given to Range of sheet sheetIndex (when above 0), then of the application (active
  // workbook only). A single area only. True when out is then a valid range.
  bool ResolveRangeText(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text, CellRange& out);

  // The Range objects of a list (null for an empty list or when a range cannot be made).
  std::unique_ptr<VariantTable> GetRangeObjects(const std::vector<CellRange>& ranges);
  // The formulas (or constants as text) of every cell of the table's ranges, range by range, row
  // by row: texts holds exactly them. False when there are more than maxCount or a read fails.
  bool ReadFormulas(size_t maxCount, const VariantTable& table, std::vector<std::wstring>& texts);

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

// The model workbook (the active one) as the readers of other add-ins' conventions see it,
// answered through the spreadsheet's object model by the scans above. Sheets are numbered by their
// position in the workbook's Sheets.
class ScanConventionSource : public ConventionSource {
 public:
  ScanConventionSource(IDispatch* application, InterpreterContext* context)
      : application_(application), scanner_(application, context) {}
  int32_t SheetCount() const override;
  int32_t CurrentSheet() const override;
  bool FindFormulaCells(std::wstring_view findText, std::vector<FoundFormula>& out) override;
  bool FindStyledCells(std::wstring_view style, std::vector<CellRange>& out) override {
    return scanner_.FindStyledCells(style, out);
  }
  bool WorkbookNames(std::vector<WorkbookName>& out) override;
  bool NameText(int32_t sheet, std::wstring_view name, std::wstring& text) override;
  double CellNumber(const CellRef& cell) override;
  bool ParseReference(std::wstring_view text, int32_t defaultSheet, CellRange& out) override;

 private:
  IDispatch* application_;
  WorkbookScanner scanner_;
};

}  // namespace interp
