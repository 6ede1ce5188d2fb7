/*
 * Supplies what the row reports share: reading model names, turning recorded cells and right sides
 * into references, and grouping rows into outline blocks. WriteVariableItems and
 * WriteConstraintItems walk the record, let the caller's callback fill each row, and then advance
 * the cursor. In outline a block is opened before its first row and closed after the cursor has
 * passed its last, because its title names the whole range. ModelRows needs its record set before
 * it can resolve sheets.
 */
#include "reports/model_rows.h"

#include <cwchar>

#include "hostbridge/excel_application.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "reports/report_frame.h"

namespace Ambrel::Reports {

namespace {

// A right side's cell as the record keeps it: "R5C4" on the row's sheet, "'Data'!R5C4" on the
// sheet named (quotes inside the name doubled). `sheet` is empty for the row's sheet.
bool IsRowColumnReference(const CString& text, CString& sheet, int32_t& row, int32_t& column) {
  CString cell = text;
  sheet.Empty();
  // For 'It''s'!R5C4 the loop collects It's, stopping with i on the closing quote, and the rest
  // after "!" is the cell.
  if (!text.IsEmpty() && text[0] == L'\'') {
    int i = 1;
    for (; i < text.GetLength(); ++i) {
      if (text[i] != L'\'') {
        sheet += text[i];
      } else if (i + 1 < text.GetLength() && text[i + 1] == L'\'') {
        sheet += L'\'';
        ++i;
      } else {
        break;
      }
    }
    // An unclosed quote runs i to the end of the text and fails here, as does an empty name.
    if (sheet.IsEmpty() || i + 1 >= text.GetLength() || text[i + 1] != L'!') return false;
    cell = text.Mid(i + 2);
  }
  // swscanf is content with a matching start, so "R5C4+1" and "R5C4:R6C7" would both pass it; the
  // character test rejects them and leaves them to be handled as formulas.
  return std::swscanf(cell.GetString(), L"R%dC%d", &row, &column) == 2 && row > 0 && column > 0 &&
         cell.SpanIncluding(L"RC0123456789").GetLength() == cell.GetLength();
}

// A formula right side as the user reads it: the solve keeps its definition in R1C1 notation.
CString FormulaInUserStyle(const CString& text) {
  Excel::CExcelApplication& app = Excel::g_excelApp;
  // -4150 is Excel's R1C1 style and 1 is A1. A user working in R1C1 already reads the stored form,
  // and text without an "R" holds no such reference.
  if (app.GetReferenceStyle() == -4150 || text.Find(L'R') < 0) return text;
  try {
    VARIANT converted = app.ConvertFormula((L"=" + text).GetString(), -4150, 1);
    CString shown = text;
    // The "=" was added only for the conversion and is dropped again. A result that is not a
    // formula, such as an error value, leaves the stored text.
    if (converted.vt == VT_BSTR && converted.bstrVal && converted.bstrVal[0] == L'=') shown = converted.bstrVal + 1;
    VariantClear(&converted);
    return shown;
  } catch (Excel::CComException&) {
    return text;
  }
}

CString BlockRange(const CString& firstRef, const CString& lastRef) {
  Excel::CExcelApplication& app = Excel::g_excelApp;
  return app.GetRangeFromCells(app.GetRange(firstRef.GetString()), app.GetRange(lastRef.GetString()))
      .GetExternalAddressLocal();
}

}  // namespace

// The comment is a name defined as a string constant: ="say ""hi""" comes back as say "hi". A
// missing name gives an empty text.
CString ReadComment(Excel::CExcelWorksheet& sheet, const std::wstring& name) {
  Excel::CExcelName item;
  if (!sheet.GetNames().TryGetItem(name.c_str(), item)) return CString();
  CString text = item.GetRefersToLocal();
  if (text.Left(1) == L"=") text = text.Mid(1);
  if (text.GetLength() >= 2 && text[0] == L'"' && text[text.GetLength() - 1] == L'"') {
    text = text.Mid(1, text.GetLength() - 2);
    text.Replace(L"\"\"", L"\"");
  }
  return text;
}

// Counts runs of equal neighbouring numbers, not distinct ones: 1, 1, 2, 1 makes 3, matching how
// the item loops open blocks. With a count of 0 the items are not touched.
int32_t CountBlocks(const ResultItem* items, int32_t count) {
  int32_t blocks = 0;
  for (int32_t i = 0; i < count; ++i)
    if (i == 0 || items[i].number != items[i - 1].number) ++blocks;
  return blocks;
}

CString TargetCellLine(Excel::CExcelWorksheet& modelSheet) {
  const int32_t goal = static_cast<int32_t>(GetNameNumber(L"solver_typ", modelSheet, 1));
  // A goal outside 1 to 3 leaves the parentheses empty.
  const UINT goalText = goal == 1 ? 2042 : goal == 2 ? 2043 : goal == 3 ? 2044 : 0;
  return ReportString(2045) + L" (" + (goalText ? ReportString(goalText) : CString()) + L")";
}

// Empty means the model has no target name. Otherwise the text loses its leading "=" so that
// callers can pass it to GetRange.
CString ReadTargetReference(Excel::CExcelWorksheet& modelSheet) {
  CString target;
  Excel::CExcelName name;
  if (modelSheet.GetNames().TryGetItem(L"solver_opt", name)) {
    target = name.GetRefersToLocal();
    if (target.Left(1) == L"=") target = target.Mid(1);
  }
  return target;
}

CString RelationText(int32_t code) {
  static const wchar_t* const texts[] = {L"<=", L"=", L">=", L"=integer", L"=binary", L"=alldifferent", L"=conic",
                                         L"=conic-r"};
  return code >= 1 && code <= 8 ? CString(texts[code - 1]) : CString();
}

// Each id is looked up once and kept. The name is resolved in the active workbook, so the model's
// workbook has to be the active one at first use.
Excel::CExcelWorksheet& ModelRows::SheetOf(IDSHEET id) {
  auto it = m_sheets.find(id);
  if (it != m_sheets.end()) return it->second;
  const CString name = LookupSheetName(*m_record, id);
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveWorkbook().GetWorksheets().GetItem(name.GetString());
  return m_sheets.emplace(id, sheet).first->second;
}

CString ModelRows::CellRef(const ResultItem& item) {
  // The record counts rows and columns from 0 and Excel from 1, so row 4, column 1 becomes B5.
  return SheetOf(item.sheet).GetRange(L"A1").GetItemRC(item.row + 1, item.column + 1).GetExternalAddressLocal();
}

// Gives two texts: the result is for use as a reference, `shown` is for the reader. For a cell
// they are its external address and its display form; for a constant or formula they are the same
// text, which WriteConstraintItems uses to tell the cases apart.
CString RightSideOnSheet(Excel::CExcelWorksheet& sheet, const CString& stored, CString& shown) {
  CString text = stored;
  if (text.Left(1) == L"=") text = text.Mid(1);
  int32_t row = 0, column = 0;
  CString sheetName;
  if (!IsRowColumnReference(text, sheetName, row, column)) {
    shown = FormulaInUserStyle(text);
    return shown;
  }
  Excel::CExcelWorksheet own =
      sheetName.IsEmpty() ? sheet : Excel::g_excelApp.GetActiveWorkbook().GetWorksheets().GetItem(sheetName.GetString());
  const CString ref = own.GetRange(L"A1").GetItemRC(row, column).GetExternalAddressLocal();
  shown = GetReferenceText(ref, CString());
  return ref;
}

CString ModelRows::RightSide(const ResultItem& item, CString& shown) {
  // A null right side becomes an empty text, which comes back empty in both forms.
  return RightSideOnSheet(SheetOf(item.sheet), item.text ? CString(item.text) : CString(), shown);
}

void ModelRows::NumberFormatFrom(const CString& ref, int32_t row, int32_t column) {
  VARIANT format = Excel::g_excelApp.GetRange(ref.GetString()).GetNumberFormat();
  m_cache.AddNumberFormat(row, column, format);
  VariantClear(&format);
}

void ModelRows::OpenBlock(Block& block, int32_t number, IDSHEET sheet, TableCursor& cursor) {
  block = Block{};
  block.open = true;
  block.number = number;
  block.sheet = sheet;
  // The title needs the block's last cell, which is not known yet, so its row is only reserved
  // here.
  block.titleRow = cursor.Row();
  cursor.Skip(1);  // the title row, written when the block closes
}

void ModelRows::CloseBlock(Block& block, const CString& title, TableCursor& cursor) {
  m_cache.SetText(block.titleRow, 2, title.GetString());
  m_cache.AddHeadingCell(block.titleRow, 2);
  // Relies on the cursor standing just below the block's last row. With the title in row 12 and
  // three items in 13 to 15, the cursor is at 16 and the group covers 13 to 15; the skip then
  // leaves row 16 empty.
  m_cache.AddGroup(RectangleAddress(block.titleRow + 1, 2, cursor.Row() - 1, 2).GetString());
  cursor.Skip(1);
  block.open = false;
}

void ModelRows::CloseVariableBlock(Block& block, TableCursor& cursor) {
  if (!block.open) return;
  const CString range = BlockRange(block.firstRef, block.lastRef);
  const int32_t nameNumber = FindVariableBlock(block.number - 1);
  CloseBlock(block,
             GetReferenceText(range, CString()) + L"   " +
                 ReadComment(m_modelSheet, ModelFormat::BlockCommentName(nameNumber)),
             cursor);
}

// Call this before taking cursor.Row() for the item, since opening a block uses up a row for the
// title.
void ModelRows::EnterVariableRow(Block& block, const ResultItem& item, const CString& ref, TableCursor& cursor) {
  if (!block.open || block.number != item.number) {
    CloseVariableBlock(block, cursor);
    OpenBlock(block, item.number, item.sheet, cursor);
    block.firstRef = ref;
  }
  block.lastRef = ref;
}

// Call this after cursor.NextRow(), with null for `next` at the last item, so that the final block
// is closed too.
void ModelRows::LeaveVariableRow(Block& block, const ResultItem* next, TableCursor& cursor) {
  if (!next || next->number != block.number) CloseVariableBlock(block, cursor);
}

void ModelRows::CloseConstraintBlock(Block& block, TableCursor& cursor) {
  if (!block.open) return;
  const CString range = BlockRange(block.firstRef, block.lastRef);
  // A right side that is a cell shows the cells from the block's first to its last right side.
  CString rhs = block.firstRhs;
  // First and last right sides in D5 and D8 show as the range D5 to D8, and one cell shared by the
  // rows shows as itself. A constant or formula is shown as the block's first row has it.
  if (block.rhsIsReference)
    rhs = GetReferenceText(block.firstRhs == block.lastRhs ? block.firstRhs : BlockRange(block.firstRhs, block.lastRhs),
                           CString());
  CloseBlock(block,
             GetReferenceText(range, CString()) + block.relation + rhs + L"   " +
                 ReadComment(m_modelSheet, ModelFormat::ConstraintCommentName(block.number)),
             cursor);
}

bool WriteVariableItems(RowReportState& s, const std::function<bool()>& tick, const VariableRowWriter& row) {
  TableCursor& cursor = *s.m_cursor;
  ModelRows::Block block;
  for (int32_t i = 0; i < s.m_view.variables; ++i) {
    // A stop here leaves an open block without its title or group, so the caller must not go on to
    // finish the report.
    if (!tick()) return false;
    const ResultItem& item = s.m_record->variableItems[i];
    const CString ref = s.m_rows.CellRef(item);
    if (s.m_outline) {
      if (!block.open || block.number != item.number) {
        s.m_rows.CloseVariableBlock(block, cursor);
        s.m_rows.OpenBlock(block, item.number, item.sheet, cursor);
        block.firstRef = ref;
      }
      block.lastRef = ref;
    }
    row(i, ref, cursor.Row());
    cursor.NextRow();
    // Tested first so that the item after the last one is not read.
    const bool last = i + 1 == s.m_view.variables;
    if (s.m_outline && (last || s.m_record->variableItems[i + 1].number != block.number))
      s.m_rows.CloseVariableBlock(block, cursor);
  }
  return true;
}

bool WriteConstraintItems(RowReportState& s, const std::function<bool()>& tick, const ConstraintRowWriter& row) {
  TableCursor& cursor = *s.m_cursor;
  ModelRows::Block block;
  for (int32_t j = 0; j < s.m_view.rows; ++j) {
    if (!tick()) return false;
    const ResultItem& item = s.m_record->rowItems[j];
    const CString ref = s.m_rows.CellRef(item);
    CString rhsShown, rhsRef;
    // Other kinds have no right side to resolve; both texts stay empty and the block's title then
    // ends with the relation.
    if (item.kind >= 1 && item.kind <= 3) rhsRef = s.m_rows.RightSide(item, rhsShown);
    if (s.m_outline) {
      // No earlier block needs closing here, because the end of the loop closes one whenever the
      // next number differs.
      if (!block.open || block.number != item.number) {
        s.m_rows.OpenBlock(block, item.number, item.sheet, cursor);
        block.firstRef = ref;
        block.firstRhs = rhsRef;
        // A cell is recognised by its external address differing from the shown text, or by the
        // "!" in it. A constant such as 100 comes back the same in both and has no "!".
        block.rhsIsReference = rhsRef != rhsShown || rhsRef.Find(L'!') >= 0;
      }
      block.lastRef = ref;
      block.lastRhs = rhsRef;
      block.relation = RelationText(item.kind);
    }
    row(j, ref, rhsShown, cursor.Row());
    cursor.NextRow();
    const bool last = j + 1 == s.m_view.rows || s.m_record->rowItems[j + 1].number != item.number;
    if (s.m_outline && last) s.m_rows.CloseConstraintBlock(block, cursor);
  }
  return true;
}

// Each block costs two rows beyond its items, the title and the empty row after it. From row 11
// with 5 fixed rows, 10 variables in 2 blocks and 6 constraints in 3 blocks need 11 + 5 + 10 + 6 +
// 4 + 6 = 42, which must stay below the limit. The sum is 64-bit so that large counts cannot
// overflow it.
bool OutlineFits(const RowReportState& s, int32_t firstRow, int32_t fixedRows) {
  const ReportRecordView& v = s.m_view;
  const int64_t needed = int64_t(firstRow) + fixedRows + v.variables + v.rows +
                         2 * int64_t(CountBlocks(v.record->variableItems, v.variables)) +
                         2 * int64_t(CountBlocks(v.record->rowItems, v.rows));
  return needed < s.m_frame.RowLimit();
}

}  // namespace Ambrel::Reports
