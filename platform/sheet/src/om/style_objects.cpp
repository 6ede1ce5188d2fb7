// Styles and Style: a workbook's named cell styles, with the number format a style gives the cells
// that have none of their own; the workbook's DeleteNumberFormat; and Range.Copy to a destination,
// which carries formulas (relative references moved), values, number formats, styles and comments,
// once or as copies side by side over the whole destination, writing the cells in use only.
#include <algorithm>

#include "model/cell_store.h"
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

// Range.Copy fills at most this many cells with what the source holds, as many as an array
// formula may cover, and writes at most a column's worth of formulas: one cell copied over the
// whole sheet (2^34 cells) is refused before anything is written, where holding it would exhaust
// memory. A value costs the sheet tens of bytes, a formula about 2 KB (a million take 2 GB).
constexpr int64_t kMaxCopiedCells = int64_t(4) * 1024 * 1024;
constexpr int64_t kMaxCopiedFormulas = kMaxRows;

// 17179869184 -> "17,179,869,184".
std::wstring Grouped(int64_t n) {
  const std::wstring digits = std::to_wstring(n);
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return out;
}

// What Copy takes from one cell of the source: its value, and in a record of their own (most
// cells hold a value alone) the rest.
struct CopiedCell {
  CellPos offset;  // from the source's top-left cell
  Value value;
  size_t more = 0;  // 1 + the index of its CopiedMarks; 0 for a value alone
};
struct CopiedMarks {
  bool formula = false, unparsed = false;
  bool covered = false;  // a cell of an array formula other than its top-left one
  std::wstring text;     // the formula in R1C1 form, relative to the cell
  std::optional<Area> array;  // the array formula's area, on its top-left cell only
  std::wstring format, style, comment;  // each empty when the cell has none ("Normal" for the style)
};

// The cells of an area that hold something a copy carries, row by row: only the cells the sheet
// stores or styles are visited, so a whole column costs what it holds.
std::vector<CellPos> HeldCells(const Sheet& sheet, const Area& area) {
  const CellStore& store = sheet.store();
  std::vector<CellPos> cells;
  store.ForEachStored(area, [&](int32_t r, int32_t c) {
    const CellExtra* ex = store.Extra(r, c);
    if (store.Kind(r, c) != CellKind::Blank || (ex && ex->Marked())) cells.push_back({r, c});
  });
  const std::vector<CellPos> styled = StyledCells(sheet, area);
  cells.insert(cells.end(), styled.begin(), styled.end());
  std::sort(cells.begin(), cells.end(),
            [](const CellPos& a, const CellPos& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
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
  // Only the cells that hold something are copied; the rest of the destination is cleared as one
  // area. The copies of a tiled destination together cover at most the sheet: no overflow.
  const std::vector<CellPos> held = HeldCells(source, area);
  const int64_t copies = int64_t(down) * across;
  const int64_t filled = int64_t(held.size()) * copies;
  if (filled > kMaxCopiedCells)
    Fail(L"Copy method of Range class failed: the copy would fill " + Grouped(filled) + L" cells, more than the " +
         Grouped(kMaxCopiedCells) + L" a copy may fill.");
  // An array formula is one formula however many cells it covers.
  const int64_t formulas = copies * std::count_if(held.begin(), held.end(), [&](const CellPos& p) {
                             const CellExtra* ex = source.store().Extra(p.row, p.col);
                             return ex && ex->formula;
                           });
  if (formulas > kMaxCopiedFormulas)
    Fail(L"Copy method of Range class failed: the copy would write " + Grouped(formulas) +
         L" formulas, more than the " + Grouped(kMaxCopiedFormulas) + L" a copy may write.");
  // Everything is read before anything is written, so that a destination overlapping the source
  // receives the source as it was.
  std::vector<CopiedCell> cells;
  std::vector<CopiedMarks> marks;
  cells.reserve(held.size());
  for (const CellPos p : held) {
    const int32_t r = p.row, col = p.col;
    CopiedCell cell{{r - area.row1, col - area.col1}, source.GetValue(r, col)};
    CopiedMarks m;
    m.format = OwnNumberFormat(source, r, col);
    m.style = CellStyleName(source, r, col);
    if (m.style == L"Normal") m.style.clear();
    m.comment = source.Comment(r, col);
    if (source.HasFormula(r, col)) {
      m.formula = true;
      m.unparsed = source.IsUnparsedFormula(r, col);
      std::optional<Area> array = source.ArrayArea(r, col);
      if (array && !area.Contains(*array)) Fail(L"You cannot change part of an array.");
      m.array = array;
      // The top-left cell carries the array formula.
      m.covered = array && array->TopLeft() != CellPos{r, col};
      m.text = m.unparsed ? source.GetFormula(r, col) : source.GetFormula(r, col, RefStyle::R1C1);
    }
    if (m.formula || !m.format.empty() || !m.style.empty() || !m.comment.empty()) {
      marks.push_back(std::move(m));
      cell.more = marks.size();
    }
    cells.push_back(std::move(cell));
  }
  const Area written{to.row, to.col, to.row + down * area.Rows() - 1, to.col + across * area.Cols() - 1};
  destination.ClearContents(written);
  destination.ClearFormatsAndComments(written);
  SetCellStyleName(destination, written, L"Normal");
  // Each copy, row by row; a source that holds nothing leaves the cleared area.
  for (int32_t i = 0; i < down && !cells.empty(); ++i)
    for (int32_t j = 0; j < across; ++j)
      for (const CopiedCell& cell : cells) {
        const int32_t r = to.row + i * area.Rows() + cell.offset.row, col = to.col + j * area.Cols() + cell.offset.col;
        const CopiedMarks* m = cell.more ? &marks[cell.more - 1] : nullptr;
        EditResult done;
        if (!m || !m->formula) {
          if (!cell.value.IsBlank()) done = destination.SetValue(r, col, cell.value);
        } else if (m->covered) {
        } else if (m->array) {
          const Area a{r, col, r + m->array->Rows() - 1, col + m->array->Cols() - 1};
          done = m->unparsed ? destination.SetUnparsedArrayFormula(a, m->text, cell.value)
                             : destination.SetArrayFormula(a, m->text, RefStyle::R1C1);
        } else {
          done = m->unparsed ? destination.SetUnparsedFormula(r, col, m->text, cell.value)
                             : destination.SetFormula(r, col, m->text, RefStyle::R1C1);
        }
        if (!done) Fail(L"Copy method of Range class failed: " + done.reason);
        if (!m) continue;
        if (!m->format.empty()) destination.SetNumberFormat(Area::Cell(r, col), m->format);
        if (!m->style.empty()) SetCellStyleName(destination, Area::Cell(r, col), m->style);
        if (!m->comment.empty()) destination.SetComment(r, col, m->comment);
      }
  s.Log(L"Range.Copy " + Describe() + L" " + ExternalAddress(s, *target, false, RefStyle::A1));
  c.SetBool(true);
}

}  // namespace sheet::om
