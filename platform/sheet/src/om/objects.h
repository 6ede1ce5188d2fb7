// The object model's classes: one IDispatch class per spreadsheet object, each over the core's
// objects (found again and checked on every call) and a reference to its Application object.
// Member tables live with each class's implementation file.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "model/sheet_looks.h"
#include "om/command_bar_data.h"
#include "om/dispatch_object.h"
#include "om/session.h"
#include "sheet/workbook.h"

namespace sheet {
// A declaration is enough here because StyleObject::style() merely names the type as its return
// value. Code that calls style() needs the full definition from model/cell_styles.h.
struct NamedStyle;  // model/cell_styles.h
}  // namespace sheet

namespace sheet::om {

class ApplicationObject;

// Common base: the Application object and the session behind it.
class ModelObject : public OmObject {
 public:
  // Taking the pointer by value and moving it lets a caller hand over its own reference without an
  // extra AddRef and Release.
  explicit ModelObject(CComPtr<ApplicationObject> app) : app_(std::move(app)) {}
  Session& S() const;
  ApplicationObject& AppObject() const { return *app_; }
  void GetApplication(Call& c);
  // Objects keep raw core pointers that can outlive what they point to, so a pointer goes through
  // Live before it is used. RangeObject::areas() calls it for the check alone and drops the
  // result, so it relies on a dead sheet being reported by a throw.
  Sheet& Live(Sheet* sheet) const;
  Workbook& Live(Workbook* book) const;

 protected:
  // A counted reference: the Application object stays alive as long as a client still holds an
  // object made from it.
  CComPtr<ApplicationObject> app_;
};

// The root of the model derives from OmObject directly, not from ModelObject: a counted pointer to
// itself in app_ would keep its count above zero forever.
class ApplicationObject final : public OmObject, public ole::atl::CConnectionPointContainer, public SheetObserver {
 public:
  explicit ApplicationObject(Application& app);
  // IUnknown arrives through more than one base, so these three overrides send every path to
  // OmObject's single identity and reference count.
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return OmObject::QueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return OmObject::AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return OmObject::Release(); }
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Application"; }

  Session& session();
  // Clients hold counted references, so this object can outlive its session; an empty session_ is
  // what marks that state.
  bool detached() const { return !session_; }
  // Stops observing the core and shuts add-ins down; later calls fail cleanly.
  void Detach();
  // The returned pointer takes its own reference, in the form the constructors of the model
  // objects expect.
  CComPtr<ApplicationObject> Self() { return CComPtr<ApplicationObject>(this); }

  // Events to the sinks of the application events.
  void FireSheetEvent(DISPID id, Sheet& sheet, const Area* target);
  void OnSheetChange(Sheet& sheet, const Area& area) override;
  void OnSheetCalculate(Sheet& sheet) override;

  // Members.
  void GetSelf(Call& c);
  void GetName(Call& c);
  void GetVersion(Call& c);
  void GetWorkbooks(Call& c);
  void GetWorksheets(Call& c);
  void GetSheets(Call& c);
  void GetNames(Call& c);
  void GetActiveWorkbook(Call& c);
  void GetActiveSheet(Call& c);
  void GetActiveCell(Call& c);
  void GetSelection(Call& c);
  void GetActiveWindow(Call& c);
  void GetWindows(Call& c);
  void GetRange(Call& c);
  void GetCells(Call& c);
  void Union(Call& c);
  void Intersect(Call& c);
  void ConvertFormula(Call& c);
  void Evaluate(Call& c);
  void Calculate(Call& c);
  void CalculateFull(Call& c);
  void GetCalculation(Call& c);
  void PutCalculation(Call& c);
  void GetIteration(Call& c);
  void PutIteration(Call& c);
  void GetMaxIterations(Call& c);
  void PutMaxIterations(Call& c);
  void GetMaxChange(Call& c);
  void PutMaxChange(Call& c);
  void GetScreenUpdating(Call& c);
  void PutScreenUpdating(Call& c);
  void GetEnableEvents(Call& c);
  void PutEnableEvents(Call& c);
  void GetDisplayAlerts(Call& c);
  void PutDisplayAlerts(Call& c);
  void GetInternational(Call& c);
  void GetReferenceStyle(Call& c);
  void PutReferenceStyle(Call& c);
  void GetDecimalSeparator(Call& c);
  void GetStatusBar(Call& c);
  void PutStatusBar(Call& c);
  void GetCaller(Call& c);
  void RecordMacro(Call& c);
  void Run(Call& c);
  void ExecuteExcel4Macro(Call& c);
  void GetAddIns(Call& c);
  void GetCommandBars(Call& c);
  void GetLanguageSettings(Call& c);
  void GetWorksheetFunction(Call& c);
  void GetPath(Call& c);
  void GetInteractive(Call& c);
  void PutInteractive(Call& c);

 protected:
  // Protected, so outside code can neither delete the object nor put it on the stack; its life
  // ends through Release.
  ~ApplicationObject() override;
  // The result is an untyped pointer, so the cast to the exact interface must happen before
  // returning: with several bases, a second base lies at a different address than the object
  // itself.
  void* QueryExtra(REFIID riid) override;

 private:
  Application& app_;
  // Owned here, while app_ is a plain reference to a core that belongs to someone else.
  std::unique_ptr<Session> session_;
  bool interactive_ = true;
};

class WorkbooksObject final : public ModelObject {
 public:
  using ModelObject::ModelObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Workbooks"; }
  void GetCount(Call& c);
  void GetItem(Call& c);
  void Add(Call& c);
  void Open(Call& c);
  void Close(Call& c);
};

class WorkbookObject final : public ModelObject {
 public:
  WorkbookObject(CComPtr<ApplicationObject> app, Workbook* book) : ModelObject(std::move(app)), book_(book) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Workbook"; }
  // Use this instead of book_, so that a workbook closed since this object was made is noticed
  // before it is touched.
  Workbook& book() const { return Live(book_); }
  void GetName(Call& c);
  void GetFullName(Call& c);
  void GetPath(Call& c);
  void LinkSources(Call& c);
  void GetWorksheets(Call& c);
  void GetSheets(Call& c);
  void GetNames(Call& c);
  void Close(Call& c);
  void Activate(Call& c);
  void GetActiveSheet(Call& c);
  void FollowHyperlink(Call& c);
  void GetMultiUserEditing(Call& c);
  void GetWindows(Call& c);
  void Save(Call& c);
  void GetStyles(Call& c);
  void DeleteNumberFormat(Call& c);
  void GetVBProject(Call& c);  // user_code.cpp

 private:
  Workbook* book_;
};

class SheetsObject final : public ModelObject {
 public:
  SheetsObject(CComPtr<ApplicationObject> app, Workbook* book, bool worksheetsOnly)
      : ModelObject(std::move(app)), book_(book), worksheetsOnly_(worksheetsOnly) {}
  std::span<const Member> Members() const override;
  // One class serves both collections; the flag given at construction decides which of the two
  // names a client sees.
  const wchar_t* TypeName() const override { return worksheetsOnly_ ? L"Worksheets" : L"Sheets"; }
  // The vector is a snapshot: sheets added or deleted afterwards do not show in it, and its
  // pointers are not checked again.
  std::vector<Sheet*> List() const;
  void GetCount(Call& c);
  void GetItem(Call& c);
  void Add(Call& c);

 private:
  Workbook* book_;
  bool worksheetsOnly_;
};

// What a range counts and indexes by: its cells, or its rows or columns as Rows and Columns give it.
enum class RangeBy : uint8_t { Cells, Rows, Columns };

class WorksheetObject final : public ModelObject {
 public:
  WorksheetObject(CComPtr<ApplicationObject> app, Sheet* sheet) : ModelObject(std::move(app)), sheet_(sheet) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Worksheet"; }
  Sheet& sheet() const { return Live(sheet_); }
  // Gives the pointer without the Live check, so it suits comparing identities; use sheet() to
  // reach the sheet's contents.
  Sheet* raw() const { return sheet_; }
  void GetName(Call& c);
  void PutName(Call& c);
  void GetRange(Call& c);
  void GetCells(Call& c);
  void GetRows(Call& c);
  void GetColumns(Call& c);
  void GetUsedRange(Call& c);
  void GetParent(Call& c);
  void GetIndex(Call& c);
  void GetType(Call& c);
  void Activate(Call& c);
  void GetOutline(Call& c);
  void GetHyperlinks(Call& c);
  void GetScenarios(Call& c);
  void GetProtectContents(Call& c);
  void Protect(Call& c);
  void Unprotect(Call& c);
  void GetNames(Call& c);
  void Calculate(Call& c);
  void GetVisible(Call& c);
  void PutVisible(Call& c);
  // Transition formula evaluation of a worksheet (see Sheet::transitionEvaluation).
  void GetTransitionExpEval(Call& c);
  void PutTransitionExpEval(Call& c);
  void Delete(Call& c);
  void Evaluate(Call& c);
  void GetListObjects(Call& c);

 private:
  void LinesOf(Call& c, RangeBy by);
  Sheet* sheet_;
};

// Holds a fixed list of areas; navigation such as Offset or Resize builds a new Range and leaves
// this one as it was. Areas are 0-based and inclusive, so A1:B2 is rows 0 to 1 and columns 0 to 1,
// and GetRow and GetColumn add 1 for the client. Many reads look at the first area alone, while
// writes such as PutValue and PutFormula go over all of them.
class RangeObject final : public ModelObject {
 public:
  RangeObject(CComPtr<ApplicationObject> app, std::vector<RangeRef> areas, RangeBy by = RangeBy::Cells)
      : ModelObject(std::move(app)), areas_(std::move(areas)), by_(by) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Range"; }
  // The areas, checked to be alive.
  const std::vector<RangeRef>& areas() const;
  // Checks the first area's sheet alone; areas() checks the sheet of every area.
  Sheet& sheet() const { return Live(areas_.front().sheet); }
  // Coordinates without a sheet check. GetCount uses it to count the lines of a Rows or Columns
  // view.
  const Area& first() const { return areas_.front().area; }

  // Reads the first area. Above 1,000,000 cells the area is cut to the used range: A1:B1000000 on
  // a sheet used in A1:C10 gives an array for A1:B10. With no overlap, the top-left cell alone is
  // read. The size limit is tested after this cut, so a huge but mostly empty range can still be
  // read.
  void GetValue(Call& c);
  // A single value fills every cell. An array of one row repeats down and one of one column
  // repeats across: a 1x2 array put in A1:C2 gives both rows its two values and #N/A in column C.
  // A 2x2 array put in A1:C3 leaves #N/A in column C and row 3.
  void PutValue(Call& c);
  void GetDefault(Call& c);
  // With an index, a temporary Range for the named cell runs PutValue on the same call. That works
  // because PutValue reads just the value being put and its position, not the index arguments.
  void PutDefault(Call& c);
  // One cell gives a text, a larger area an array of texts. The choice is made after the area is
  // cut to the used range, so a huge range that shrinks to one cell gives a plain text.
  void GetFormula(Call& c);
  void PutFormula(Call& c);
  void GetFormulaR1C1(Call& c);
  void PutFormulaR1C1(Call& c);
  void GetFormulaLocal(Call& c);
  // The A1 style passed on for the local form does not decide how a formula is read: RelativeText
  // replaces it with the reference style of the international settings.
  void PutFormulaLocal(Call& c);
  void GetFormulaArray(Call& c);
  // Enters one array formula over the whole first area, which is written entirely or not at all.
  void PutFormulaArray(Call& c);
  // Compares the number of formula cells with the area's size. For A1:A3 with two formulas the
  // count is 2 of 3, so some but not all match and the answer is Null. Areas above 1,000,000 cells
  // are judged on their used part.
  void GetHasFormula(Call& c);
  void GetHasArray(Call& c);
  // Works from any cell inside the array, and raises an error instead of returning an empty object
  // when the cell belongs to none.
  void GetCurrentArray(Call& c);
  // A reference style other than the two accepted codes is refused with its argument position.
  // RelativeTo must be one of our own Range objects, and its first area's top-left cell becomes
  // the base.
  void GetAddress(Call& c);
  void GetAddressLocal(Call& c);
  void GetAreas(Call& c);
  // The index may run past the range but not off the sheet. In B2:D4 the width is 3, so Item(5)
  // has n = 4, one row down and one column right: C3. Item(10) has n = 9 and gives B5, below the
  // range. A text is read relative to the top-left cell, so Item("B1") gives C2.
  void GetItem(Call& c);
  // Counts by cells even on a Rows or Columns view, because CellsOf does not pass by_ on.
  void GetCells(Call& c);
  // A Rows or Columns view answers with the lines of its first area: B2:D4,F1:F9 seen as rows
  // counts 3.
  void GetCount(Call& c);
  void GetCountLarge(Call& c);
  // Adds up the area sizes without merging them, so A1:B2,B2:C3 counts 8 although B2 is in both.
  // The sum is 64-bit because a whole sheet does not fit in 32 bits.
  int64_t CellCount();
  void GetRow(Call& c);
  void GetColumn(Call& c);
  // An indexed line keeps the area's own width: Rows(2) of B2:D4 is B3:D3, not the whole of row 3.
  // The index may pass the last line of the range as long as it stays on the sheet.
  void GetRows(Call& c);
  void GetColumns(Call& c);
  void GetEntireRow(Call& c);
  void GetEntireColumn(Call& c);
  // Measures from the first area's top-left cell; an omitted size keeps the current one, and a
  // size below 1 is refused.
  void GetResize(Call& c);
  // Moves all areas by the same distance, and fails as a whole when one of them would leave the
  // sheet.
  void GetOffset(Call& c);
  // The sheet must already be active. The selection is changed before the event fires, so a
  // handler sees the new one; the event carries the first area.
  void Select(Call& c);
  // Brings the workbook and then the sheet to the front. If the first cell already lies in the
  // selection, the selection stays and just the active cell moves; otherwise this range becomes
  // the selection.
  void Activate(Call& c);
  // A single cell, or an area above 1,000,000 cells, searches the whole sheet. Without After, the
  // start is the bottom-right cell of the searched area. The direction applies to this call alone,
  // unlike the settings kept in the session. No match gives an empty object, not an error.
  void Find(Call& c);
  // Reuses the text of the last Find on this thread and the settings remembered in the session,
  // whichever Range that Find ran on.
  void FindNext(Call& c);
  void FindPrevious(Call& c);
  void AddComment(Call& c);
  // An empty comment text counts as no comment, which gives an empty object here and lets
  // AddComment proceed.
  void GetComment(Call& c);
  // Positions are collected first and cleared afterwards, so the store is not changed while it is
  // being walked.
  void ClearComments(Call& c);
  // Unvisited cells are settled by one comparison with the Normal style. If A1 alone in A1:A3 has
  // 0.00, the one visited cell agrees, but 1 is less than 3 and Normal's General differs, so the
  // answer is Null.
  void GetNumberFormat(Call& c);
  // Empty text or General counts as removing formats and is exempt from the cell limit. On failure
  // each area is first set to General and then given back its recorded formats cell by cell.
  void PutNumberFormat(Call& c);
  void GetText(Call& c);
  void GetWorksheet(Call& c);
  void GetParent(Call& c);
  // Also returns the cells to the Normal style, which ClearContents leaves alone.
  void Clear(Call& c);
  void ClearContents(Call& c);
  // Recalculates through the application, not just the cells of this range.
  void Calculate(Call& c);
  void GetPrecedents(Call& c);
  void GetDirectPrecedents(Call& c);
  void GetDependents(Call& c);
  void GetDirectDependents(Call& c);
  // Formatting members: recorded in the format log, and what a file can keep is kept.
  void GetFont(Call& c);
  void GetStyle(Call& c);
  // All areas are measured before the first is styled, so one that is too large stops the call
  // with nothing changed. The limit is per area, and Normal or an empty name is exempt.
  void PutStyle(Call& c);
  void GetHyperlinks(Call& c);
  // The format number goes to the log and does not change the drawing. For A1:C5, row 1 gets top
  // and bottom lines and row 5 a bottom line, added to the borders already there.
  void AutoFormat(Call& c);
  void AutoFit(Call& c);
  void GetColumnWidth(Call& c);
  // Accepts 0 to 255. The test is written as a negated range so that a NaN, which fails both
  // comparisons, is refused too.
  void PutColumnWidth(Call& c);
  void GetRowHeight(Call& c);
  void PutRowHeight(Call& c);
  void GetHorizontalAlignment(Call& c);
  // An alignment outside left, center and right is stored as 0, which the getter reports as
  // kAlignGeneral; the log keeps the number that was given.
  void PutHorizontalAlignment(Call& c);
  // An area covering all rows stands for whole columns and is passed over.
  void Group(Call& c);
  void GetMergeCells(Call& c);
  void Insert(Call& c);
  void Copy(Call& c);
  std::wstring Describe() const;  // external address, for logs

 private:
  // Turns the formula into R1C1 relative to each area's top-left cell, so one compiled form serves
  // the fill: =A1 put in B1:B3 becomes =RC[-1], and B3 refers to A3. An array of texts is laid
  // from the top-left without padding: 2x2 on a 3x3 area writes 4 cells. For arrays, a cheap bound
  // on memory comes first, and formulas are compiled for an exact count only if that bound does
  // not fit.
  void PutFormulaIn(Call& c, RefStyle style, bool local);
  // Keeps the related cells that lie on the area's own sheet and returns each as a one-cell area,
  // without merging. An empty result is an error, not an empty Range.
  void Related(Call& c, bool precedents, bool allLevels);
  // Builds the view first and lets its GetItem read the same call, so an index counts lines
  // instead of cells.
  void LinesOf(Call& c, RangeBy by);
  // Must not be empty: many members take front() without a test. The order matters too, as the
  // first area answers for the range.
  std::vector<RangeRef> areas_;
  RangeBy by_;
};

class AreasObject final : public ModelObject {
 public:
  AreasObject(CComPtr<ApplicationObject> app, std::vector<RangeRef> areas)
      : ModelObject(std::move(app)), areas_(std::move(areas)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Areas"; }
  void GetCount(Call& c);
  // Indexes count from 1. The sheet of the chosen area alone is checked, so an area on a deleted
  // sheet does not block the others.
  void GetItem(Call& c);

 private:
  std::vector<RangeRef> areas_;
};

class NamesObject final : public ModelObject {
 public:
  NamesObject(CComPtr<ApplicationObject> app, Workbook* book, Sheet* scope)
      : ModelObject(std::move(app)), book_(book), scope_(scope) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Names"; }
  std::vector<DefinedName*> List() const;
  void GetCount(Call& c);
  void GetItem(Call& c);
  void Add(Call& c);

 private:
  Workbook* book_;
  Sheet* scope_;  // null: the workbook's Names (every name)
};

// Holds the name as text and not a pointer to the DefinedName, so the object keeps no dangling
// record when that name is deleted.
class NameObject final : public ModelObject {
 public:
  NameObject(CComPtr<ApplicationObject> app, Workbook* book, Sheet* scope, std::wstring name)
      : ModelObject(std::move(app)), book_(book), scope_(scope), name_(std::move(name)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Name"; }
  DefinedName& name() const;
  void GetName(Call& c);
  void PutName(Call& c);
  void Delete(Call& c);
  void GetRefersTo(Call& c);
  void PutRefersTo(Call& c);
  void GetRefersToLocal(Call& c);
  void PutRefersToLocal(Call& c);
  void GetRefersToR1C1(Call& c);
  void PutRefersToR1C1(Call& c);
  void GetRefersToRange(Call& c);
  void GetVisible(Call& c);
  void PutVisible(Call& c);
  void GetParent(Call& c);

 private:
  Workbook* book_;
  Sheet* scope_;
  std::wstring name_;
};

// Identifies a comment by its cell and holds no copy of the text. Range.AddComment and
// Range.Comment create it.
class CommentObject final : public ModelObject {
 public:
  CommentObject(CComPtr<ApplicationObject> app, Sheet* sheet, CellPos cell)
      : ModelObject(std::move(app)), sheet_(sheet), cell_(cell) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Comment"; }
  void Text(Call& c);
  void Delete(Call& c);

 private:
  Sheet* sheet_;
  CellPos cell_;
};

class WindowsObject final : public ModelObject {
 public:
  WindowsObject(CComPtr<ApplicationObject> app, Workbook* only) : ModelObject(std::move(app)), only_(only) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Windows"; }
  std::vector<Workbook*> List() const;
  void GetCount(Call& c);
  void GetItem(Call& c);

 private:
  Workbook* only_;
};

// A window is represented by its workbook, so it depends on that workbook being alive.
class WindowObject final : public ModelObject {
 public:
  WindowObject(CComPtr<ApplicationObject> app, Workbook* book) : ModelObject(std::move(app)), book_(book) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Window"; }
  void GetCaption(Call& c);
  void GetDisplayGridlines(Call& c);
  void PutDisplayGridlines(Call& c);
  void Activate(Call& c);
  void GetActiveSheet(Call& c);
  void GetActiveCell(Call& c);

 private:
  Workbook* book_;
};

// A worksheet's tables (Worksheet.ListObjects), by position or name, and one table: its name and
// its areas. A table object finds its table by name at each call and fails once it is gone.
class ListObjectsObject final : public ModelObject {
 public:
  ListObjectsObject(CComPtr<ApplicationObject> app, Sheet* sheet) : ModelObject(std::move(app)), sheet_(sheet) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"ListObjects"; }
  std::vector<const Table*> List() const;
  void GetCount(Call& c);
  void GetItem(Call& c);

 private:
  Sheet* sheet_;
};

class ListObjectObject final : public ModelObject {
 public:
  ListObjectObject(CComPtr<ApplicationObject> app, Sheet* sheet, std::wstring name)
      : ModelObject(std::move(app)), sheet_(sheet), name_(std::move(name)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"ListObject"; }
  const Table& table() const;
  void GetName(Call& c);
  void GetRange(Call& c);
  void GetHeaderRowRange(Call& c);
  void GetDataBodyRange(Call& c);
  void GetTotalsRowRange(Call& c);
  void GetShowHeaders(Call& c);
  void GetShowTotals(Call& c);

 private:
  void AreaOf(Call& c, int32_t row1, int32_t row2);
  Sheet* sheet_;
  std::wstring name_;
};

class ScenariosObject final : public ModelObject {
 public:
  ScenariosObject(CComPtr<ApplicationObject> app, Sheet* sheet) : ModelObject(std::move(app)), sheet_(sheet) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Scenarios"; }
  void GetCount(Call& c);
  void GetItem(Call& c);
  void Add(Call& c);

 private:
  Sheet* sheet_;
};

class ScenarioObject final : public ModelObject {
 public:
  ScenarioObject(CComPtr<ApplicationObject> app, Sheet* sheet, std::wstring name)
      : ModelObject(std::move(app)), sheet_(sheet), name_(std::move(name)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Scenario"; }
  Scenario& scenario() const;
  void GetName(Call& c);
  void Show(Call& c);
  void Delete(Call& c);
  void GetValues(Call& c);
  void GetChangingCells(Call& c);
  void GetComment(Call& c);

 private:
  Sheet* sheet_;
  std::wstring name_;
};

class AddInsObject final : public ModelObject {
 public:
  using ModelObject::ModelObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"AddIns"; }
  void GetCount(Call& c);
  void GetItem(Call& c);
  void Add(Call& c);
};

class AddInObject final : public ModelObject {
 public:
  AddInObject(CComPtr<ApplicationObject> app, std::wstring path) : ModelObject(std::move(app)), path_(std::move(path)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"AddIn"; }
  void GetInstalled(Call& c);
  void PutInstalled(Call& c);
  void GetName(Call& c);
  void GetFullName(Call& c);
  void GetPath(Call& c);
  void GetTitle(Call& c);

 private:
  std::wstring path_;
};

class CommandBarsObject final : public ModelObject {
 public:
  using ModelObject::ModelObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"CommandBars"; }
  void GetCount(Call& c);
  void GetItem(Call& c);
};

// The bar, its control list and its controls share ownership of ControlNode, so unlike a sheet
// pointer the node cannot vanish while an object here holds it.
class CommandBarObject final : public ModelObject {
 public:
  CommandBarObject(CComPtr<ApplicationObject> app, std::shared_ptr<ControlNode> node)
      : ModelObject(std::move(app)), node_(std::move(node)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"CommandBar"; }
  void GetControls(Call& c);
  void GetName(Call& c);

 private:
  std::shared_ptr<ControlNode> node_;
};

class ControlsObject final : public ModelObject {
 public:
  ControlsObject(CComPtr<ApplicationObject> app, std::shared_ptr<ControlNode> owner)
      : ModelObject(std::move(app)), owner_(std::move(owner)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"CommandBarControls"; }
  void Add(Call& c);
  void GetCount(Call& c);
  void GetItem(Call& c);

 private:
  std::shared_ptr<ControlNode> owner_;
};

class ControlObject final : public ModelObject, public IConnectionPointContainer {
 public:
  ControlObject(CComPtr<ApplicationObject> app, std::shared_ptr<ControlNode> node)
      : ModelObject(std::move(app)), node_(std::move(node)) {}
  // As in ApplicationObject, the second COM base brings its own IUnknown, and these overrides keep
  // one reference count for both.
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return OmObject::QueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return OmObject::AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return OmObject::Release(); }
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** point) override;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"CommandBarControl"; }
  ControlNode& node() const;
  void GetId(Call& c);
  void Delete(Call& c);
  void GetCaption(Call& c);
  void PutCaption(Call& c);
  void GetControls(Call& c);
  void GetType(Call& c);
  void GetTag(Call& c);
  void PutTag(Call& c);
  void Execute(Call& c);

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  std::shared_ptr<ControlNode> node_;
  std::wstring tag_;
};

class LanguageSettingsObject final : public ModelObject {
 public:
  using ModelObject::ModelObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"LanguageSettings"; }
  void GetLanguageID(Call& c);
};

class WorksheetFunctionObject final : public ModelObject {
 public:
  using ModelObject::ModelObject;
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"WorksheetFunction"; }
  // The ids handed out here are the ones Invoke receives back, so the two overrides must change
  // together.
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) override;
};

// Formatting objects that are accepted and recorded (Font, Style, Outline, Hyperlinks).
class FormatObject final : public ModelObject {
 public:
  // The kind decides which setters matter: Range.Font follows construction with SetCells and
  // Range.Style with SetStyleName, while Range.Hyperlinks needs neither.
  enum class Kind { Font, Style, Outline, Hyperlinks, Hyperlink };
  FormatObject(CComPtr<ApplicationObject> app, Kind kind, std::wstring target)
      : ModelObject(std::move(app)), kind_(kind), target_(std::move(target)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override;
  void Record(Call& c, const wchar_t* member);
  void GetBold(Call& c);
  void PutBold(Call& c);
  void GetItalic(Call& c);
  void PutItalic(Call& c);
  void PutColorIndex(Call& c);
  void PutSize(Call& c);
  void GetName(Call& c);
  void PutName(Call& c);
  void ShowLevels(Call& c);
  void AddHyperlink(Call& c);
  // The name a Style object answers (its cell's named style).
  void SetStyleName(std::wstring name) { styleName_ = std::move(name); }
  // The cells a Font changes, the sheet an Outline shows.
  void SetCells(std::vector<RangeRef> cells) { cells_ = std::move(cells); }
  void SetSheet(Sheet* sheet) { sheet_ = sheet; }

 private:
  // The pointer to member picks the flag, so one body can serve several boolean looks.
  void GetFlag(Call& c, bool CellLook::*flag);
  void PutFlag(Call& c, const wchar_t* member, bool CellLook::*flag);
  Kind kind_;
  // For objects made by a Range, this is the address text at creation, not a live reference; the
  // cells themselves are in cells_.
  std::wstring target_;
  std::vector<RangeRef> cells_;
  Sheet* sheet_ = nullptr;
  std::wstring styleName_ = L"Normal";
};

// A workbook's named cell styles, and one of them by name.
class StylesObject final : public ModelObject {
 public:
  StylesObject(CComPtr<ApplicationObject> app, Workbook* book) : ModelObject(std::move(app)), book_(book) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Styles"; }
  void GetCount(Call& c);
  void GetItem(Call& c);
  void Add(Call& c);

 private:
  Workbook* book_;
};

class StyleObject final : public ModelObject {
 public:
  StyleObject(CComPtr<ApplicationObject> app, Workbook* book, std::wstring name)
      : ModelObject(std::move(app)), book_(book), name_(std::move(name)) {}
  std::span<const Member> Members() const override;
  const wchar_t* TypeName() const override { return L"Style"; }
  void GetName(Call& c);
  void GetNumberFormat(Call& c);
  void PutNumberFormat(Call& c);
  void GetIncludeNumber(Call& c);
  void PutIncludeNumber(Call& c);

 private:
  // Returns a copy, so changing the result does not change the workbook; a setter has to write the
  // style back.
  sheet::NamedStyle style() const;
  Workbook* book_;
  std::wstring name_;
};

// Helpers shared by the classes.
CComPtr<IDispatch> MakeSheetObject(ApplicationObject& app, Sheet& sheet);
// Give it at least one area, since the resulting Range reads the first without a test.
CComPtr<IDispatch> MakeRange(ApplicationObject& app, std::vector<RangeRef> areas, RangeBy by = RangeBy::Cells);
// The range Item(...) of `areas` (seen by `by`) names: (row, column) counted from the first area's
// top-left cell, (n) row by row, or a text reference relative to it.
// A cell outside the sheet fails as `member` of the Range class.
RangeRef ItemOf(Session& s, const std::vector<RangeRef>& areas, RangeBy by, const Call& c, const wchar_t* member);
// Cells as every object that has cells answers it: all of `areas`, or the one cell Item names.
CComPtr<IDispatch> CellsOf(ApplicationObject& app, std::vector<RangeRef> areas, const Call& c);
// The areas of a Range argument (our own Range object), or nullopt for anything else.
std::optional<std::vector<RangeRef>> RangeAreasOf(IDispatch* object);
// Reads a reference text as the spreadsheet's Range(text) does (A1 or R1C1 English, then the
// local form; a leading "=" accepted); nullopt when it names no range. Without `formulas` only
// reference texts are read, nothing is evaluated.
std::optional<std::vector<RangeRef>> ResolveRangeText(Session& s, std::wstring_view text, Sheet* sheet,
                                                      bool formulas = true);
// Evaluate(text) on `sheet`: a reference text gives its Range without evaluating anything; any
// other text is computed once as a formula (a Range when it yields a reference).
void EvaluateText(ApplicationObject& app, Call& c, Sheet* sheet);
std::wstring ExternalAddress(Session& s, const std::vector<RangeRef>& areas, bool local, RefStyle style);
// The text a Value reads as for logs.
std::wstring VariantText(const VARIANT& v);

}  // namespace sheet::om
