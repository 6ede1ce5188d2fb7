// The workbook reader of the add-in: reads the cells, ranges and defined names the model's formulas
// name through the spreadsheet's C API (references by TEXTREF, values by coercion, formulas by
// GET.FORMULA converted to A1 form), and numbers the sheets it meets in the order it meets them.
#pragma once
#include <ole2.h>
#include <xlcall.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interp/frontend/workbook_reader.h"
#include "interp/values/interpreter_context.h"

namespace interp {

class HostWorkbookReader : public WorkbookReader {
 public:
  // The sheet number (1-based, at most 255) the reader gives a sheet, or 0 when no more fit.
  uint8_t SheetNumber(IDSHEET sheet);
  IDSHEET SheetOf(uint8_t number) const;

  CellNode* ReadCellNode(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text) override;
  CellNode* ReadRangeNode(const CellRange& range) override;
  bool IsExternalReference(std::wstring_view text) override;

  // The formula text (English A1 form) or, for a constant, the constant's text of every cell of
  // a range, row by row; false when a cell cannot be read.
  bool ReadFormulaTexts(const CellRange& range, std::vector<std::wstring>& texts) const;

  // Reads a block of a sheet (0-based rows and columns) into its node.
  CellNode* ReadArea(IDSHEET sheet, int32_t row1, int32_t col1, int32_t row2, int32_t col2);

  // The spreadsheet's Application object, which tells the area of an array formula.
  void SetApplication(IDispatch* application) { application_ = application; }

 private:
  CellNode* ReadCell(IDSHEET sheet, int32_t row, int32_t column);
  // The node of the array formula a cell belongs to: one node over the formula's whole area,
  // holding its formula text and the values the spreadsheet shows; null with an error recorded.
  CellNode* ReadArrayNode(IDSHEET sheet, uint8_t number, int32_t row, int32_t column, int32_t& row1, int32_t& col1);
  std::wstring QualifiedText(uint8_t sheetNumber, std::wstring_view text) const;

  std::vector<IDSHEET> sheets_;
  IDispatch* application_ = nullptr;
};

// Numbers read from texts as the spreadsheet reads them (VALUE through the C API).
class HostTextConverter : public TextConverter {
 public:
  bool CoerceText(int32_t mode, std::wstring_view text, TypedValue& out, const CellRef* cell) override;
  bool IsTransitionEvalSheet(uint8_t, uint8_t) override { return false; }
};

// A sheet name quoted for a reference text, apostrophes doubled: "'[Book1]O''Hara'!".
std::wstring QuotedSheetPrefix(std::wstring_view sheetName);

}  // namespace interp
