// A workbook reader for the interpreter's tests over a workbook of the stand-in spreadsheet: cells,
// formulas, blocks and defined names are read as the spreadsheet holds them (formulas in English A1
// form, values as last recalculated), sheets numbered from 1 in workbook order.
#pragma once
#include <string>
#include <string_view>

#include <sheet/workbook.h>

#include "interp/frontend/workbook_reader.h"

namespace testsupport {

class StandInReader : public interp::WorkbookReader {
 public:
  explicit StandInReader(sheet::Workbook& book) : book_(book) {}

  interp::CellNode* ReadCellNode(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text) override;
  interp::CellNode* ReadRangeNode(const interp::CellRange& range) override;
  bool IsExternalReference(std::wstring_view text) override;
  bool AllowsIteration() const override { return iteration; }

  // Whether the workbook is taken to allow iterative calculation.
  bool iteration = false;
  // Reads made through the workbook (nodes found in the table cost none).
  int reads = 0;

 private:
  interp::CellNode* ReadArea(sheet::Sheet& sheet, const sheet::Area& area);
  interp::CellNode* CellNodeAt(sheet::Sheet& sheet, int32_t row, int32_t column);
  // The node of the array formula over area: its formula and array flag; its value a block of the area.
  interp::CellNode* ArrayNode(sheet::Sheet& sheet, const sheet::Area& area);
  sheet::Workbook& book_;
};

// The interpreter's value of a stand-in spreadsheet value.
void ToTypedValue(const sheet::Value& value, interp::TypedValue& out);

}  // namespace testsupport
