/*
 * Reads cells, blocks, array formulas and defined names of one workbook into the interpreter's
 * node table. ReadCellNode resolves a text and ReadRangeNode takes coordinates; both hand areas to
 * ReadArea, which sends a single cell to CellNodeAt and builds a block node for anything larger. A
 * cell inside an array formula is tied to one shared node from ArrayNode. Nodes are looked up by a
 * text key before they are made, so a repeated read returns the node already in the table. The
 * inherited nodes_ must be set, or both entry points return null, while context_ may be null.
 */
#include "support/stand_in_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "interp/frontend/cell_node.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace testsupport {

using interp::CellNode;
using interp::CellRange;

void ToTypedValue(const sheet::Value& value, interp::TypedValue& out) {
  if (value.IsNumber()) out.SetReal(value.number());
  else if (value.IsText()) out.SetString(value.text());
  else if (value.IsBoolean()) out.SetBool(value.boolean() ? 1 : 0);
  else if (value.IsError()) out.SetError(static_cast<int32_t>(value.error()));
  else out.SetScalar(interp::kKindEmpty, 0);
}

namespace {

// Puts the sheet number before the address, so the same address on two sheets gives two keys:
// sheet 2 gives the prefix s2!. The longest int32_t needs 11 characters, which fits the buffer.
std::wstring Key(int32_t sheetIndex, const std::wstring& address) {
  wchar_t prefix[24];
  std::swprintf(prefix, 24, L"s%d!", sheetIndex);
  return prefix + address;
}

// Turns the spreadsheet's zero-based area into the interpreter's range counted from 1: rows 0 to 2
// of column 1 become rows 1 to 3 of column 2. ReadRangeNode does the reverse.
CellRange RangeOf(int32_t sheetIndex, const sheet::Area& area) {
  return CellRange{0, static_cast<uint8_t>(sheetIndex), area.row1 + 1, static_cast<int16_t>(area.col1 + 1), area.row2 + 1,
                   static_cast<int16_t>(area.col2 + 1)};
}

}  // namespace

bool StandInReader::IsExternalReference(std::wstring_view text) {
  const size_t bang = text.find(L'!');
  if (bang == std::wstring_view::npos) return false;
  const size_t open = text.find(L'[');
  // The brackets must open before the first exclamation mark: in [Book2]Sheet1!A1 they open at 0
  // and the mark is at 13, so the text is external.
  if (open != std::wstring_view::npos && open < bang && text.find(L']', open) != std::wstring_view::npos) {
    interp::RecordDiagnostic(context_, interp::kDiagExternalWorkbook, {}, context_ ? context_->currentCell : nullptr);
    return true;
  }
  // Without brackets only the part before the mark is searched, so Data.xlsx!Rate is external
  // because .xlsx contains .xls. This route records no diagnostic.
  const std::wstring_view head = text.substr(0, bang);
  return head.find(L".xls") != std::wstring_view::npos || head.find(L".xla") != std::wstring_view::npos;
}

CellNode* StandInReader::ArrayNode(sheet::Sheet& sheet, const sheet::Area& area) {
  const int32_t sheetIndex = sheet.index() + 1;
  const CellRange range = RangeOf(sheetIndex, area);
  // The braces keep this key apart from that of an ordinary block node over the same range.
  const std::wstring key = Key(sheetIndex, L"{" + FormatRangeText(range) + L"}");
  if (CellNode* node = nodes_->Find(key)) return node;
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->arrayArea = range;
  // The cells of an array formula share one formula, so the top-left cell supplies it.
  node->SetFormulaText(sheet.GetFormula(area.row1, area.col1));
  node->formula->arrayFormula = true;
  if (!node->value.ResizeRange(area.Rows(), area.Cols())) return nullptr;
  for (int32_t i = 0; i < area.Rows(); ++i)
    for (int32_t j = 0; j < area.Cols(); ++j) {
      node->value.Element(i, j).SetContext(context_);
      ToTypedValue(sheet.GetValue(area.row1 + i, area.col1 + j), node->value.Element(i, j));
    }
  return node;
}

CellNode* StandInReader::CellNodeAt(sheet::Sheet& sheet, int32_t row, int32_t column) {
  const int32_t sheetIndex = sheet.index() + 1;
  const CellRange range = RangeOf(sheetIndex, sheet::Area::Cell(row, column));
  const std::wstring key = Key(sheetIndex, FormatRangeText(range));
  if (CellNode* node = nodes_->Find(key)) return node;
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->SetCellReference(range);
  ToTypedValue(sheet.GetValue(row, column), node->value);
  if (const auto area = sheet.ArrayArea(row, column)) {
    // A cell of an array formula shows its element of the formula's result.
    CellNode* source = ArrayNode(sheet, *area);
    if (!source) return nullptr;
    node->arraySource = source;
    // The position is counted from the area's corner: for an area starting at row 4, column 2, the
    // cell at row 5, column 2 is element 1, 0.
    node->arrayRow = row - area->row1;
    node->arrayColumn = column - area->col1;
    node->precedents.AddUnique(source);
  } else if (sheet.HasFormula(row, column)) {
    node->SetFormulaText(sheet.GetFormula(row, column));
  }
  // Single cells enter this list; the block, array and name nodes made in this reader do not.
  nodes_->cellList.push_back(node);
  return node;
}

CellNode* StandInReader::ReadArea(sheet::Sheet& sheet, const sheet::Area& area) {
  ++reads;
  if (area.IsCell()) return CellNodeAt(sheet, area.row1, area.col1);
  const int32_t sheetIndex = sheet.index() + 1;
  const CellRange range = RangeOf(sheetIndex, area);
  const std::wstring key = Key(sheetIndex, FormatRangeText(range));
  if (CellNode* node = nodes_->Find(key)) return node;
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->SetCellReference(range);
  // A whole column or row is held as the workbook reader holds it: to the sheet's used range and
  // the blank row (column) after it, which stands for the rest of the sheet.
  const std::optional<sheet::Area> used = sheet.UsedRange();
  int32_t row2 = area.row2, col2 = area.col2;
  // With rows 0 to 9 used, a whole column is cut to row 10, so 11 rows are held. If the area
  // starts below the used range, the clamp leaves its first row, so at least one row remains.
  if (area.row2 == sheet::kMaxRows - 1) row2 = std::clamp(used ? used->row2 + 1 : 0, area.row1, area.row2);
  if (area.col2 == sheet::kMaxCols - 1) col2 = std::clamp(used ? used->col2 + 1 : 0, area.col1, area.col2);
  const int32_t rows = row2 - area.row1 + 1, columns = col2 - area.col1 + 1;
  // Past 65,536 cells read at once its blank rows share one row, as the workbook reader holds them.
  const bool large = rows > std::max(1, 65536 / columns);
  if (large ? !node->value.ResizeBlankRange(rows, columns, context_) : !node->value.ResizeRange(rows, columns))
    return nullptr;
  // Records how many rows and columns were cut off above; both are 0 for an area that was not
  // shortened.
  node->value.SetTail(area.row2 - row2, area.col2 - col2);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const sheet::Value value = sheet.GetValue(area.row1 + i, area.col1 + j);
      // Blank cells of a large block are left as ResizeBlankRange made them, so HeldElement is
      // asked only for cells with content.
      if (large && value.IsBlank()) continue;
      interp::TypedValue& element = node->value.HeldElement(i, j);
      element.SetContext(context_);
      ToTypedValue(value, element);
    }
  // Formula cells get nodes of their own, precedents of the block, column by column.
  for (int32_t j = 0; j < columns; ++j)
    for (int32_t i = 0; i < rows; ++i)
      if (sheet.HasFormula(area.row1 + i, area.col1 + j)) {
        // CellNodeAt is called directly rather than through ReadArea, so the formula cells of a
        // block add nothing to reads.
        CellNode* member = CellNodeAt(sheet, area.row1 + i, area.col1 + j);
        if (!member) return nullptr;
        node->precedents.AddUnique(member);
      }
  return node;
}

CellNode* StandInReader::ReadCellNode(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text) {
  // Once an error is recorded nothing more is read, which keeps later failures from piling onto
  // the first.
  if (!nodes_ || (context_ && context_->errorCount != 0)) return nullptr;
  const interp::CellRef* at = context_ ? context_->currentCell : nullptr;
  if (bookNumber != 0) {
    interp::RecordError(context_, interp::kInterpOleError, L"Workbook Index !", at);
    return nullptr;
  }
  if (sheetIndex > static_cast<int32_t>(book_.SheetCount())) {
    interp::RecordError(context_, interp::kInterpOleError, L"Worksheet Index !", at);
    return nullptr;
  }
  // Tested before the text is resolved, so a reference to another workbook is reported as such and
  // not as an undefined identifier.
  if (IsExternalReference(text)) {
    // Other workbooks are neither open nor opened here.
    interp::RecordError(context_, interp::kInterpExternalWorkbook, text, at);
    return nullptr;
  }
  // Sheet numbers start at 1, so 1 selects sheet(0); 0 or less means the active sheet.
  sheet::Sheet* sheet = sheetIndex > 0 ? &book_.sheet(static_cast<size_t>(sheetIndex - 1)) : book_.activeSheet();
  const auto areas = book_.app().ResolveReference(text, sheet);
  if (areas && !areas->empty()) {
    if (areas->size() > 1) {
      interp::RecordError(context_, interp::kInterpMultiArea, {}, at);
      return nullptr;
    }
    const sheet::RangeRef& ref = areas->front();
    // A text can also resolve to a sheet of another workbook in the same application, which this
    // reader does not serve.
    if (!ref.sheet || &ref.sheet->workbook() != &book_) {
      interp::RecordError(context_, interp::kInterpExternalWorkbook, {}, at);
      return nullptr;
    }
    return ReadArea(*ref.sheet, ref.area);
  }
  // Names come second: a text that resolves to an area is never looked up as a name.
  if (sheet::DefinedName* name = book_.ResolveName(text, sheet)) {
    // Real sheets are numbered from 1, so the s0 prefix cannot collide with the key of a cell or
    // block.
    const std::wstring key = L"s0!" + std::wstring(text);
    if (CellNode* node = nodes_->Find(key)) return node;
    CellNode* node = nodes_->FindOrAdd(key);
    if (!node) return nullptr;
    ++reads;
    node->SetFormulaText(name->RefersTo());
    ToTypedValue(name->Evaluate(), node->value);
    return node;
  }
  interp::RecordError(context_, interp::kInterpUndefinedIdentifier, text, at);
  return nullptr;
}

CellNode* StandInReader::ReadRangeNode(const CellRange& range) {
  // Out-of-range input returns null without recording an error, unlike in ReadCellNode.
  if (!nodes_ || range.book != 0 || range.sheet < 1 || range.sheet > book_.SheetCount()) return nullptr;
  sheet::Sheet& sheet = book_.sheet(range.sheet - 1u);
  return ReadArea(sheet, sheet::Area{range.firstRow - 1, range.firstColumn - 1, range.lastRow - 1, range.lastColumn - 1});
}

}  // namespace testsupport
