// The model's cells as rectangles (see model_cells.h).
#include "model/model_cells.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/late_bound.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"

namespace {

// Turns the references in a sheet's hidden names into rectangles of row and column numbers, so
// that overlap and free space become plain integer comparisons. Each name's range is split into
// areas, and each area's external address is parsed into a CellBox. ModelCellBoxes gathers these
// boxes afresh from the names on every call; OverlapsModel tests a range against them, and
// FreeColumnArea adds the used range to find an empty column. Names that yield no range simply
// contribute no boxes.
constexpr LONG kLastRow = 1048576;
constexpr LONG kLastColumn = 16384;

// "$B$4", "$B", "$4" (the "$" optional): the column and the row, 0 where the part is missing.
bool ReadCorner(const CString& text, LONG& column, LONG& row) {
  column = row = 0;
  int i = 0;
  const int n = text.GetLength();
  if (i < n && text[i] == L'$') ++i;
  while (i < n && std::iswalpha(text[i])) column = column * 26 + (std::towupper(text[i++]) - L'A' + 1);
  if (i < n && text[i] == L'$') ++i;
  while (i < n && std::iswdigit(text[i])) row = row * 10 + (text[i++] - L'0');
  // Succeeds only when the whole text was consumed and at least one part was found: "$AB$4" gives
  // column 1*26+2 = 28 and row 4, while "$4" gives column 0 and row 4.
  return i == n && (column > 0 || row > 0);
}

// One area's external address, "[Book]Sheet!$B$4:$D$4" (whole rows and columns allowed).
bool ReadBox(const CString& address, CellBox& box) {
  // The last "!" is the separator, since a sheet name may itself contain one.
  const int bang = address.ReverseFind(L'!');
  if (bang < 0) return false;
  box.sheet = address.Left(bang);
  // Quotes appear only around some names, so they are dropped to let the sheet texts compare
  // equal.
  box.sheet.Remove(L'\'');
  const CString cells = address.Mid(bang + 1);
  const int colon = cells.Find(L':');
  LONG c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!ReadCorner(colon < 0 ? cells : cells.Left(colon), c1, r1)) return false;
  if (colon < 0) {
    c2 = c1;
    r2 = r1;
  } else if (!ReadCorner(cells.Mid(colon + 1), c2, r2)) {
    return false;
  }
  // A missing part means the full extent: "$B:$D" becomes columns 2 to 4 and rows 1 to 1048576.
  // min and max put the corners in order.
  box.left = c1 ? std::min(c1, c2) : 1;
  box.right = c1 ? std::max(c1, c2) : kLastColumn;
  box.top = r1 ? std::min(r1, r2) : 1;
  box.bottom = r1 ? std::max(r1, r2) : kLastRow;
  return true;
}

void AddBoxesOfName(Excel::CExcelNameCollection& names, const std::wstring& name, std::vector<CellBox>& out) {
  Excel::CExcelName item;
  if (!names.TryGetItem(name.c_str(), item)) return;
  try {
    // The definition begins with "=", which Mid(1) strips before the text is looked up as a range.
    const CString refersTo = item.GetRefersTo();
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(refersTo.Mid(1).GetString());
    const std::vector<CellBox> boxes = BoxesOf(range);
    out.insert(out.end(), boxes.begin(), boxes.end());
  } catch (const Excel::CComException&) {
    // A number or a formula: no cells of the model.
  }
}

}  // namespace

bool CellBox::Overlaps(const CellBox& o) const {
  // Corners are inclusive, so boxes that share a single edge cell overlap, while adjacent columns
  // do not.
  return sheet.CompareNoCase(o.sheet) == 0 && left <= o.right && o.left <= right && top <= o.bottom &&
         o.top <= bottom;
}

std::vector<CellBox> BoxesOf(Excel::CExcelRange& range) {
  std::vector<CellBox> boxes;
  try {
    Excel::CExcelRange areas = range.GetAreas();
    for (LONG a = 1, count = areas.GetCount(); a <= count; ++a) {
      CellBox box;
      if (ReadBox(areas.GetItem(static_cast<int>(a)).GetExternalAddress(), box)) boxes.push_back(box);
    }
  } catch (const Excel::CComException&) {
  }
  return boxes;
}

std::vector<CellBox> ModelCellBoxes(Excel::CExcelWorksheet& sheet) {
  std::vector<CellBox> boxes;
  Excel::CExcelNameCollection names = sheet.GetNames();
  AddBoxesOfName(names, ModelFormat::Name(kOptOpt), boxes);
  // Blocks are numbered without gaps from 0, so the first missing name ends the list.
  for (int k = 0;; ++k) {
    Excel::CExcelName item;
    if (!names.TryGetItem(ModelFormat::VariableBlockName(k).c_str(), item)) break;
    AddBoxesOfName(names, ModelFormat::VariableBlockName(k), boxes);
  }
  const double count = GetNameNumber(ModelFormat::Name(kOptNum).c_str(), sheet, 0);
  for (int k = 1; k <= count && k <= 1000000; ++k) {
    AddBoxesOfName(names, ModelFormat::LeftSideName(k), boxes);
    AddBoxesOfName(names, ModelFormat::RightSideName(k), boxes);
  }
  return boxes;
}

bool OverlapsModel(Excel::CExcelWorksheet& sheet, Excel::CExcelRange& range) {
  const std::vector<CellBox> model = ModelCellBoxes(sheet);
  for (const CellBox& box : BoxesOf(range))
    for (const CellBox& cell : model)
      if (box.Overlaps(cell)) return true;
  return false;
}

Excel::CExcelRange FreeColumnArea(Excel::CExcelWorksheet& sheet, LONG cells) {
  std::vector<CellBox> taken = ModelCellBoxes(sheet);
  IDispatch* used = nullptr;
  if (SUCCEEDED(GetDispatchPropertyByName(sheet.GetIDispatch(), L"UsedRange", &used)) && used) {
    Excel::CExcelRange usedRange(used, TRUE);
    const std::vector<CellBox> boxes = BoxesOf(usedRange);
    taken.insert(taken.end(), boxes.begin(), boxes.end());
  }
  // Only this sheet's cells count: the model's cells on other sheets are never in the way.
  Excel::CExcelRange origin = sheet.GetRange(L"A1");
  const std::vector<CellBox> own = BoxesOf(origin);
  LONG top = 0, right = 0, bottom = 0;
  for (const CellBox& box : taken) {
    if (own.empty() || box.sheet.CompareNoCase(own[0].sheet) != 0) continue;
    // 0 means no box has been counted yet, since real rows start at 1.
    top = top ? std::min(top, box.top) : box.top;
    right = std::max(right, box.right);
    bottom = std::max(bottom, box.bottom);
  }
  // With B3:D10 taken and 5 cells wanted, row is 3 and column is 5, giving E3:E7. If column 16384
  // were taken, or the cells ran past the last row, the area would start in column A at row 11
  // instead.
  LONG row = top ? top : 1, column = right + 1;
  if (column > kLastColumn || row + cells - 1 > kLastRow) {
    row = bottom + 1;
    column = 1;
  }
  if (row + cells - 1 > kLastRow) throw Excel::CComException(E_INVALIDARG);  // a full sheet
  Excel::CExcelRange first = origin.GetItemRC(static_cast<int>(row), static_cast<int>(column));
  Excel::CExcelRange last = origin.GetItemRC(static_cast<int>(row + cells - 1), static_cast<int>(column));
  return sheet.GetRangeFromCells(first, last);
}
