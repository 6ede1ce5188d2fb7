// Whole columns and rows held to the used range, and table references resolved for the formula's
// own cell, for the workbook reader over the spreadsheet's C API.
#include <algorithm>

#include "hostbridge/late_bound.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/host_reader.h"
#include "interp/values/error_codes.h"
#include "solve/xl_value.h"

namespace interp {

namespace {

constexpr int32_t kLastRow = 1048575, kLastColumn = 16383;  // 0-based
// The used range's end when the sheet cannot tell it.
constexpr int32_t kUnknownEnd = -2;

}  // namespace

std::pair<int32_t, int32_t> HostWorkbookReader::UsedEnd(IDSHEET sheet) {
  auto [it, added] = usedEnds_.try_emplace(sheet, kUnknownEnd, kUnknownEnd);
  if (!added) return it->second;
  // GET.DOCUMENT 10 and 12 of the sheet: its last used row and column (1-based, 0 when empty).
  XlValuePtr ref = CellRefOf(sheet, 0, 0);
  ExcelAnswer name;
  if (!ref || !name(xlSheetNm, ref.get()) || name.type() != xltypeStr) return it->second;
  XlValuePtr text = NewXlText(XlText(name.value()));
  auto edge = [&](int type) {
    XlValuePtr code = NewXlInt(type);
    ExcelAnswer answer;
    if (!code || !text || !answer(xlfGetDocument, code.get(), text.get()) || answer.type() != xltypeNum)
      return kUnknownEnd;
    return static_cast<int32_t>(answer.value().val.num) - 1;
  };
  const int32_t row = edge(10), column = edge(12);
  if (row != kUnknownEnd && column != kUnknownEnd) it->second = {row, column};
  return it->second;
}

void HostWorkbookReader::KeepInUsedRange(IDSHEET sheet, const XLREF12& area) {
  auto [it, added] = keptEnds_.try_emplace(sheet, area.rwLast, area.colLast);
  it->second = {std::max(it->second.first, area.rwLast), std::max(it->second.second, area.colLast)};
}

void HostWorkbookReader::ClipToUsedRange(IDSHEET sheet, XLREF12& area, int32_t& tailRows, int32_t& tailColumns) {
  tailRows = tailColumns = 0;
  const int64_t cells = static_cast<int64_t>(area.rwLast - area.rwFirst + 1) * (area.colLast - area.colFirst + 1);
  if (area.rwLast < kLastRow && area.colLast < kLastColumn && cells <= kCellsReadWhole) return;
  auto [lastRow, lastColumn] = UsedEnd(sheet);
  // Where the cells in use cannot be told, every cell is read.
  if (lastRow == kUnknownEnd) return;
  if (auto kept = keptEnds_.find(sheet); kept != keptEnds_.end()) {
    lastRow = std::max(lastRow, kept->second.first);
    lastColumn = std::max(lastColumn, kept->second.second);
  }
  // The first blank row (column) after the cells in use is held; it stands for the rest.
  if (area.rwLast > lastRow + 1) {
    const int32_t held = std::clamp(lastRow + 1, area.rwFirst, area.rwLast);
    tailRows = area.rwLast - held;
    area.rwLast = held;
  }
  if (area.colLast > lastColumn + 1) {
    const int32_t held = std::clamp(lastColumn + 1, area.colFirst, area.colLast);
    tailColumns = area.colLast - held;
    area.colLast = held;
  }
}

std::wstring HostWorkbookReader::TableAt(const CellRef& cell) {
  const IDSHEET sheet = SheetOf(cell.sheet);
  if (sheet == 0 || !application_) return {};
  auto [it, added] = tables_.try_emplace(sheet);
  if (added) {
    // The sheet's tables through its ListObjects: each one's name and whole area.
    const CComPtr<IDispatch> worksheet = WorksheetOf(cell.sheet);
    IDispatch* lists = nullptr;
    LONG count = 0;
    if (worksheet && SUCCEEDED(GetDispatchPropertyByName(worksheet, L"ListObjects", &lists)) && lists &&
        SUCCEEDED(GetLongPropertyByName(lists, L"Count", &count))) {
      for (LONG i = 1; i <= count; ++i) {
        IDispatch *table = nullptr, *area = nullptr, *rows = nullptr, *columns = nullptr;
        BSTR name = nullptr;
        LONG top = 0, left = 0, height = 0, width = 0;
        if (SUCCEEDED(GetDispatchItemByIndex(lists, L"Item", &table, i)) && table &&
            SUCCEEDED(GetStringPropertyByName(table, L"Name", &name)) && name &&
            SUCCEEDED(GetDispatchPropertyByName(table, L"Range", &area)) && area &&
            SUCCEEDED(GetLongPropertyByName(area, L"Row", &top)) &&
            SUCCEEDED(GetLongPropertyByName(area, L"Column", &left)) &&
            SUCCEEDED(GetDispatchPropertyByName(area, L"Rows", &rows)) && rows &&
            SUCCEEDED(GetLongPropertyByName(rows, L"Count", &height)) &&
            SUCCEEDED(GetDispatchPropertyByName(area, L"Columns", &columns)) && columns &&
            SUCCEEDED(GetLongPropertyByName(columns, L"Count", &width)))
          it->second.push_back({std::wstring(name, SysStringLen(name)), top, left, top + height - 1, left + width - 1});
        SysFreeString(name);
        for (IDispatch* object : {table, area, rows, columns})
          if (object) object->Release();
      }
    }
    if (lists) lists->Release();
  }
  for (const TableArea& t : it->second)
    if (cell.row >= t.row1 && cell.row <= t.row2 && cell.column >= t.col1 && cell.column <= t.col2) return t.name;
  return {};
}

CellNode* HostWorkbookReader::ReadTableReference(std::wstring_view text, const CellRef* at) {
  const size_t open = text.find(L'[');
  std::wstring table(text.substr(0, open));
  // Without a name: the table holding the formula; outside every table the reference is #REF!.
  if (table.empty() && at) table = TableAt(*at);
  // The own row ("[@cost]", "[#this row]") is the data rows' row of the formula's cell.
  bool thisRow = false;
  const std::wstring reference = table + TableRowAsData(text.substr(open), thisRow);
  XlValuePtr given = NewXlText(reference);
  ExcelAnswer area;
  if (!table.empty() && (!given || !area(xlfEvaluate | xlIntl, given.get()))) {
    RecordError(context_, kInterpUndefinedIdentifier, text, at);
    return nullptr;
  }
  int32_t error = 0;
  if (table.empty()) {
    error = xlerrRef;
  } else if (area.type() == xltypeErr) {
    // A column or part the table lacks: the error value the spreadsheet gives the reference.
    error = area.value().val.err;
  } else if (area.type() != xltypeRef || XlAreas(area.value()).size() != 1) {
    RecordError(context_, kInterpUndefinedIdentifier, text, at);
    return nullptr;
  } else if (thisRow) {
    XLOPER12& found = const_cast<XLOPER12&>(area.value());
    XLREF12& rows = found.val.mref.lpmref->reftbl[0];
    const int32_t row = at ? at->row - 1 : -1;
    if (row < rows.rwFirst || row > rows.rwLast) error = xlerrValue;
    else rows.rwFirst = rows.rwLast = row;
  }
  return error == 0 ? ReadReference(area.value(), at) : ErrorNode(error);
}

}  // namespace interp
