// Smaller document objects: Comment, Windows/Window, Scenarios/Scenario.
#include "model/sheet_looks.h"
#include "om/cell_writes.h"
#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {
namespace {

using Cm = CommentObject;
using Wns = WindowsObject;
using Wn = WindowObject;
using Scs = ScenariosObject;
using Sc = ScenarioObject;

// Exposes cell comments, workbook windows and worksheet scenarios to automation callers. The
// tables bind DISPIDs and names to handlers, which OmObject::Invoke reaches through Members() and
// which read arguments and set results through Call. The objects refer to live document data
// instead of copying it, so handlers go through Live before touching a sheet or workbook. A
// scenario object keeps only the sheet and a name, and looks the record up again on use.
const Member kCommentMembers[] = {
    Get<&Cm::Delete>(0x75, L"Delete"),
    Get<&Cm::GetApplication>(0x94, L"Application"),
    Get<&Cm::Text>(0x8A, L"Text", L"Text,Start,Overwrite"),
};

// DISPID 0 is the default member, so Windows(1) and Windows.Item(1) run the same handler.
const Member kWindowsMembers[] = {
    Get<&Wns::GetItem>(0, L"_Default", L"Index"),
    Get<&Wns::GetCount>(0x76, L"Count"),
    Get<&Wns::GetItem>(0xAA, L"Item", L"Index"),
};

// Entries made with Get have no setter, so a put to any of them but DisplayGridlines ends in
// DISP_E_MEMBERNOTFOUND.
const Member kWindowMembers[] = {
    Get<&Wn::GetCaption>(0, L"_Default"),
    Get<&Wn::GetCaption>(0x8B, L"Caption"),
    Get<&Wn::GetApplication>(0x94, L"Application"),
    Get<&Wn::Activate>(0x130, L"Activate"),
    Get<&Wn::GetActiveCell>(0x131, L"ActiveCell"),
    Get<&Wn::GetActiveSheet>(0x133, L"ActiveSheet"),
    Prop<&Wn::GetDisplayGridlines, &Wn::PutDisplayGridlines>(0x285, L"DisplayGridlines"),
};

// The order of Add's parameter names fixes the positions 0 to 5 that its handler reads, and their
// number is the most arguments Invoke accepts. Change the list and the handler together.
const Member kScenariosMembers[] = {
    Get<&Scs::GetItem>(0, L"_Default", L"Index"),
    Get<&Scs::GetCount>(0x76, L"Count"),
    Get<&Scs::GetApplication>(0x94, L"Application"),
    Get<&Scs::GetItem>(0xAA, L"Item", L"Index"),
    Get<&Scs::Add>(0xB5, L"Add", L"Name,ChangingCells,Values,Comment,Locked,Hidden"),
};

const Member kScenarioMembers[] = {
    Get<&Sc::GetName>(0, L"_Default"),
    Get<&Sc::GetName>(0x6E, L"Name"),
    Get<&Sc::Delete>(0x75, L"Delete"),
    Get<&Sc::GetApplication>(0x94, L"Application"),
    Get<&Sc::GetValues>(0xA4, L"Values", L"Index"),
    Get<&Sc::Show>(0x1F0, L"Show"),
    Get<&Sc::GetComment>(0x38E, L"Comment"),
    Get<&Sc::GetChangingCells>(0x38F, L"ChangingCells"),
};

}  // namespace

std::span<const Member> CommentObject::Members() const { return kCommentMembers; }
std::span<const Member> WindowsObject::Members() const { return kWindowsMembers; }
std::span<const Member> WindowObject::Members() const { return kWindowMembers; }
std::span<const Member> ScenariosObject::Members() const { return kScenariosMembers; }
std::span<const Member> ScenarioObject::Members() const { return kScenarioMembers; }

void Cm::Text(Call& c) {
  Sheet& s = Live(sheet_);
  if (c.Has(0)) {
    // Protection matters only when text is given; reading the comment of a protected cell stays
    // possible.
    RefuseProtected(S(), {RangeRef{&s, Area::Cell(cell_)}});
    std::wstring text = c.Text(0);
    int32_t start = c.Long(1, 1);
    bool overwrite = c.Bool(2, true);
    std::wstring old = s.Comment(cell_.row, cell_.col);
    // Without Start the whole comment is replaced, even when Overwrite is False.
    if (!c.Has(1) || overwrite) {
      // Start counts from 1, and the old text from there on is dropped: "abcdef" with "XY" at 3
      // becomes "abXY". Start one past the end appends; anything further leaves the head empty, so
      // the new text stands alone.
      std::wstring head = start > 1 && size_t(start - 1) <= old.size() ? old.substr(0, size_t(start - 1)) : L"";
      s.SetComment(cell_.row, cell_.col, head + text);
    } else {
      // Clamped at both ends, so a Start below 1 inserts in front and one past the end appends.
      // "abcdef" with "XY" at 3 becomes "abXYcdef".
      size_t at = std::min(old.size(), size_t(std::max(start - 1, 0)));
      s.SetComment(cell_.row, cell_.col, old.substr(0, at) + text + old.substr(at));
    }
  }
  // Read back after any change, so a writing call returns the new text.
  c.SetText(s.Comment(cell_.row, cell_.col));
}

void Cm::Delete(Call&) {
  RefuseProtected(S(), {RangeRef{&Live(sheet_), Area::Cell(cell_)}});
  // Empty text stands for no comment. sheet_ can be used directly because Live ran on it in the
  // line above.
  sheet_->SetComment(cell_.row, cell_.col, L"");
}

std::vector<Workbook*> Wns::List() const {
  std::vector<Workbook*> out;
  // A collection bound to one workbook lists just that one, whichever workbook is active.
  if (only_) {
    out.push_back(&Live(only_));
    return out;
  }
  Application& app = S().app;
  // The active workbook's window comes first, as the window list is ordered by activation.
  if (app.activeWorkbook()) out.push_back(app.activeWorkbook());
  // Skips the active workbook, already added in front, and add-ins. GetCount and GetItem share
  // this list, so valid indexes run from 1 to Count.
  for (size_t i = 0; i < app.WorkbookCount(); ++i)
    if (&app.workbook(i) != app.activeWorkbook() && !app.workbook(i).isAddin) out.push_back(&app.workbook(i));
  return out;
}

void Wns::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(List().size())); }

void Wns::GetItem(Call& c) {
  std::vector<Workbook*> list = List();
  Workbook* found = nullptr;
  // Text is matched only as a caption, so "2" looks for a workbook of that name and not for the
  // second window.
  if (c.IsText(0)) {
    std::wstring caption = c.Text(0);
    for (Workbook* b : list)
      if (CompareTextNoCase(b->name(), caption) == 0) found = b;
  } else {
    int32_t index = c.Long(0);
    // Index 0, negative or past the end leaves `found` null and ends in the Fail below.
    if (index >= 1 && size_t(index) <= list.size()) found = list[size_t(index - 1)];
  }
  if (!found) Fail(L"Subscript out of range.");
  c.SetObject(Make<WindowObject>(app_, found));
}

void Wn::GetCaption(Call& c) { c.SetText(Live(book_).name()); }
// A window shows its workbook's active sheet: the setting belongs to that sheet, as files keep it.
void Wn::GetDisplayGridlines(Call& c) {
  const Sheet* sheet = Live(book_).activeSheet();
  // With no active sheet the answer is True.
  c.SetBool(!sheet || LayoutOf(*sheet).showGridLines);
}
void Wn::PutDisplayGridlines(Call& c) {
  Var v;
  // The put value is not among the numbered positions, so it is converted here instead of through
  // Bool. PutPosition lets the error point at the value itself.
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  if (Sheet* sheet = Live(book_).activeSheet()) EditLayout(*sheet).showGridLines = v.boolVal != 0;
  S().Log(L"Window.DisplayGridlines " + book_->name() + (v.boolVal ? L" True" : L" False"));
}
void Wn::Activate(Call&) { S().app.Activate(Live(book_)); }
void Wn::GetActiveSheet(Call& c) {
  Sheet* sheet = Live(book_).activeSheet();
  // The temporary smart pointer lives until the end of the statement, long enough for SetObject to
  // add its own reference.
  c.SetObject(sheet ? MakeSheetObject(*app_, *sheet).p : nullptr);
}
void Wn::GetActiveCell(Call& c) {
  Sheet* sheet = Live(book_).activeSheet();
  // A sheet that is not a worksheet gives a null object (Nothing) instead of an error.
  if (!sheet || sheet->type() != SheetType::Worksheet) {
    c.SetObject(nullptr);
    return;
  }
  c.SetObject(MakeRange(*app_, {RangeRef{sheet, Area::Cell(sheet->activeCell())}}));
}

void Scs::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(Live(sheet_).scenarios().size())); }

void Scs::GetItem(Call& c) {
  Sheet& s = Live(sheet_);
  const std::vector<Scenario>& list = s.scenarios();
  std::wstring name;
  if (c.IsText(0)) {
    name = c.Text(0);
    bool found = false;
    for (const Scenario& sc : list)
      if (CompareTextNoCase(sc.name, name) == 0) {
        found = true;
        // Takes over the stored spelling, because scenario() later compares names exactly: asking
        // for "best" must yield an object that holds "Best".
        name = sc.name;
      }
    if (!found) Fail(L"Unable to get the Item property of the Scenarios class.");
  } else {
    int32_t index = c.Long(0);
    if (index < 1 || size_t(index) > list.size()) Fail(L"Unable to get the Item property of the Scenarios class.");
    name = list[size_t(index - 1)].name;
  }
  c.SetObject(Make<ScenarioObject>(app_, &s, name));
}

void Scs::Add(Call& c) {
  Sheet& s = Live(sheet_);
  Scenario sc;
  sc.name = c.Text(0);
  std::vector<RangeRef> cells;
  // The changing cells may come as a range object or as reference text. An absent argument takes
  // the text branch, where Text throws the not-optional error.
  if (c.IsObject(1)) {
    auto areas = RangeAreasOf(c.Object(1));
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, 1);
    cells = *areas;
  } else {
    auto areas = ResolveRangeText(S(), c.Text(1), &s);
    if (!areas) Fail(L"Method 'Add' of object 'Scenarios' failed: the changing cells are not a reference.");
    cells = *areas;
  }
  for (const RangeRef& r : cells) {
    // Only the area is stored, not its sheet, so cells from another sheet would silently turn into
    // cells of this one.
    if (r.sheet != &s) Fail(L"Method 'Add' of object 'Scenarios' failed: changing cells must be on this sheet.");
    sc.changingCells.push_back(r.area);
  }
  size_t count = 0;
  for (const Area& a : sc.changingCells) count += size_t(a.Count());
  if (c.Has(2)) {
    std::optional<Value> values = FromVariant(*c.Arg(2));
    if (!values) throw ArgError(DISP_E_TYPEMISMATCH, 2);
    // An array is flattened into its items and a single value counts as one: A1:B2 needs four
    // values, so a lone number fails the size check below.
    if (values->IsArray())
      sc.values = values->array().items;
    else
      sc.values = {*values};
  } else {
    // Without Values the current cell contents are taken, area by area and row by row, in the
    // order of changingCells.
    for (const Area& a : sc.changingCells)
      for (int32_t r = a.row1; r <= a.row2; ++r)
        for (int32_t col = a.col1; col <= a.col2; ++col) sc.values.push_back(s.GetValue(r, col));
  }
  if (sc.values.size() != count) Fail(L"Method 'Add' of object 'Scenarios' failed: one value per changing cell is needed.");
  sc.comment = c.OptText(3).value_or(L"");
  sc.locked = c.Bool(4, true);
  sc.hidden = c.Bool(5, false);
  // Copied first, because sc is moved from in the next statement and the new object still needs
  // the name.
  std::wstring name = sc.name;
  EditResult r = s.AddScenario(std::move(sc));
  if (!r) Fail(L"Method 'Add' of object 'Scenarios' failed: " + r.reason);
  c.SetObject(Make<ScenarioObject>(app_, &s, name));
}

// Finds the record anew by exact name, so a deleted scenario gives a clear error instead of a
// stale pointer. The reference points into the sheet's list; do not keep it across a change to
// that list.
Scenario& Sc::scenario() const {
  Sheet& s = Live(sheet_);
  for (Scenario& sc : s.scenarios())
    if (sc.name == name_) return sc;
  Fail(L"The scenario \"" + name_ + L"\" no longer exists.");
}

void Sc::GetName(Call& c) { c.SetText(scenario().name); }
void Sc::Show(Call&) {
  // Called only for its checks: it runs Live on the sheet and fails if the scenario is gone,
  // before sheet_ is used directly.
  scenario();
  EditResult r = sheet_->ShowScenario(name_);
  if (!r) Fail(L"Show method of Scenario class failed: " + r.reason);
}
void Sc::Delete(Call&) {
  // Same check as in Show, so deleting a scenario twice through one object reports that it no
  // longer exists.
  scenario();
  sheet_->DeleteScenario(name_);
}
void Sc::GetComment(Call& c) { c.SetText(scenario().comment); }
void Sc::GetValues(Call& c) {
  Scenario& sc = scenario();
  if (c.Has(0)) {
    int32_t index = c.Long(0);
    // The index counts from 1 over the stored values, which follow the order of the changing
    // cells.
    if (index < 1 || size_t(index) > sc.values.size()) Fail(L"Unable to get the Values property of the Scenario class.");
    c.SetVariant(ToVariant(sc.values[size_t(index - 1)]));
    return;
  }
  // Without an index the values come back as one row, 1 by n, even when there is only one.
  auto row = std::make_shared<ValueArray>(1, static_cast<int32_t>(sc.values.size()));
  row->items = sc.values;
  c.SetVariant(ToVariant(Value::Arr(row)));
}
void Sc::GetChangingCells(Call& c) {
  Scenario& sc = scenario();
  std::vector<RangeRef> areas;
  // The stored areas carry no sheet, so it is put back here to form full references.
  for (const Area& a : sc.changingCells) areas.push_back({sheet_, a});
  c.SetObject(MakeRange(*app_, std::move(areas)));
}

}  // namespace sheet::om
