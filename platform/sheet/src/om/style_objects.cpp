// Styles and Style: a workbook's named cell styles, with the number format a style gives the cells
// that have none of their own; the workbook's DeleteNumberFormat; and Range.Copy to a destination,
// which carries formulas (relative references moved), values, number formats, styles and comments,
// once or as copies side by side over the whole destination, writing the cells in use only, all or
// nothing (see cell_writes.h).
#include <algorithm>

#include "model/cell_styles.h"
#include "om/cell_writes.h"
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

// A destination of several areas takes the source in each, as one write: a single cell goes into
// every area; a larger source into areas that each hold whole copies of it, else the spreadsheet's
// refusal of a paste on several selections.
void RangeObject::Copy(Call& c) {
  const std::vector<RangeRef>& from = areas();
  if (from.size() != 1) Fail(L"That command cannot be used on multiple selections.");
  if (!c.Has(0)) Fail(L"Copy method of Range class failed: the clipboard is not available; give a Destination.");
  auto target = RangeAreasOf(c.Object(0));
  if (!target || target->empty()) throw ArgError(DISP_E_TYPEMISMATCH, 0);
  Session& s = S();
  RefuseProtected(s, *target);
  Sheet& source = *from.front().sheet;
  const Area area = from.front().area;
  Sheet& destination = Live(target->front().sheet);
  struct Paste {
    CellPos to;
    int32_t down, across;
  };
  std::vector<Paste> pastes;
  std::vector<RangeRef> written;
  for (const RangeRef& t : *target) {
    const Area given = t.area;
    const CellPos to = given.TopLeft();
    // A destination a whole number of sources down and across is filled with copies of the source;
    // any other, a single cell too, takes the source once at its top-left cell.
    const bool tiled = given.Rows() % area.Rows() == 0 && given.Cols() % area.Cols() == 0;
    if (target->size() > 1 && !tiled) Fail(L"This action won't work on multiple selections.");
    const int32_t down = tiled ? given.Rows() / area.Rows() : 1, across = tiled ? given.Cols() / area.Cols() : 1;
    if (int64_t(to.row) + area.Rows() > kMaxRows || int64_t(to.col) + area.Cols() > kMaxCols)
      Fail(L"Copy method of Range class failed: the destination runs off the sheet.");
    pastes.push_back({to, down, across});
    written.push_back({&destination, Area{to.row, to.col, to.row + down * area.Rows() - 1, to.col + across * area.Cols() - 1}});
  }
  // Only the cells that hold something are copied; the rest of the destination is cleared as one
  // area. The copies of a tiled destination together cover at most the sheet: no overflow. Read
  // before anything is written, so that a destination overlapping the source receives the source
  // as it was.
  const CopiedCells copied = ReadCells(source, area, destination);
  int64_t copies = 0;
  for (const Paste& p : pastes) copies += int64_t(p.down) * p.across;
  const int64_t filled = int64_t(copied.cells.size()) * copies;
  if (filled > kMaxWrittenCells)
    Fail(L"Copy method of Range class failed: the copy would fill " + Grouped(filled) + L" cells, more than the " +
         Grouped(kMaxWrittenCells) + L" a copy may fill.");
  const int64_t formulas = copied.formulas * copies;
  if (formulas > kMaxWrittenFormulas)
    Fail(L"Copy method of Range class failed: the copy would write " + Grouped(formulas) +
         L" formulas, more than the " + Grouped(kMaxWrittenFormulas) + L" a copy may write.");
  int64_t links = 0;
  for (const CopiedMarks& m : copied.marks)
    if (m.formula && !m.covered) links += m.shared ? LinksOf(*m.shared) : LinksAtMost(m.text);
  RefuseOutOfMemory(formulas, links * copies, L"Copy method of Range class failed");
  WriteAllOrNothing(written, filled, [&] {
    for (const Paste& p : pastes) PasteCells(destination, copied, p.to, p.down, p.across);
  });
  s.Log(L"Range.Copy " + Describe() + L" " + ExternalAddress(s, *target, false, RefStyle::A1));
  c.SetBool(true);
}

}  // namespace sheet::om
