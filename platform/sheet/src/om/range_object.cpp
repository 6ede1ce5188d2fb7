// The Range object: values, formulas in every dialect, addresses, navigation (Item, Cells,
// Offset, Resize, Rows, Columns, Areas), Find, comments, number formats, precedents, and the
// formatting members that are accepted and recorded.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "formula/compiled.h"
#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "model/sheet_looks.h"
#include "om/cell_writes.h"
#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {
namespace {

using R = RangeObject;
using AR = AreasObject;

const Member kRangeMembers[] = {
    Prop<&R::GetDefault, &R::PutDefault>(0, L"_Default", L"RowIndex,ColumnIndex"),
    Prop<&R::GetValue, &R::PutValue>(6, L"Value", L"RangeValueDataType"),
    Get<&R::Group>(0x2E, L"Group", L"Start,End,By,Periods"),
    Get<&R::ClearContents>(0x71, L"ClearContents"),
    Get<&R::Clear>(0x6F, L"Clear"),
    Get<&R::AutoFormat>(0x72, L"AutoFormat", L"Format,Number,Font,Alignment,Border,Pattern,Width"),
    Get<&R::GetCount>(0x76, L"Count"),
    Prop<&R::GetHorizontalAlignment, &R::PutHorizontalAlignment>(0x88, L"HorizontalAlignment"),
    Get<&R::GetText>(0x8A, L"Text"),
    Get<&R::GetFont>(0x92, L"Font"),
    Get<&R::GetApplication>(0x94, L"Application"),
    Get<&R::GetParent>(0x96, L"Parent"),
    Get<&R::GetItem>(0xAA, L"Item", L"RowIndex,ColumnIndex"),
    Prop<&R::GetNumberFormat, &R::PutNumberFormat>(0xC1, L"NumberFormat"),
    Get<&R::GetMergeCells>(0xD0, L"MergeCells"),
    Get<&R::Select>(0xEB, L"Select"),
    Get<&R::GetAddress>(0xEC, L"Address", L"RowAbsolute,ColumnAbsolute,ReferenceStyle,External,RelativeTo"),
    Get<&R::AutoFit>(0xED, L"AutoFit"),
    Get<&R::GetCells>(0xEE, L"Cells", L"RowIndex,ColumnIndex"),
    Get<&R::GetColumn>(0xF0, L"Column"),
    Get<&R::GetColumns>(0xF1, L"Columns", L"RowIndex,ColumnIndex"),
    Prop<&R::GetColumnWidth, &R::PutColumnWidth>(0xF2, L"ColumnWidth"),
    Prop<&R::GetRowHeight, &R::PutRowHeight>(0x110, L"RowHeight"),
    Get<&R::GetEntireColumn>(0xF6, L"EntireColumn"),
    Get<&R::GetEntireRow>(0xF7, L"EntireRow"),
    Get<&R::Insert>(0xFC, L"Insert", L"Shift,CopyOrigin"),
    Get<&R::GetOffset>(0xFE, L"Offset", L"RowOffset,ColumnOffset"),
    Get<&R::GetResize>(0x100, L"Resize", L"RowSize,ColumnSize"),
    Get<&R::GetRow>(0x101, L"Row"),
    Get<&R::GetRows>(0x102, L"Rows", L"RowIndex,ColumnIndex"),
    Prop<&R::GetStyle, &R::PutStyle>(0x104, L"Style"),
    Prop<&R::GetFormula, &R::PutFormula>(0x105, L"Formula"),
    Prop<&R::GetFormulaLocal, &R::PutFormulaLocal>(0x107, L"FormulaLocal"),
    Prop<&R::GetFormulaR1C1, &R::PutFormulaR1C1>(0x108, L"FormulaR1C1"),
    Get<&R::GetHasArray>(0x10A, L"HasArray"),
    Get<&R::GetHasFormula>(0x10B, L"HasFormula"),
    Get<&R::Calculate>(0x117, L"Calculate"),
    Get<&R::Activate>(0x130, L"Activate"),
    Get<&R::GetWorksheet>(0x15C, L"Worksheet"),
    Get<&R::Find>(0x18E, L"Find", L"What,After,LookIn,LookAt,SearchOrder,SearchDirection,MatchCase,MatchByte,SearchFormat"),
    Get<&R::FindNext>(0x18F, L"FindNext", L"After"),
    Get<&R::FindPrevious>(0x190, L"FindPrevious", L"Before"),
    Get<&R::GetAddressLocal>(0x1B5, L"AddressLocal", L"RowAbsolute,ColumnAbsolute,ReferenceStyle,External,RelativeTo"),
    Get<&R::GetCurrentArray>(0x1F5, L"CurrentArray"),
    Get<&R::GetDependents>(0x21F, L"Dependents"),
    Get<&R::GetPrecedents>(0x220, L"Precedents"),
    Get<&R::GetDirectDependents>(0x221, L"DirectDependents"),
    Get<&R::GetDirectPrecedents>(0x222, L"DirectPrecedents"),
    Get<&R::Copy>(0x227, L"Copy", L"Destination"),
    Get<&R::GetAreas>(0x238, L"Areas"),
    Prop<&R::GetFormulaArray, &R::PutFormulaArray>(0x24A, L"FormulaArray"),
    Get<&R::GetComment>(0x38E, L"Comment"),
    Prop<&R::GetValue, &R::PutValue>(0x56C, L"Value2"),
    Get<&R::AddComment>(0x56D, L"AddComment", L"Text"),
    Get<&R::ClearComments>(0x56E, L"ClearComments"),
    Get<&R::GetHyperlinks>(0x571, L"Hyperlinks"),
    Get<&R::GetCountLarge>(0xAB6, L"CountLarge"),
};

const Member kAreasMembers[] = {
    Get<&AR::GetItem>(0, L"_Default", L"Index"),
    Get<&AR::GetCount>(0x76, L"Count"),
    Get<&AR::GetApplication>(0x94, L"Application"),
    Get<&AR::GetItem>(0xAA, L"Item", L"Index"),
};

RefStyle StyleArg(Call& c, size_t position) {
  int32_t v = c.Long(position, 1);
  if (v == 1) return RefStyle::A1;
  if (v == -4150) return RefStyle::R1C1;
  throw ArgError(DISP_E_TYPEMISMATCH, position);
}

std::wstring PutText(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BSTR, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
}

void Check(const EditResult& r, const wchar_t* what) {
  if (!r) Fail(std::wstring(L"Unable to set the ") + what + L" property of the Range class: " + r.reason);
}

// Walks the cells of one area row by row.
template <class F>
void ForEachCell(const Area& a, F f) {
  for (int32_t r = a.row1; r <= a.row2; ++r)
    for (int32_t col = a.col1; col <= a.col2; ++col) f(r, col);
}

Area Clip(const Area& a, const Sheet& sheet) {
  // Whole rows and columns are read over the used part only.
  if (a.Count() <= 1'000'000) return a;
  Area used = sheet.UsedRange().value_or(Area::Cell(0, 0));
  Area out;
  if (!Intersect(a, used, out)) return Area::Cell(a.row1, a.col1);
  return out;
}

// A read of values or formulas gives an array of every cell of the area (past the used range a
// whole row or column is read over the used part only); one of more cells than a fill may write
// is refused with its size, before anything is allocated for it.
void RefuseTooLargeRead(const Area& area, const wchar_t* property) {
  if (area.Count() > kMaxWrittenCells)
    Fail(std::wstring(L"Unable to get the ") + property + L" property of the Range class: the range spans " +
         Grouped(area.Count()) + L" cells, more than the " + Grouped(kMaxWrittenCells) +
         L" an array of its cells may hold.");
}

// How many cells of the area have a CellExtra for which `has` holds: the cells a formula, an
// array, a format or a comment is kept for. Only the tiles the sheet holds are visited, so a whole
// row, column or sheet costs what the sheet holds there.
template <class F>
int64_t CountExtras(const Sheet& sheet, const Area& area, F has) {
  int64_t n = 0;
  sheet.store().ForEachExtra(area, [&](int32_t, int32_t, const CellExtra& ex) { n += has(ex) ? 1 : 0; });
  return n;
}

// The cells of all the areas.
int64_t CountCells(const std::vector<RangeRef>& areas) {
  int64_t cells = 0;
  for (const RangeRef& a : areas) cells += a.area.Count();
  return cells;
}

std::wstring SetFailed(const wchar_t* property) {
  return std::wstring(L"Unable to set the ") + property + L" property of the Range class";
}

}  // namespace

std::span<const Member> RangeObject::Members() const { return kRangeMembers; }
std::span<const Member> AreasObject::Members() const { return kAreasMembers; }

const std::vector<RangeRef>& R::areas() const {
  for (const RangeRef& r : areas_) Live(r.sheet);
  return areas_;
}

std::wstring R::Describe() const { return ExternalAddress(S(), areas(), false, RefStyle::A1); }

void R::GetValue(Call& c) {
  const RangeRef& a = areas().front();
  Sheet& s = *a.sheet;
  const Area area = Clip(a.area, s);
  RefuseTooLargeRead(area, L"Value");
  c.SetVariant(AreaToVariant(s, area));
}

// Every area is checked (protection, size, arrays) before the first cell changes, and written
// with the others or not at all.
void R::PutValue(Call& c) {
  const std::vector<RangeRef>& list = areas();
  RefuseProtected(S(), list);
  std::optional<Value> value = FromVariant(c.PutValue());
  if (!value) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  const int64_t cells = CountCells(list);
  RefuseTooLarge(cells, 0, SetFailed(L"Value"));
  RefuseArrayCells(list);
  WriteAllOrNothing(list, cells, [&] {
    for (const RangeRef& a : list) {
      if (value->IsArray()) {
        const ValueArray& arr = value->array();
        ValueArray fill(a.area.Rows(), a.area.Cols());
        for (int32_t r = 0; r < fill.rows; ++r)
          for (int32_t col = 0; col < fill.cols; ++col) {
            // A smaller array leaves #N/A in the cells beyond it, except along a single row/column.
            int32_t rr = arr.rows == 1 ? 0 : r, cc = arr.cols == 1 ? 0 : col;
            fill.at(r, col) = rr < arr.rows && cc < arr.cols ? arr.at(rr, cc) : Value::Err(ErrorCode::NA);
          }
        Check(a.sheet->SetValues(a.area, fill), L"Value");
      } else if (a.area.IsCell()) {
        Check(a.sheet->SetValue(a.area.row1, a.area.col1, *value), L"Value");
      } else {
        ValueArray fill(a.area.Rows(), a.area.Cols());
        for (Value& v : fill.items) v = *value;
        Check(a.sheet->SetValues(a.area, fill), L"Value");
      }
    }
  });
}

namespace {
void GetFormulaIn(RangeObject& self, Call& c, RefStyle style, bool local) {
  const RangeRef& a = self.areas().front();
  Sheet& s = *a.sheet;
  auto text = [&](int32_t r, int32_t col) {
    return local ? s.GetFormulaLocal(r, col) : s.GetFormula(r, col, style);
  };
  Area area = Clip(a.area, s);
  if (area.IsCell()) {
    c.SetText(text(area.row1, area.col1));
    return;
  }
  RefuseTooLargeRead(area, local ? L"FormulaLocal" : style == RefStyle::R1C1 ? L"FormulaR1C1" : L"Formula");
  std::vector<std::wstring> texts;
  ForEachCell(area, [&](int32_t r, int32_t col) { texts.push_back(text(r, col)); });
  c.SetVariant(TextGridToVariant(area.Rows(), area.Cols(), texts));
}
}  // namespace

namespace {

// A formula typed in `style` (or the local form) on `cell`, in English R1C1 relative to the cell:
// the same text for every cell of a fill. nullopt when it does not read as a formula.
std::optional<std::wstring> RelativeText(Session& s, std::wstring_view text, RefStyle style, bool local, CellPos cell) {
  std::wstring english(text);
  if (local) {
    style = s.app.international.referenceStyle;
    auto e = s.app.FormulaFromLocal(text, style, cell);
    if (!e) return std::nullopt;
    english = *e;
  }
  if (style == RefStyle::R1C1) return english;
  return s.app.ConvertFormula(english, RefStyle::A1, RefStyle::R1C1, false, cell);
}

bool IsFormulaText(std::wstring_view t) { return t.size() > 1 && t[0] == L'='; }

// The references of a formula in R1C1 form ("=..."), compiled on `cell`; as many as its length
// allows when it does not compile.
int64_t LinksIn(std::wstring_view r1c1, Sheet& sheet, CellPos cell) {
  CompileError error;
  const std::shared_ptr<Formula> f =
      CompileFormula(r1c1.substr(1), FormulaDialect::English(RefStyle::R1C1), sheet.workbook(), &sheet, cell, error);
  return f ? LinksOf(*f) : LinksAtMost(r1c1);
}

// Enters the texts of a grid from the top-left cell of `area` (as far as both reach), each as
// typed on its cell; the formulas that read alike relative to their cells are compiled once and
// held once, as a fill holds them.
void EnterTexts(Session& s, Sheet& sheet, const Area& area, const ValueArray& texts, RefStyle style, bool local) {
  std::unordered_map<std::wstring, std::shared_ptr<Formula>> shared;
  for (int32_t r = 0; r < area.Rows() && r < texts.rows; ++r)
    for (int32_t col = 0; col < area.Cols() && col < texts.cols; ++col) {
      const std::wstring t = ValueToText(texts.at(r, col));
      const int32_t row = area.row1 + r, column = area.col1 + col;
      std::optional<std::wstring> r1c1 = IsFormulaText(t) ? RelativeText(s, t, style, local, {row, column}) : std::nullopt;
      if (!r1c1) {
        Check(local ? sheet.SetFormulaLocal(row, column, t) : sheet.SetFormula(row, column, t, style), L"Formula");
        continue;
      }
      auto [at, first] = shared.try_emplace(*r1c1);
      if (!first && at->second) {
        Check(sheet.PlaceFormula(row, column, at->second), L"Formula");
        continue;
      }
      Check(sheet.SetFormula(row, column, *r1c1, RefStyle::R1C1), L"Formula");
      if (first) at->second = sheet.SharedFormula(row, column);
    }
}

}  // namespace

// Every area is checked (protection, size, formula limit, arrays) before the first cell changes,
// and written with the others or not at all, with one recalculation at the end.
void R::PutFormulaIn(Call& c, RefStyle style, bool local) {
  const std::vector<RangeRef>& list = areas();
  RefuseProtected(S(), list);
  const VARIANT& put = c.PutValue();
  Session& s = S();
  const wchar_t* property = local ? L"FormulaLocal" : style == RefStyle::R1C1 ? L"FormulaR1C1" : L"Formula";
  if (put.vt & VT_ARRAY) {
    std::optional<Value> grid = FromVariant(put);
    if (!grid || !grid->IsArray()) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
    const ValueArray& arr = grid->array();
    // The grid goes on each area from its top-left cell, as far as both reach.
    int64_t cells = 0, formulas = 0;
    for (const RangeRef& a : list) {
      const int32_t rows = std::min(a.area.Rows(), arr.rows), cols = std::min(a.area.Cols(), arr.cols);
      cells += int64_t(rows) * cols;
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t col = 0; col < cols; ++col) {
          const Value& v = arr.at(r, col);
          if (v.IsText() && IsFormulaText(v.text())) ++formulas;
        }
    }
    RefuseTooLarge(cells, formulas, SetFailed(property));
    RefuseArrayCells(list);
    // The memory the formulas will take: bounded by their lengths first, and counted exactly (each
    // read relative to its cell and compiled) only when that bound does not fit.
    const auto links = [&](bool exact) {
      int64_t n = 0;
      for (const RangeRef& a : list)
        for (int32_t r = 0; r < std::min(a.area.Rows(), arr.rows); ++r)
          for (int32_t col = 0; col < std::min(a.area.Cols(), arr.cols); ++col) {
            const Value& v = arr.at(r, col);
            if (!v.IsText() || !IsFormulaText(v.text())) continue;
            const CellPos cell{a.area.row1 + r, a.area.col1 + col};
            std::optional<std::wstring> r1c1 = exact ? RelativeText(s, v.text(), style, local, cell) : std::nullopt;
            n += r1c1 ? LinksIn(*r1c1, *a.sheet, cell) : LinksAtMost(v.text());
          }
      return n;
    };
    if (!FormulasFit(formulas, links(false))) RefuseOutOfMemory(formulas, links(true), SetFailed(property));
    WriteAllOrNothing(list, cells, [&] {
      for (const RangeRef& a : list) EnterTexts(s, *a.sheet, a.area, arr, style, local);
    });
    return;
  }
  const std::wstring text = PutText(c);
  const int64_t cells = CountCells(list);
  RefuseTooLarge(cells, IsFormulaText(text) ? cells : 0, SetFailed(property));
  RefuseArrayCells(list);
  // One formula over several cells: relative references move with each cell, as when the
  // spreadsheet fills a selection. Read once relative to each area's top-left cell; one that does
  // not read so is entered as typed, to be refused with its reason.
  std::vector<std::optional<std::wstring>> r1c1(list.size());
  if (IsFormulaText(text))
    for (size_t i = 0; i < list.size(); ++i) r1c1[i] = RelativeText(s, text, style, local, list[i].area.TopLeft());
  if (IsFormulaText(text)) {
    int64_t links = 0;
    for (size_t i = 0; i < list.size(); ++i)
      links += list[i].area.Count() *
               (r1c1[i] ? LinksIn(*r1c1[i], *list[i].sheet, list[i].area.TopLeft()) : LinksAtMost(text));
    RefuseOutOfMemory(cells, links, SetFailed(property));
  }
  WriteAllOrNothing(list, cells, [&] {
    for (size_t i = 0; i < list.size(); ++i) {
      const RangeRef& a = list[i];
      if (text.empty()) {
        Check(a.sheet->ClearContents(a.area), property);
      } else if (r1c1[i]) {
        // Compiled once and held once for all the cells.
        Check(a.sheet->FillFormula(a.area, *r1c1[i], RefStyle::R1C1), property);
      } else {
        ForEachCell(a.area, [&](int32_t r, int32_t col) {
          Check(local ? a.sheet->SetFormulaLocal(r, col, text) : a.sheet->SetFormula(r, col, text, style), property);
        });
      }
    }
  });
}

void R::GetFormula(Call& c) { GetFormulaIn(*this, c, RefStyle::A1, false); }
void R::PutFormula(Call& c) { PutFormulaIn(c, RefStyle::A1, false); }
void R::GetFormulaR1C1(Call& c) { GetFormulaIn(*this, c, RefStyle::R1C1, false); }
void R::PutFormulaR1C1(Call& c) { PutFormulaIn(c, RefStyle::R1C1, false); }
void R::GetFormulaLocal(Call& c) { GetFormulaIn(*this, c, RefStyle::A1, true); }
void R::PutFormulaLocal(Call& c) { PutFormulaIn(c, RefStyle::A1, true); }

void R::GetFormulaArray(Call& c) {
  const RangeRef& a = areas().front();
  c.SetText(a.sheet->GetFormula(a.area.row1, a.area.col1));
}

void R::PutFormulaArray(Call& c) {
  RefuseProtected(S(), areas());
  std::wstring text = PutText(c);
  const RangeRef& a = areas().front();
  WriteAllOrNothing(*a.sheet, a.area, a.area.Count(), [&] { Check(a.sheet->SetArrayFormula(a.area, text), L"FormulaArray"); });
}

// True when every cell holds a formula (its own or an array's), False when none does, Null when
// some do; only the cells the sheet keeps something for are looked at.
void R::GetHasFormula(Call& c) {
  bool any = false, all = true;
  for (const RangeRef& a : areas()) {
    const Area area = Clip(a.area, *a.sheet);
    const int64_t n = CountExtras(*a.sheet, area, [](const CellExtra& ex) { return ex.formula || ex.arrayOwner; });
    any = any || n > 0;
    all = all && n == area.Count();
  }
  if (any && !all)
    c.SetNull();  // mixed
  else
    c.SetBool(any);
}

// Like HasFormula: True when every cell belongs to an array formula, False when none does, Null
// when some do.
void R::GetHasArray(Call& c) {
  bool any = false, all = true;
  for (const RangeRef& a : areas()) {
    const Area area = Clip(a.area, *a.sheet);
    const int64_t n = CountExtras(*a.sheet, area, [](const CellExtra& ex) { return ex.arrayOwner != nullptr; });
    any = any || n > 0;
    all = all && n == area.Count();
  }
  if (any && !all)
    c.SetNull();
  else
    c.SetBool(any);
}

// The whole array formula the range's first cell belongs to.
void R::GetCurrentArray(Call& c) {
  const RangeRef& a = areas().front();
  const std::optional<Area> array = a.sheet->ArrayArea(a.area.row1, a.area.col1);
  if (!array) Fail(L"No cells were found.");
  c.SetObject(MakeRange(*app_, {RangeRef{a.sheet, *array}}));
}

namespace {
void AddressIn(RangeObject& self, Session& s, Call& c, bool local) {
  AddressOptions options;
  options.rowAbsolute = c.Bool(0, true);
  options.columnAbsolute = c.Bool(1, true);
  options.style = StyleArg(c, 2);
  options.external = c.Bool(3, false);
  if (c.Has(4)) {
    auto base = RangeAreasOf(c.Object(4));
    if (!base) throw ArgError(DISP_E_TYPEMISMATCH, 4);
    options.relativeTo = base->front().area.TopLeft();
  }
  const std::vector<RangeRef>& areas = self.areas();
  c.SetText(local ? s.app.AddressLocal(areas, options) : s.app.Address(areas, options));
}
}  // namespace

void R::GetAddress(Call& c) { AddressIn(*this, S(), c, false); }
void R::GetAddressLocal(Call& c) { AddressIn(*this, S(), c, true); }

void R::GetAreas(Call& c) { c.SetObject(Make<AreasObject>(app_, areas())); }

int64_t R::CellCount() {
  int64_t n = 0;
  for (const RangeRef& a : areas()) n += a.area.Count();
  return n;
}

// Count is a Long: a range of more cells (a whole sheet has 2^34) overflows, as the macro language
// reports it; CountLarge answers every size.
void R::GetCount(Call& c) {
  // Rows and Columns count the first area's lines, as the spreadsheet does for several areas.
  if (by_ != RangeBy::Cells) {
    c.SetLong(by_ == RangeBy::Rows ? first().Rows() : first().Cols());
    return;
  }
  const int64_t n = CellCount();
  if (n > INT32_MAX) throw SheetError(L"Overflow", kOverflowError);
  c.SetLong(static_cast<int32_t>(n));
}

void R::GetCountLarge(Call& c) { c.SetDouble(static_cast<double>(CellCount())); }

void R::GetRow(Call& c) { c.SetLong(areas().front().area.row1 + 1); }
void R::GetColumn(Call& c) { c.SetLong(areas().front().area.col1 + 1); }

RangeRef ItemOf(Session& s, const std::vector<RangeRef>& areas, RangeBy by, const Call& c, const wchar_t* member) {
  const auto refuse = [member](const std::wstring& why) -> RangeRef {
    Fail(std::wstring(L"Unable to get the ") + member + L" property of the Range class: " + why + L".");
  };
  // Item(row, column) counts from the top-left cell and may leave the range, not the sheet;
  // Item(n) counts cells row by row within the first area's width.
  const RangeRef& a = areas.front();
  int64_t row, col;
  if (c.Has(1)) {
    row = int64_t(a.area.row1) + c.Long(0) - 1;
    col = int64_t(a.area.col1) + c.Long(1) - 1;
  } else if (!c.Has(0)) {
    throw ArgError(DISP_E_PARAMNOTOPTIONAL, 0);
  } else if (c.IsText(0)) {
    // Item("B") on columns: a column letter; otherwise a reference relative to the range.
    auto relative = ResolveRangeText(s, c.Text(0), a.sheet);
    if (!relative) refuse(L"\"" + c.Text(0) + L"\" is not a reference");
    Area r = relative->front().area;
    r.row1 += a.area.row1;
    r.row2 += a.area.row1;
    r.col1 += a.area.col1;
    r.col2 += a.area.col1;
    if (!r.Valid()) refuse(L"the cells leave the sheet");
    return RangeRef{a.sheet, r};
  } else if (by != RangeBy::Cells) {
    // Rows(n) and Columns(n): the n-th whole row or column of the first area.
    const int64_t n = int64_t(c.Long(0)) - 1;
    const int64_t first = by == RangeBy::Rows ? a.area.row1 : a.area.col1;
    if (n < 0 || first + n >= (by == RangeBy::Rows ? kMaxRows : kMaxCols)) refuse(L"the line is outside the sheet");
    const int32_t at = int32_t(first + n);
    return RangeRef{a.sheet, by == RangeBy::Rows ? Area{at, a.area.col1, at, a.area.col2}
                                                  : Area{a.area.row1, at, a.area.row2, at}};
  } else {
    const int64_t n = int64_t(c.Long(0)) - 1;
    const int64_t width = a.area.Cols();
    if (n < 0) refuse(L"the index counts from 1");
    row = a.area.row1 + n / width;
    col = a.area.col1 + n % width;
  }
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) refuse(L"the cell is outside the sheet");
  return RangeRef{a.sheet, Area::Cell(int32_t(row), int32_t(col))};
}

CComPtr<IDispatch> CellsOf(ApplicationObject& app, std::vector<RangeRef> areas, const Call& c) {
  if (c.Count() == 0) return MakeRange(app, std::move(areas));
  return MakeRange(app, {ItemOf(app.session(), areas, RangeBy::Cells, c, L"Cells")});
}

void R::GetItem(Call& c) { c.SetObject(MakeRange(*app_, {ItemOf(S(), areas(), by_, c, L"Item")})); }

// The default member: the value, or with an index the cell Item names (Range("A1:B2")(2, 1)).
void R::GetDefault(Call& c) {
  if (c.Count() == 0) GetValue(c);
  else GetItem(c);
}

void R::PutDefault(Call& c) {
  if (c.Count() == 0) {
    PutValue(c);
    return;
  }
  Make<RangeObject>(app_, std::vector<RangeRef>{ItemOf(S(), areas(), by_, c, L"Item")})->PutValue(c);
}

void R::GetCells(Call& c) { c.SetObject(CellsOf(*app_, areas(), c)); }
void R::GetRows(Call& c) { LinesOf(c, RangeBy::Rows); }
void R::GetColumns(Call& c) { LinesOf(c, RangeBy::Columns); }

// The range seen as its rows or columns; with an index, one of them.
void R::LinesOf(Call& c, RangeBy by) {
  CComPtr<RangeObject> lines = Make<RangeObject>(app_, areas(), by);
  if (c.Count() > 0) lines->GetItem(c);
  else c.SetObject(CComPtr<IDispatch>(lines.p));
}

void R::GetEntireRow(Call& c) {
  std::vector<RangeRef> out;
  for (const RangeRef& a : areas()) out.push_back({a.sheet, Area{a.area.row1, 0, a.area.row2, kMaxCols - 1}});
  c.SetObject(MakeRange(*app_, std::move(out)));
}

void R::GetEntireColumn(Call& c) {
  std::vector<RangeRef> out;
  for (const RangeRef& a : areas()) out.push_back({a.sheet, Area{0, a.area.col1, kMaxRows - 1, a.area.col2}});
  c.SetObject(MakeRange(*app_, std::move(out)));
}

void R::GetResize(Call& c) {
  const RangeRef& a = areas().front();
  int32_t rows = c.Long(0, a.area.Rows());
  int32_t cols = c.Long(1, a.area.Cols());
  Area r{a.area.row1, a.area.col1, a.area.row1 + rows - 1, a.area.col1 + cols - 1};
  if (rows < 1 || cols < 1 || !r.Valid()) Fail(L"Application-defined or object-defined error: bad Resize.");
  c.SetObject(MakeRange(*app_, {RangeRef{a.sheet, r}}));
}

void R::GetOffset(Call& c) {
  int32_t dr = c.Long(0, 0), dc = c.Long(1, 0);
  std::vector<RangeRef> out;
  for (const RangeRef& a : areas()) {
    Area r{a.area.row1 + dr, a.area.col1 + dc, a.area.row2 + dr, a.area.col2 + dc};
    if (!r.Valid()) Fail(L"Application-defined or object-defined error: the offset leaves the sheet.");
    out.push_back({a.sheet, r});
  }
  c.SetObject(MakeRange(*app_, std::move(out)));
}

void R::Select(Call& c) {
  const std::vector<RangeRef>& list = areas();
  Sheet& s = *list.front().sheet;
  if (S().app.activeSheet() != &s) Fail(L"Select method of Range class failed: the sheet is not active.");
  std::vector<Area> sel;
  for (const RangeRef& a : list) sel.push_back(a.area);
  s.Select(sel);
  AppObject().FireSheetEvent(DISPID_APPEVENTS_SHEETSELECTIONCHANGE, s, &sel.front());
  c.SetBool(true);
}

void R::Activate(Call& c) {
  const RangeRef& a = areas().front();
  S().app.Activate(a.sheet->workbook());
  a.sheet->workbook().Activate(*a.sheet);
  bool inside = false;
  for (const Area& sel : a.sheet->selection())
    if (sel.Contains(a.area.row1, a.area.col1)) inside = true;
  if (inside)
    a.sheet->Select(a.sheet->selection(), a.area.TopLeft());
  else
    a.sheet->Select({a.area}, a.area.TopLeft());
  c.SetBool(true);
}

namespace {
// XlFindLookIn and XlLookAt values.
constexpr int32_t kLookInFormulas = -4123;
constexpr int32_t kLookInValues = -4163;
constexpr int32_t kLookAtWhole = 1;
constexpr int32_t kLookAtPart = 2;
constexpr int32_t kByRows = 1;
constexpr int32_t kNext = 1;
constexpr int32_t kPrevious = 2;

struct FindState {
  std::wstring what;
};
thread_local std::wstring g_lastFindWhat;

void RunFind(RangeObject& self, Session& s, Call& c, const std::wstring& what, std::optional<CellPos> after,
             bool previous, ApplicationObject& app) {
  const RangeRef& a = self.areas().front();
  FindOptions options = s.rememberedFind;
  options.previous = previous;
  std::optional<Area> within;
  if (!(a.area.Count() > 1'000'000) && !a.area.IsCell()) within = a.area;
  if (a.area.IsCell() && self.areas().size() == 1) within = std::nullopt;  // one cell: the whole sheet
  CellPos start = after.value_or(within ? CellPos{within->row2, within->col2} : CellPos{kMaxRows - 1, kMaxCols - 1});
  std::optional<CellPos> hit = a.sheet->Find(what, start, options, within);
  if (!hit) {
    c.SetObject(nullptr);
    return;
  }
  c.SetObject(MakeRange(app, {RangeRef{a.sheet, Area::Cell(*hit)}}));
}
}  // namespace

void R::Find(Call& c) {
  Session& s = S();
  std::wstring what = c.Text(0);
  std::optional<CellPos> after;
  if (c.Has(1)) {
    auto areas = RangeAreasOf(c.Object(1));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, 1);
    after = areas->front().area.TopLeft();
  }
  // Settings given are remembered for the next Find; those not given come from the last one.
  if (c.Has(2)) {
    int32_t lookIn = c.Long(2);
    if (lookIn != kLookInFormulas && lookIn != kLookInValues && lookIn != -4144) throw ArgError(DISP_E_TYPEMISMATCH, 2);
    s.rememberedFind.lookIn = lookIn == kLookInValues ? FindOptions::LookIn::Values : FindOptions::LookIn::Formulas;
  }
  if (c.Has(3)) {
    int32_t lookAt = c.Long(3);
    if (lookAt != kLookAtWhole && lookAt != kLookAtPart) throw ArgError(DISP_E_TYPEMISMATCH, 3);
    s.rememberedFind.wholeMatch = lookAt == kLookAtWhole;
  }
  if (c.Has(4)) s.rememberedFind.order = c.Long(4) == kByRows ? FindOptions::Order::ByRows : FindOptions::Order::ByColumns;
  bool previous = c.Has(5) && c.Long(5) == kPrevious;
  if (c.Has(6)) s.rememberedFind.matchCase = c.Bool(6);
  g_lastFindWhat = what;
  RunFind(*this, s, c, what, after, previous, *app_);
}

void R::FindNext(Call& c) {
  std::optional<CellPos> after;
  if (c.Has(0)) {
    auto areas = RangeAreasOf(c.Object(0));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, 0);
    after = areas->front().area.TopLeft();
  }
  RunFind(*this, S(), c, g_lastFindWhat, after, false, *app_);
}

void R::FindPrevious(Call& c) {
  std::optional<CellPos> before;
  if (c.Has(0)) {
    auto areas = RangeAreasOf(c.Object(0));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, 0);
    before = areas->front().area.TopLeft();
  }
  RunFind(*this, S(), c, g_lastFindWhat, before, true, *app_);
  (void)kNext;
}

void R::AddComment(Call& c) {
  RefuseProtected(S(), areas());
  const RangeRef& a = areas().front();
  if (!a.sheet->Comment(a.area.row1, a.area.col1).empty())
    Fail(L"Application-defined or object-defined error: the cell already has a comment.");
  a.sheet->SetComment(a.area.row1, a.area.col1, c.OptText(0).value_or(L""));
  c.SetObject(Make<CommentObject>(app_, a.sheet, a.area.TopLeft()));
}

void R::GetComment(Call& c) {
  const RangeRef& a = areas().front();
  if (a.sheet->Comment(a.area.row1, a.area.col1).empty()) {
    c.SetObject(nullptr);
    return;
  }
  c.SetObject(Make<CommentObject>(app_, a.sheet, a.area.TopLeft()));
}

// Only the cells with a record can hold a comment: a whole sheet costs what it holds.
void R::ClearComments(Call&) {
  RefuseProtected(S(), areas());
  for (const RangeRef& a : areas()) {
    std::vector<CellPos> commented;
    a.sheet->store().ForEachExtra(a.area, [&](int32_t r, int32_t col, const CellExtra& ex) {
      if (!ex.comment.empty()) commented.push_back({r, col});
    });
    for (const CellPos p : commented) a.sheet->SetComment(p.row, p.col, L"");
  }
}

// The format every cell of the range shows, or Null when they differ. Only the cells with a format
// or a style of their own are visited; every other cell shows what a cell of the style "Normal"
// shows.
void R::GetNumberFormat(Call& c) {
  const RangeRef& a = areas().front();
  const Sheet& sheet = *a.sheet;
  const Area area = Clip(a.area, sheet);
  std::wstring first = a.sheet->NumberFormat(a.area.row1, a.area.col1);
  std::set<std::pair<int32_t, int32_t>> own;
  sheet.store().ForEachExtra(area, [&](int32_t r, int32_t col, const CellExtra& ex) {
    if (!ex.numberFormat.empty()) own.insert({r, col});
  });
  for (CellPos p : StyledCells(sheet, area)) own.insert({p.row, p.col});
  bool same = std::all_of(own.begin(), own.end(),
                          [&](const auto& p) { return ShownNumberFormatView(sheet, p.first, p.second) == first; });
  if (same && int64_t(own.size()) < area.Count()) {
    const std::optional<NamedStyle> normal = FindNamedStyle(sheet.workbook(), L"Normal");
    const std::wstring plain =
        normal && normal->includeNumber && !normal->numberFormat.empty() ? normal->numberFormat : L"General";
    same = plain == first;
  }
  if (same)
    c.SetText(first);
  else
    c.SetNull();
}

void R::PutNumberFormat(Call& c) {
  const std::vector<RangeRef>& list = areas();
  RefuseProtected(S(), list);
  const std::wstring code = PutText(c);
  const bool general = code.empty() || CompareTextNoCase(code, L"General") == 0;
  const int64_t cells = general ? 0 : CountCells(list);
  if (cells > Sheet::kMaxFormattedCells)
    Fail(SetFailed(L"NumberFormat") + L": it would format " + Grouped(cells) + L" cells, more than the " +
         Grouped(Sheet::kMaxFormattedCells) + L" a format may be given at once.");
  // The cells' own formats are read first and put back if a format cannot be given whole.
  std::vector<std::vector<std::pair<CellPos, std::wstring>>> before;
  for (const RangeRef& a : list) {
    auto& own = before.emplace_back();
    a.sheet->store().ForEachExtra(a.area, [&](int32_t r, int32_t col, const CellExtra& ex) {
      if (!ex.numberFormat.empty()) own.push_back({{r, col}, ex.numberFormat});
    });
  }
  try {
    for (const RangeRef& a : list) Check(a.sheet->SetNumberFormat(a.area, code), L"NumberFormat");
  } catch (...) {
    for (size_t i = list.size(); i-- > 0;) {
      list[i].sheet->SetNumberFormat(list[i].area, L"General");
      for (const auto& [p, format] : before[i]) list[i].sheet->SetNumberFormat(Area::Cell(p), format);
    }
    throw;
  }
}

void R::GetText(Call& c) {
  const RangeRef& a = areas().front();
  c.SetText(a.sheet->GetText(a.area.row1, a.area.col1));
}

void R::GetWorksheet(Call& c) { c.SetObject(MakeSheetObject(*app_, sheet())); }
void R::GetParent(Call& c) { GetWorksheet(c); }

// Both refuse, clearing nothing, a range that holds part of an array formula in any area (reading
// the areas before the write refuses it).
void R::Clear(Call&) {
  const std::vector<RangeRef>& list = areas();
  RefuseProtected(S(), list);
  WriteAllOrNothing(list, 0, [&] {
    for (const RangeRef& a : list) {
      Check(a.sheet->Clear(a.area), L"Clear");
      SetCellStyleName(*a.sheet, a.area, L"Normal");  // formats go, the style with them
    }
  });
}
void R::ClearContents(Call&) {
  const std::vector<RangeRef>& list = areas();
  RefuseProtected(S(), list);
  WriteAllOrNothing(list, 0, [&] {
    for (const RangeRef& a : list) Check(a.sheet->ClearContents(a.area), L"ClearContents");
  });
}
void R::Calculate(Call&) { S().app.Calculate(); }

void R::Related(Call& c, bool precedents, bool allLevels) {
  Session& s = S();
  std::vector<RangeRef> out;
  for (const RangeRef& a : areas()) {
    std::vector<CellRef> cells = precedents ? s.app.Precedents(*a.sheet, a.area, allLevels)
                                            : s.app.Dependents(*a.sheet, a.area, allLevels);
    for (const CellRef& cell : cells)
      if (cell.sheet == a.sheet) out.push_back({cell.sheet, Area::Cell(cell.pos)});
  }
  if (out.empty()) Fail(L"No cells were found.");
  c.SetObject(MakeRange(*app_, std::move(out)));
}
void R::GetPrecedents(Call& c) { Related(c, true, true); }
void R::GetDirectPrecedents(Call& c) { Related(c, true, false); }
void R::GetDependents(Call& c) { Related(c, false, true); }
void R::GetDirectDependents(Call& c) { Related(c, false, false); }

// ---- formatting: recorded in the format log; what a file keeps is kept with the sheet ----
void R::GetFont(Call& c) {
  auto font = Make<FormatObject>(app_, FormatObject::Kind::Font, Describe());
  font->SetCells(areas());
  c.SetObject(font);
}
void R::GetStyle(Call& c) {
  const RangeRef& a = areas().front();
  auto style = Make<FormatObject>(app_, FormatObject::Kind::Style, Describe());
  style->SetStyleName(CellStyleName(*a.sheet, a.area.row1, a.area.col1));
  c.SetObject(style);
}
// A style given by its name (or a Style object, by its name) becomes the style of every cell.
void R::PutStyle(Call& c) {
  RefuseProtected(S(), areas());
  std::wstring name = PutText(c);
  if (CompareTextNoCase(name, L"Normal") != 0 && !name.empty())
    for (const RangeRef& a : areas())
      if (a.area.Count() > kMaxStyledCells)
        Fail(SetFailed(L"Style") + L": it would style " + Grouped(a.area.Count()) + L" cells, more than the " +
             Grouped(kMaxStyledCells) + L" a style may be given at once.");
  for (const RangeRef& a : areas()) SetCellStyleName(*a.sheet, a.area, name);
}
void R::GetHyperlinks(Call& c) {
  c.SetObject(Make<FormatObject>(app_, FormatObject::Kind::Hyperlinks, Describe()));
}
// The list formats draw a thin line above and below the heading row and below the last row.
void R::AutoFormat(Call& c) {
  RefuseProtected(S(), areas());
  S().Log(L"Range.AutoFormat " + Describe() + L" " + std::to_wstring(c.Long(0, 1)));
  for (const RangeRef& a : areas()) {
    Sheet& sheet = Live(a.sheet);
    const Area& r = a.area;
    ChangeLooks(sheet, {r.row1, r.col1, r.row1, r.col2}, [](CellLook& l) { l.borders |= kBorderTop | kBorderBottom; });
    ChangeLooks(sheet, {r.row2, r.col1, r.row2, r.col2}, [](CellLook& l) { l.borders |= kBorderBottom; });
  }
  c.SetBool(true);
}
void R::AutoFit(Call& c) {
  S().Log(L"Range.AutoFit " + Describe());
  for (const RangeRef& a : areas()) AutoFitColumns(Live(a.sheet), a.area.col1, a.area.col2);
  c.SetBool(true);
}
void R::GetColumnWidth(Call& c) {
  const RangeRef& a = areas().front();
  c.SetDouble(ColumnWidth(Live(a.sheet), a.area.col1));
}
void R::PutColumnWidth(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_R8, v)) || !(v.dblVal >= 0 && v.dblVal <= 255))
    throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  for (const RangeRef& a : areas()) {
    SheetLayout& layout = EditLayout(Live(a.sheet));
    for (int32_t col = a.area.col1; col <= a.area.col2; ++col) layout.columnWidths[col] = v.dblVal;
  }
  S().Log(L"Range.ColumnWidth " + Describe() + L" " + NumberToText(v.dblVal));
}
void R::GetRowHeight(Call& c) {
  const RangeRef& a = areas().front();
  c.SetDouble(RowHeight(Live(a.sheet), a.area.row1));
}
void R::PutRowHeight(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_R8, v)) || !(v.dblVal >= 0 && v.dblVal <= 409))
    throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  for (const RangeRef& a : areas()) {
    if (a.area.Rows() > 1024 * 1024) continue;
    SheetLayout& layout = EditLayout(Live(a.sheet));
    for (int32_t row = a.area.row1; row <= a.area.row2; ++row) layout.rowHeights[row] = v.dblVal;
  }
  S().Log(L"Range.RowHeight " + Describe() + L" " + NumberToText(v.dblVal));
}
void R::GetHorizontalAlignment(Call& c) {
  const RangeRef& a = areas().front();
  const int32_t code = LookOf(Live(a.sheet), a.area.row1, a.area.col1).horizontal;
  c.SetLong(code == 0 ? kAlignGeneral : code);
}
void R::PutHorizontalAlignment(Call& c) {
  RefuseProtected(S(), areas());
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_I4, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // Alignments a file cannot keep here (fill, justify, ...) read as General.
  const int32_t code = v.lVal == kAlignLeft || v.lVal == kAlignCenter || v.lVal == kAlignRight ? v.lVal : 0;
  for (const RangeRef& a : areas()) ChangeLooks(Live(a.sheet), a.area, [&](CellLook& l) { l.horizontal = code; });
  S().Log(L"Range.HorizontalAlignment " + Describe() + L" " + std::to_wstring(v.lVal));
}
// Rows are grouped one outline level deeper; column outlines are not kept.
void R::Group(Call& c) {
  S().Log(L"Range.Group " + Describe());
  for (const RangeRef& a : areas())
    if (!(a.area.row1 == 0 && a.area.row2 == kMaxRows - 1)) GroupRows(Live(a.sheet), a.area.row1, a.area.row2);
  c.SetBool(true);
}
void R::GetMergeCells(Call& c) { c.SetBool(false); }
void R::Insert(Call& c) {
  S().Log(L"Range.Insert " + Describe() + L" " + std::to_wstring(c.Long(0, 0)));
  c.SetBool(true);
}

// ---- Areas ----
void AR::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(areas_.size())); }
void AR::GetItem(Call& c) {
  int32_t index = c.Long(0);
  if (index < 1 || size_t(index) > areas_.size()) Fail(L"Unable to get the Item property of the Areas class.");
  const RangeRef& r = areas_[size_t(index - 1)];
  Live(r.sheet);
  c.SetObject(MakeRange(*app_, {r}));
}

}  // namespace sheet::om
