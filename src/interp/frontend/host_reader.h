// The workbook reader of the add-in: reads the cells, ranges and defined names the model's formulas
// name through the spreadsheet's C API (references by TEXTREF, values by coercion, formulas by
// GET.FORMULA converted to A1 form), and numbers the sheets it meets in the order it meets them.
#pragma once
#include <ole2.h>
#include <xlcall.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interp/frontend/workbook_reader.h"
#include "interp/functions/core/function_catalogue.h"
#include "interp/values/interpreter_context.h"
#include "ole/atl/ptr.h"
#include "solve/xl_value.h"

namespace interp {

class HostWorkbookReader : public WorkbookReader {
 public:
  HostWorkbookReader() = default;
  ~HostWorkbookReader() override;
  HostWorkbookReader(const HostWorkbookReader&) = delete;
  HostWorkbookReader& operator=(const HostWorkbookReader&) = delete;

  // The sheet number (1-based, at most 255) the reader gives a sheet, or 0 when no more fit.
  uint8_t SheetNumber(IDSHEET sheet);
  IDSHEET SheetOf(uint8_t number) const;
  // A reference text without a sheet, prefixed with the quoted name of the sheet of that number.
  std::wstring QualifiedText(uint8_t sheetNumber, std::wstring_view text) const;
  // Whether the cells of the range hold the values given (the interpreter's values of the same
  // range): true when every cell's value equals its element.
  bool CellsHold(const CellRange& range, const TypedValue& values) const;

  CellNode* ReadCellNode(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text) override;
  CellNode* ReadRangeNode(const CellRange& range) override;
  bool IsExternalReference(std::wstring_view text) override;

  // The formula text (English A1 form) or, for a constant, the constant's text of every cell of
  // a range, row by row; false when a cell cannot be read.
  bool ReadFormulaTexts(const CellRange& range, std::vector<std::wstring>& texts) const;

  // Reads a block of a sheet (0-based rows and columns) into its node; with tails, the block's last
  // row and column stand for as many more blank ones (a large area held to the cells in use). A
  // block of more cells than an array may hold is refused with a range failure.
  CellNode* ReadArea(IDSHEET sheet, int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t tailRows = 0,
                     int32_t tailColumns = 0);

  // The model's variable cells belong to the whole columns and rows that cover them even while
  // blank, beyond the sheet's used range.
  void KeepInUsedRange(IDSHEET sheet, const XLREF12& area);

  // The spreadsheet's Application object, which tells the area of an array formula.
  void SetApplication(IDispatch* application) { application_ = application; }

  // The Application's settings the reading depends on: its version (the number at the start of
  // Version, 0 when unreadable) and whether iterative calculation is on (Iteration), which makes
  // a circular reference a diagnostic instead of an error. False when either cannot be read; the
  // reader then keeps version 0 and no iteration.
  bool ReadApplicationSettings();
  // The active sheet: its number among the reader's sheets and its index in its workbook. False,
  // with the error recorded (undefined identifier when its cells cannot be addressed, else the
  // spreadsheet's error), when there is none.
  bool ReadActiveSheet();
  bool AllowsIteration() const override { return iteration_; }
  // Whether a sheet the reader numbered (of the current book) is evaluated with transition formula
  // evaluation: its worksheet's TransitionExpEval, read once.
  bool IsTransitionEvalSheet(uint8_t book, uint8_t sheet);
  int32_t NamesFollowed() const override { return namesFollowed_; }
  double version() const { return version_; }
  uint8_t activeSheet() const { return activeSheet_; }
  int32_t activeSheetIndex() const { return activeSheetIndex_; }

  // User-defined functions of the open workbooks' macro projects (host_vba.cpp). Found: a module
  // of a project declares a `Function` of that name; its body calls Application.Volatile. False
  // when the projects cannot be read (access not trusted).
  bool FindVbaFunction(std::wstring_view name, bool& found, bool& isVolatile) override;
  // Runs the external name's function through Application.Run, trying the name remembered from the
  // last run, the name, then the names qualified by the workbook and by each of its sheets; the
  // first qualified name that runs is remembered. False when none runs, the arguments cannot cross
  // (more than the call's slots, a kind other than empty, missing, Boolean, number, text or a range
  // of those), or the readable projects declare no such function.
  bool RunVbaFunction(int32_t bookNumber, int32_t functionId, int32_t argumentCount,
                      const TypedValue* const* arguments, TypedValue& out) override;
  // The table of external names whose entries RunVbaFunction runs.
  void SetExternalNames(ExternalNameTable* names) { externalNames_ = names; }
  // Whether the macro projects could be read (read once, on first need).
  bool VbaModulesReadable();
  // The names given to Application.Run, in order, for tests.
  std::vector<std::wstring>* runLog = nullptr;

 private:
  CellNode* ReadCell(IDSHEET sheet, int32_t row, int32_t column);
  // The reference a text (sheet-qualified) names, by TEXTREF; false when it names none.
  static bool TextReference(std::wstring_view qualified, ExcelAnswer& ref);
  // What a defined name (sheet-qualified: the sheet's own name first, else the workbook's) stands
  // for: the reference of a definition that is a reference alone, or a name that stands for one,
  // and so on, as deep as the spreadsheet follows names (namesFollowed_ counts them); kOther for
  // any other name or text.
  enum class NameTarget { kOther, kReference, kTooDeep };
  NameTarget NameReference(uint8_t sheetNumber, const std::wstring& qualified, ExcelAnswer& ref);
  int32_t namesFollowed_ = 0;
  // A defined name's definition (GET.NAME, in R1C1 form), asked once per sheet-qualified name;
  // null when the text names no defined name.
  const std::wstring* NameDefinition(const std::wstring& qualified);
  std::map<std::wstring, std::optional<std::wstring>> nameDefinitions_;
  // The one area of a reference; false, with the error recorded, for a reference of several.
  bool SingleArea(const XLOPER12& reference, const CellRef* at, XLREF12& area);
  // An area read into its node, whole columns and rows held to the used range (ClipToUsedRange).
  CellNode* ReadClippedArea(IDSHEET sheet, XLREF12 area);
  // A reference of one area read into its node, clipped as ReadClippedArea does; null, with the
  // error recorded, for a reference of several areas.
  CellNode* ReadReference(const XLOPER12& reference, const CellRef* at);
  // The node of an error value: the one node the parser keeps for that error constant.
  CellNode* ErrorNode(int32_t error);
  // The worksheet the reader numbers `number` (its Application.Range("'sheet'!a1").Worksheet);
  // null when it cannot be had.
  CComPtr<IDispatch> WorksheetOf(uint8_t number);
  // The cells the references of an intersection ("b4:d4 c3:c10", parts as IntersectionParts gives
  // them) have in common, as a node; #NULL! where they have none.
  CellNode* ReadIntersection(int32_t sheetIndex, const std::vector<std::wstring_view>& parts);
  // A reference to another workbook as a constant node keyed by its text; null when the
  // spreadsheet cannot read it.
  CellNode* ReadExternalNode(std::wstring_view text);
  // The workbook a formula names between brackets (a link's number or a file name, lower case):
  // where it is not open, opened for reading (host_books.cpp). Gives its full name as far as it is
  // known, and in `name` the open book's name, empty when it cannot be opened.
  std::wstring OpenLinkedBook(std::wstring_view book, std::wstring& name);

 public:
  // Closes the workbooks opened for reading (done once the model is read, and at the latest when
  // the reader goes).
  void CloseOpenedBooks();

 private:
  std::vector<CComPtr<IDispatch>> openedBooks_;
  // The node of the array formula a cell belongs to: one node over the formula's whole area,
  // holding its formula text and the values the spreadsheet shows; null with an error recorded.
  CellNode* ReadArrayNode(IDSHEET sheet, uint8_t number, int32_t row, int32_t column, int32_t& row1, int32_t& col1);
  // How many cells of the range hold formulas, told by one late-bound HasFormula of the range;
  // kUnknown when it cannot be told.
  enum class FormulaShare { kNone, kSome, kAll, kUnknown };
  FormulaShare FormulasIn(const CellRange& range) const;
  // The formula cells of a part of a block (0-based, inclusive), read into nodes of their own and
  // added to the block's precedents column by column; false with the error recorded.
  bool AddFormulaCells(IDSHEET sheet, uint8_t number, CellNode* node, int32_t row1, int32_t col1, int32_t row2,
                       int32_t col2);

  // A sheet's used range read at once on first need, when it spans at most 128 columns and 1,024
  // rows: its values and which of its cells hold formulas, and whether any cell may belong to an
  // array formula. Cells inside it are then read without calls of their own; formula texts are
  // still read cell by cell.
  struct UsedRange {
    int32_t row1 = 0, col1 = 0, rows = 0, columns = 0;  // 0-based; rows 0 when not prefetched
    bool arrays = true;
    std::shared_ptr<ExcelAnswer> values;  // the range's values, row by row
    std::vector<uint8_t> formulas;         // 1 where the cell holds a formula
    bool Holds(int32_t row, int32_t column) const {
      return row >= row1 && row < row1 + rows && column >= col1 && column < col1 + columns;
    }
    size_t At(int32_t row, int32_t column) const {
      return static_cast<size_t>(row - row1) * static_cast<size_t>(columns) + static_cast<size_t>(column - col1);
    }
  };
  const UsedRange& Prefetch(IDSHEET sheet);
  std::map<IDSHEET, UsedRange> usedRanges_;

  // Large areas (host_tables.cpp). An area of more than kCellsReadWhole cells, or one that reaches
  // the sheet's last row or column, is held to the row and column after the sheet's used range
  // (never before its own first ones), that blank row or column standing for the tailRows or
  // tailColumns more up to the area's end: its cost follows the cells in use, its shape stays
  // whole. Nothing is clipped on a sheet whose used range cannot be told.
  static constexpr int64_t kCellsReadWhole = 65536;
  void ClipToUsedRange(IDSHEET sheet, XLREF12& area, int32_t& tailRows, int32_t& tailColumns);
  // The used range's last row and column (0-based; -1 when the sheet holds nothing, -2 when it
  // cannot be told), read once.
  std::pair<int32_t, int32_t> UsedEnd(IDSHEET sheet);
  std::map<IDSHEET, std::pair<int32_t, int32_t>> usedEnds_, keptEnds_;

  // A table reference ("items[cost]", "[@cost]", "items[[#this row],[cost]]") read as the area it
  // names for the formula's cell `at`, or as the error value the spreadsheet gives it (#REF! for a
  // table, column or part that does not exist, #VALUE! for the own row outside the data rows);
  // null with the error recorded when the spreadsheet cannot read it.
  CellNode* ReadTableReference(std::wstring_view text, const CellRef* at);
  // The name of the table holding the cell, empty when none does.
  std::wstring TableAt(const CellRef& cell);
  struct TableArea {
    std::wstring name;
    int32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // 1-based, the whole table
  };
  std::map<IDSHEET, std::vector<TableArea>> tables_;

  std::vector<IDSHEET> sheets_;
  std::vector<int8_t> transition_;  // per sheet number: -1 not read yet, else 0 or 1
  // Whether the formulas of the sheet of that number are followed.
  bool FollowsFormulasOn(uint8_t number) const { return !activeSheetOnly_ || number == activeSheet_; }
  IDispatch* application_ = nullptr;
  double version_ = 0;
  bool iteration_ = false;
  uint8_t activeSheet_ = 0;
  int32_t activeSheetIndex_ = 0;

  bool ReadVbaModules();
  ExternalNameTable* externalNames_ = nullptr;
  int32_t vbaState_ = 0;  // 0 not read yet, 1 read, 2 not readable
  std::vector<CComPtr<IDispatch>> vbaModules_;  // the code modules, workbook by workbook
};

// A range value as the array a macro function receives: rows x columns VARIANTs from 0 with
// exactSize, else (rows + 1) x (columns + 1) with row 0 and column 0 empty, so that the function
// indexes it from 1. Null for an element other than empty, Boolean, number or text.
SAFEARRAY* RangeValueToSafeArray(const TypedValue& range, bool exactSize);
// The element type of an array VARIANT type (VT_ARRAY with I2, I4, R4, R8, BSTR, DISPATCH, BOOL or
// VARIANT), VT_NULL for anything else.
VARTYPE ArrayVarTypeToElementType(VARTYPE vt);
// A VARIANT's value: numbers as Real, Boolean, text, error values (CVErr), empty as Real 0;
// arrays of numbers or VARIANTs of at most two dimensions as a range (a one-dimensional array is
// one column); false for anything else (objects, arrays of other kinds: the caller decides).
bool VariantToTypedValue(const VARIANT& v, TypedValue& out);
// A value the C API answered as a typed value: a scalar, or an array as a range value of its size;
// false when an array cannot be held.
bool XlValueToTypedValue(const XLOPER12& value, TypedValue& out);

// Numbers read from texts as the spreadsheet reads them (VALUE through the C API); on a sheet the
// reader finds evaluated with transition formula evaluation every text is 0.
class HostTextConverter : public TextConverter {
 public:
  bool CoerceText(int32_t mode, std::wstring_view text, TypedValue& out, const CellRef* cell) override;
  bool IsTransitionEvalSheet(uint8_t book, uint8_t sheet) override;
  HostWorkbookReader* reader = nullptr;
};

// The references a reference text joins by the intersection operator (blanks outside quoted sheet
// names and table brackets): "b4:d4 c3:c10" gives b4:d4 and c3:c10; one part for a plain reference.
std::vector<std::wstring_view> IntersectionParts(std::wstring_view text);

// A reference to one cell (0-based row and column) of a sheet.
XlValuePtr CellRefOf(IDSHEET sheet, int32_t row, int32_t column);

// A sheet name quoted for a reference text, apostrophes doubled: "'[Book1]O''Hara'!".
std::wstring QuotedSheetPrefix(std::wstring_view sheetName);

}  // namespace interp
