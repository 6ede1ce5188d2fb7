// Styles and Style: a workbook's named cell styles, with the number format a style gives the cells
// that have none of their own; the workbook's DeleteNumberFormat; and Range.Copy to a destination,
// which carries formulas (relative references moved), values, number formats, styles and comments,
// once or as copies side by side over the whole destination.
#include "model/cell_styles.h"
#include "om/objects.h"
#include "sheet/numfmt.h"

namespace sheet::om {
namespace {

using SO = StylesObject;
using ST = StyleObject;

const Member kStylesMembers[] = {
    Get<&SO::GetItem>(0, L"_Default", L"Index"),
    Get<&SO::GetApplication>(0x94, L"Application"),
    Get<&SO::GetCount>(0x76, L"Count"),
    Get<&SO::GetItem>(0xAA, L"Item", L"Index"),
    Get<&SO::Add>(0xB5, L"Add", L"Name,BasedOn"),
};

const Member kStyleMembers[] = {
    Get<&ST::GetName>(0, L"_Default"),
    Get<&ST::GetName>(0x6E, L"Name"),
    Get<&ST::GetApplication>(0x94, L"Application"),
    Prop<&ST::GetNumberFormat, &ST::PutNumberFormat>(0xC1, L"NumberFormat"),
    Prop<&ST::GetIncludeNumber, &ST::PutIncludeNumber>(0x1A0, L"IncludeNumber"),
};

std::wstring PutTextOf(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BSTR, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
}

// What Copy takes from one cell of the source.
struct CopiedCell {
  CellPos offset;  // from the source's top-left cell
  bool formula = false, unparsed = false;
  bool covered = false;  // a cell of an array formula other than its top-left one
  std::wstring text;  // the formula in R1C1 form, relative to the cell
  Value value;
  std::optional<Area> array;  // the array formula's area, on its top-left cell only
  std::wstring format, style, comment;
};

}  // namespace

std::span<const Member> StylesObject::Members() const { return kStylesMembers; }
std::span<const Member> StyleObject::Members() const { return kStyleMembers; }

void SO::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(NamedStyles(Live(book_)).size())); }

void SO::GetItem(Call& c) {
  Workbook& book = Live(book_);
  if (c.IsText(0)) {
    std::optional<NamedStyle> style = FindNamedStyle(book, c.Text(0));
    if (!style) Fail(L"Unable to get the Item property of the Styles class: no style is named \"" + c.Text(0) + L"\".");
    c.SetObject(Make<StyleObject>(app_, book_, style->name));
    return;
  }
  const std::vector<NamedStyle> all = NamedStyles(book);
  const int32_t index = c.Long(0);
  if (index < 1 || size_t(index) > all.size()) Fail(L"Unable to get the Item property of the Styles class.");
  c.SetObject(Make<StyleObject>(app_, book_, all[size_t(index - 1)].name));
}

void SO::Add(Call& c) {
  Workbook& book = Live(book_);
  const std::wstring name = c.Text(0);
  if (FindNamedStyle(book, name)) Fail(L"Add method of Styles class failed: a style named \"" + name + L"\" exists.");
  if (!AddNamedStyle(book, name)) Fail(L"Add method of Styles class failed: \"" + name + L"\" is not a style name.");
  c.SetObject(Make<StyleObject>(app_, book_, name));
}

NamedStyle ST::style() const {
  std::optional<NamedStyle> s = FindNamedStyle(Live(book_), name_);
  if (!s) Fail(L"The style \"" + name_ + L"\" no longer exists.");
  return *s;
}

void ST::GetName(Call& c) { c.SetText(style().name); }
void ST::GetNumberFormat(Call& c) { c.SetText(style().numberFormat); }
void ST::GetIncludeNumber(Call& c) { c.SetBool(style().includeNumber); }

void ST::PutNumberFormat(Call& c) {
  NamedStyle s = style();
  std::wstring code = PutTextOf(c);
  if (code.empty()) code = L"General";
  if (CompareTextNoCase(code, L"General") != 0 && !IsValidFormatCode(code))
    Fail(L"Unable to set the NumberFormat property of the Style class.");
  s.numberFormat = code;
  SetNamedStyle(Live(book_), s);
}

void ST::PutIncludeNumber(Call& c) {
  NamedStyle s = style();
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  s.includeNumber = v.boolVal != 0;
  SetNamedStyle(Live(book_), s);
}

void WorkbookObject::GetStyles(Call& c) { c.SetObject(Make<StylesObject>(app_, &book())); }

void WorkbookObject::DeleteNumberFormat(Call& c) {
  const std::wstring code = c.Text(0);
  if (!sheet::DeleteNumberFormat(book(), code))
    Fail(L"DeleteNumberFormat method of Workbook class failed: \"" + code + L"\" is not a custom number format.");
}

void RangeObject::Copy(Call& c) {
  const std::vector<RangeRef>& from = areas();
  if (from.size() != 1) Fail(L"That command cannot be used on multiple selections.");
  if (!c.Has(0)) Fail(L"Copy method of Range class failed: the clipboard is not available; give a Destination.");
  auto target = RangeAreasOf(c.Object(0));
  if (!target || target->empty()) throw ArgError(DISP_E_TYPEMISMATCH, 0);
  Session& s = S();
  Sheet& source = *from.front().sheet;
  const Area area = from.front().area;
  Sheet& destination = Live(target->front().sheet);
  const Area given = target->front().area;
  const CellPos to = given.TopLeft();
  // A destination a whole number of sources down and across is filled with copies of the source;
  // any other, a single cell too, takes the source once at its top-left cell.
  const bool tiled = given.Rows() % area.Rows() == 0 && given.Cols() % area.Cols() == 0;
  const int32_t down = tiled ? given.Rows() / area.Rows() : 1, across = tiled ? given.Cols() / area.Cols() : 1;
  if (int64_t(to.row) + area.Rows() > kMaxRows || int64_t(to.col) + area.Cols() > kMaxCols)
    Fail(L"Copy method of Range class failed: the destination runs off the sheet.");
  // Everything is read before anything is written, so that a destination overlapping the source
  // receives the source as it was.
  std::vector<CopiedCell> cells;
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t col = area.col1; col <= area.col2; ++col) {
      CopiedCell cell;
      cell.offset = {r - area.row1, col - area.col1};
      cell.format = OwnNumberFormat(source, r, col);
      cell.style = CellStyleName(source, r, col);
      cell.comment = source.Comment(r, col);
      if (source.HasFormula(r, col)) {
        cell.formula = true;
        cell.unparsed = source.IsUnparsedFormula(r, col);
        cell.value = source.GetValue(r, col);
        std::optional<Area> array = source.ArrayArea(r, col);
        if (array && !area.Contains(*array)) Fail(L"You cannot change part of an array.");
        cell.array = array;
        // The top-left cell carries the array formula.
        cell.covered = array && array->TopLeft() != CellPos{r, col};
        cell.text = cell.unparsed ? source.GetFormula(r, col) : source.GetFormula(r, col, RefStyle::R1C1);
      } else {
        cell.value = source.GetValue(r, col);
      }
      cells.push_back(std::move(cell));
    }
  const Area written{to.row, to.col, to.row + down * area.Rows() - 1, to.col + across * area.Cols() - 1};
  destination.ClearContents(written);
  // Each copy's top-left cell, row by row.
  std::vector<CellPos> corners;
  for (int32_t i = 0; i < down; ++i)
    for (int32_t j = 0; j < across; ++j) corners.push_back({to.row + i * area.Rows(), to.col + j * area.Cols()});
  for (const CellPos corner : corners)
    for (const CopiedCell& cell : cells) {
      const int32_t r = corner.row + cell.offset.row, col = corner.col + cell.offset.col;
      EditResult done;
      if (cell.covered) {
      } else if (cell.formula && cell.array) {
        const Area a{r, col, r + cell.array->Rows() - 1, col + cell.array->Cols() - 1};
        done = cell.unparsed ? destination.SetUnparsedArrayFormula(a, cell.text, cell.value)
                             : destination.SetArrayFormula(a, cell.text, RefStyle::R1C1);
      } else if (cell.formula) {
        done = cell.unparsed ? destination.SetUnparsedFormula(r, col, cell.text, cell.value)
                             : destination.SetFormula(r, col, cell.text, RefStyle::R1C1);
      } else if (!cell.value.IsBlank()) {
        done = destination.SetValue(r, col, cell.value);
      }
      if (!done) Fail(L"Copy method of Range class failed: " + done.reason);
    }
  for (const CellPos corner : corners)
    for (const CopiedCell& cell : cells) {
      const int32_t r = corner.row + cell.offset.row, col = corner.col + cell.offset.col;
      destination.SetNumberFormat(Area::Cell(r, col), cell.format);
      SetCellStyleName(destination, Area::Cell(r, col), cell.style);
      destination.SetComment(r, col, cell.comment);
    }
  s.Log(L"Range.Copy " + Describe() + L" " + ExternalAddress(s, *target, false, RefStyle::A1));
  c.SetBool(true);
}

}  // namespace sheet::om
