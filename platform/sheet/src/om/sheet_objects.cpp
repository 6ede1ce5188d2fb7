// Sheets/Worksheets collections and the Worksheet object (chart sheets answer the same members
// that make sense for them: Name, Type, ProtectContents, Index, Activate).
#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {
namespace {

using SS = SheetsObject;
using WS = WorksheetObject;

// XlSheetType values.
constexpr int32_t kWorksheetType = -4167;
// GetType answers this for any sheet that is not a worksheet.
constexpr int32_t kChartType = -4109;

// Id 0 is the default member, so Sheets(1) and Sheets.Item(1) run the same handler. The names in
// the last string are in the order of the positions the handlers read: in Add, Before is 0 and
// Count is 2.
const Member kSheetsMembers[] = {
    Get<&SS::GetItem>(0, L"_Default", L"Index"),
    Get<&SS::GetCount>(0x76, L"Count"),
    Get<&SS::GetApplication>(0x94, L"Application"),
    Get<&SS::GetItem>(0xAA, L"Item", L"Index"),
    Get<&SS::Add>(0xB5, L"Add", L"Before,After,Count,Type"),
};

// A handler finds its arguments by position, so the order of the names must match the numbers it
// uses: Protect reads Contents at position 2. Select and Activate share one handler.
const Member kWorksheetMembers[] = {
    Get<&WS::Evaluate>(1, L"Evaluate", L"Name"),
    Get<&WS::GetName>(0, L"_Default"),
    Get<&WS::GetOutline>(0x66, L"Outline"),
    Get<&WS::GetType>(0x6C, L"Type"),
    Prop<&WS::GetName, &WS::PutName>(0x6E, L"Name"),
    Get<&WS::Delete>(0x75, L"Delete"),
    Get<&WS::GetApplication>(0x94, L"Application"),
    Get<&WS::GetParent>(0x96, L"Parent"),
    Get<&WS::GetRange>(0xC5, L"Range", L"Cell1,Cell2"),
    Get<&WS::Activate>(0xEB, L"Select", L"Replace"),
    Get<&WS::GetCells>(0xEE, L"Cells", L"RowIndex,ColumnIndex"),
    Get<&WS::GetColumns>(0xF1, L"Columns", L"RowIndex,ColumnIndex"),
    Get<&WS::GetRows>(0x102, L"Rows", L"RowIndex,ColumnIndex"),
    Get<&WS::Calculate>(0x117, L"Calculate"),
    Get<&WS::Protect>(0x11A, L"Protect", L"Password,DrawingObjects,Contents,Scenarios,UserInterfaceOnly"),
    Get<&WS::Unprotect>(0x11D, L"Unprotect", L"Password"),
    Get<&WS::GetProtectContents>(0x124, L"ProtectContents"),
    Get<&WS::Activate>(0x130, L"Activate"),
    Get<&WS::GetScenarios>(0x38C, L"Scenarios", L"Index"),
    Prop<&WS::GetTransitionExpEval, &WS::PutTransitionExpEval>(0x191, L"TransitionExpEval"),
    Get<&WS::GetUsedRange>(0x19C, L"UsedRange"),
    Get<&WS::GetNames>(0x1BA, L"Names"),
    Get<&WS::GetIndex>(0x1E6, L"Index"),
    Prop<&WS::GetVisible, &WS::PutVisible>(0x22E, L"Visible"),
    Get<&WS::GetHyperlinks>(0x571, L"Hyperlinks"),
    Get<&WS::GetListObjects>(0x8D3, L"ListObjects", L"Index"),
};

}  // namespace

std::span<const Member> SheetsObject::Members() const { return kSheetsMembers; }
std::span<const Member> WorksheetObject::Members() const { return kWorksheetMembers; }

// Built anew on each call and in workbook order, so counts and indexes follow sheets that were
// added, moved or deleted since the collection was made.
std::vector<Sheet*> SS::List() const {
  Workbook& book = Live(book_);
  std::vector<Sheet*> out;
  for (size_t i = 0; i < book.SheetCount(); ++i)
    if (!worksheetsOnly_ || book.sheet(i).type() == SheetType::Worksheet) out.push_back(&book.sheet(i));
  return out;
}

void SS::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(List().size())); }

// Text is taken as a sheet name, compared without regard to case; anything else is a 1-based
// position in List(). In a worksheets-only collection the position skips charts: with a worksheet,
// a chart and a worksheet, item 2 is the workbook's third sheet.
void SS::GetItem(Call& c) {
  std::vector<Sheet*> list = List();
  Sheet* found = nullptr;
  if (c.IsText(0)) {
    std::wstring name = c.Text(0);
    for (Sheet* s : list)
      if (CompareTextNoCase(s->name(), name) == 0) found = s;
    if (!found) Fail(L"Subscript out of range: no sheet is named \"" + name + L"\".");
  } else {
    int32_t index = c.Long(0);
    // The test for less than 1 must come first: cast to size_t, a negative index would turn into a
    // huge number.
    if (index < 1 || size_t(index) > list.size()) Fail(L"Subscript out of range.");
    found = list[size_t(index - 1)];
  }
  c.SetObject(MakeSheetObject(*app_, *found));
}

// Without Before or After the new sheets go in front of the active sheet, or at the end when no
// sheet is active. The last sheet made becomes active and is the result.
void SS::Add(Call& c) {
  Workbook& book = Live(book_);
  size_t index = book.activeSheet() ? size_t(book.activeSheet()->index()) : book.SheetCount();
  // Gives null for an omitted argument. An object that is not a worksheet object is refused with
  // the argument's position, so that the caller learns which one was wrong.
  auto positionOf = [&](size_t position) -> Sheet* {
    if (!c.Has(position)) return nullptr;
    IDispatch* d = c.Object(position);
    auto* ws = As<WorksheetObject>(d);
    if (!ws) throw ArgError(DISP_E_TYPEMISMATCH, position);
    return &ws->sheet();
  };
  Sheet* before = positionOf(0);
  Sheet* after = positionOf(1);
  if (before && after) Fail(L"Method 'Add' of object 'Sheets' failed: give Before or After, not both.");
  if (before) index = size_t(before->index());
  // Positions are insertion points counted from 0, so After the sheet at index 2 means inserting
  // at 3.
  if (after) index = size_t(after->index()) + 1;
  int32_t count = c.Long(2, 1);
  if (count < 1) Fail(L"Method 'Add' of object 'Sheets' failed: the count must be at least 1.");
  Sheet* added = nullptr;
  // Each sheet is inserted at the same index and pushes the ones made before it to the right, so
  // the last one made stands leftmost. The count check above ensures that the loop runs and that
  // added is set.
  for (int32_t i = 0; i < count; ++i) added = &book.AddSheet({}, SheetType::Worksheet, index);
  book.Activate(*added);
  c.SetObject(MakeSheetObject(*app_, *added));
}

void WS::GetName(Call& c) { c.SetText(sheet().name()); }

void WS::PutName(Call& c) {
  Var v;
  // The value is converted to text first, so a number can serve as a name. A null BSTR stands for
  // the empty string, and the length is taken from the BSTR itself, not from a terminator.
  if (FAILED(Call::Convert(c.PutValue(), VT_BSTR, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  std::wstring name = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
  // The core decides whether the name is allowed; its reason becomes the end of the error message.
  EditResult r = sheet().Rename(name);
  if (!r) Fail(L"Cannot rename a sheet to \"" + name + L"\": " + r.reason);
}

namespace {
// The member argument is wording for the message, not an identifier: L"cells" gives "The chart
// sheet 'X' has no cells."
void RequireWorksheet(const Sheet& s, const wchar_t* member) {
  if (s.type() != SheetType::Worksheet)
    Fail(std::wstring(L"The chart sheet '") + s.name() + L"' has no " + member + L".");
}
}  // namespace

// Each corner may be a Range object or reference text. With one argument the result keeps all the
// areas it names; with two, it is the smallest box around the first area of each.
void WS::GetRange(Call& c) {
  Sheet& s = sheet();
  RequireWorksheet(s, L"cells");
  auto corner = [&](size_t position) -> std::vector<RangeRef> {
    if (c.IsObject(position)) {
      auto areas = RangeAreasOf(c.Object(position));
      if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, position);
      return *areas;
    }
    std::wstring text = c.Text(position);
    auto areas = ResolveRangeText(S(), text, &s);
    if (!areas) Fail(L"Method 'Range' of object '_Worksheet' failed: \"" + text + L"\" is not a reference.");
    return *areas;
  };
  std::vector<RangeRef> first = corner(0);
  if (c.Has(1)) {
    std::vector<RangeRef> second = corner(1);
    Area box = first.front().area;
    const Area& b = second.front().area;
    // The corners may come in any order. Range("C5", "A2") has 0-based rows 4 and 1 and columns 2
    // and 0, so the box is rows 1 to 4 and columns 0 to 2, which is A2:C5.
    box = Area{std::min(box.row1, b.row1), std::min(box.col1, b.col1), std::max(box.row2, b.row2),
               std::max(box.col2, b.col2)};
    first = {RangeRef{first.front().sheet, box}};
  }
  c.SetObject(MakeRange(*app_, std::move(first)));
}

void WS::GetCells(Call& c) {
  Sheet& s = sheet();
  RequireWorksheet(s, L"cells");
  // The call goes along with the whole-sheet area, so that RowIndex and ColumnIndex are dealt with
  // in CellsOf.
  c.SetObject(CellsOf(*app_, {RangeRef{&s, Area{0, 0, kMaxRows - 1, kMaxCols - 1}}}, c));
}
void WS::GetRows(Call& c) { LinesOf(c, RangeBy::Rows); }
void WS::GetColumns(Call& c) { LinesOf(c, RangeBy::Columns); }

// The sheet's rows or columns; with an index, one of them.
void WS::LinesOf(Call& c, RangeBy by) {
  Sheet& s = sheet();
  RequireWorksheet(s, L"cells");
  CComPtr<RangeObject> lines = Make<RangeObject>(app_, std::vector<RangeRef>{RangeRef{&s, Area{0, 0, kMaxRows - 1, kMaxCols - 1}}}, by);
  // The range's own GetItem reads the index from the same call, so Rows(3) is answered as
  // Rows.Item(3) would be.
  if (c.Count() > 0) lines->GetItem(c);
  else c.SetObject(CComPtr<IDispatch>(lines.p));
}

void WS::GetUsedRange(Call& c) {
  Sheet& s = sheet();
  RequireWorksheet(s, L"used range");
  // A sheet with nothing in use answers A1, so callers get a range and never Nothing.
  Area used = s.UsedRange().value_or(Area::Cell(0, 0));
  c.SetObject(MakeRange(*app_, {RangeRef{&s, used}}));
}

void WS::GetParent(Call& c) { c.SetObject(Make<WorkbookObject>(app_, &sheet().workbook())); }
// The core counts sheets from 0, the object model from 1.
void WS::GetIndex(Call& c) { c.SetLong(sheet().index() + 1); }
void WS::GetType(Call& c) { c.SetLong(sheet().type() == SheetType::Worksheet ? kWorksheetType : kChartType); }

void WS::Activate(Call&) {
  Sheet& s = sheet();
  // Both levels are needed: the workbook becomes the application's active one, then the sheet
  // becomes active within it.
  S().app.Activate(s.workbook());
  s.workbook().Activate(s);
}

void WS::GetOutline(Call& c) {
  auto outline = Make<FormatObject>(app_, FormatObject::Kind::Outline, sheet().name());
  outline->SetSheet(&sheet());
  c.SetObject(outline);
}
void WS::GetHyperlinks(Call& c) {
  c.SetObject(Make<FormatObject>(app_, FormatObject::Kind::Hyperlinks, sheet().name()));
}

void WS::GetScenarios(Call& c) {
  Sheet& s = sheet();
  RequireWorksheet(s, L"scenarios");
  CComPtr<ScenariosObject> scenarios = Make<ScenariosObject>(app_, &s);
  // Without an index the collection itself is the result.
  if (c.Has(0)) {
    // Scenarios(Index) is the Item.
    std::wstring name;
    const std::vector<Scenario>& list = s.scenarios();
    // A name is handed on as given, while a position is checked and turned into the name at that
    // place, because a ScenarioObject is made from a name.
    if (c.IsText(0)) {
      name = c.Text(0);
    } else {
      int32_t index = c.Long(0);
      if (index < 1 || size_t(index) > list.size()) Fail(L"Subscript out of range.");
      name = list[size_t(index - 1)].name;
    }
    c.SetObject(Make<ScenarioObject>(app_, &s, name));
    return;
  }
  c.SetObject(scenarios);
}

void WS::GetProtectContents(Call& c) { c.SetBool(S().IsProtected(sheet())); }
// Protection of the contents is the sheet's own, so that a save keeps it.
void WS::Protect(Call& c) {
  // An omitted Contents counts as True. With Contents False the flag keeps its present value; only
  // Unprotect clears it.
  if (c.Bool(2, true)) sheet().protectedContents = true;
}
void WS::Unprotect(Call&) {
  // IsProtected is true if either mark is set, so both have to be cleared.
  S().protectedSheets.erase(&sheet());
  sheet().protectedContents = false;
}

void WS::GetNames(Call& c) {
  Sheet& s = sheet();
  c.SetObject(Make<NamesObject>(app_, &s.workbook(), &s));
}

void WS::Calculate(Call&) {
  sheet();
  // This recalculates through the application and is not limited to this sheet.
  S().app.Calculate();
}

void WS::GetVisible(Call& c) { c.SetBool(sheet().visible); }
void WS::PutVisible(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // A true VARIANT_BOOL is -1, so the test is against zero and not against 1.
  sheet().visible = v.boolVal != 0;
}

void WS::GetTransitionExpEval(Call& c) {
  RequireWorksheet(sheet(), L"TransitionExpEval");
  c.SetBool(sheet().transitionEvaluation());
}
void WS::PutTransitionExpEval(Call& c) {
  RequireWorksheet(sheet(), L"TransitionExpEval");
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  sheet().SetTransitionEvaluation(v.boolVal != 0);
}

void WS::Delete(Call&) {
  Sheet& s = sheet();
  // The set holds bare addresses. An entry left behind could match a later sheet that is allocated
  // at the same address and make it look protected.
  S().protectedSheets.erase(&s);
  if (!s.workbook().DeleteSheet(s)) Fail(L"The last visible sheet of a workbook cannot be deleted.");
}

void WS::Evaluate(Call& c) { EvaluateText(*app_, c, &sheet()); }

}  // namespace sheet::om
