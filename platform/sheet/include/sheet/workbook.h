// The stand-in spreadsheet's workbook model: the application with its open workbooks, settings and
// recalculation; workbooks with ordered sheets, defined names and scenarios; sheets with cells.
// Cells are addressed 0-based (row 0 is row 1, column 0 is column A).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/extension.h"
#include "sheet/formula_text.h"
#include "sheet/functions.h"
#include "sheet/grid.h"
#include "sheet/reference.h"
#include "sheet/value.h"

namespace sheet {

class Application;
class Workbook;
class Sheet;
class CellStore;
class CalcEngine;
class TableIndex;
struct Formula;
struct FormulaNode;
struct CellExtra;

enum class SheetType : uint8_t { Worksheet, Chart };
enum class CalculationMode : uint8_t { Automatic, Manual, SemiAutomatic };

// Outcome of an edit: ok, or refused with the position (1-based, counting the "=") and the reason.
struct EditResult {
  bool ok = true;
  size_t position = 0;
  std::wstring reason;
  explicit operator bool() const { return ok; }
  static EditResult Fail(size_t pos, std::wstring why) { return {false, pos, std::move(why)}; }
};

// A cell on a sheet.
struct CellRef {
  Sheet* sheet = nullptr;
  CellPos pos;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// The International settings: English by default.
struct International {
  wchar_t decimalSeparator = L'.';
  wchar_t thousandsSeparator = L',';
  wchar_t listSeparator = L',';
  uint16_t language = 1033;
  RefStyle referenceStyle = RefStyle::A1;

  // The dialect a user of these settings reads and types formulas in.
  FormulaDialect LocalDialect(RefStyle style) const;
  FormulaDialect LocalDialect() const { return LocalDialect(referenceStyle); }
};

// A defined name: workbook scope (scope() == nullptr) or sheet scope.
class DefinedName {
 public:
  const std::wstring& name() const { return name_; }
  Sheet* scope() const { return scope_; }
  bool hidden() const { return hidden_; }
  void set_hidden(bool h) { hidden_ = h; }
  Workbook& workbook() const { return *book_; }
  // "=Sheet1!$A$1", "=0.5", "={1,2}", in English A1 (or R1C1) form; relative parts are relative to A1.
  std::wstring RefersTo(RefStyle style = RefStyle::A1) const;
  std::wstring RefersToLocal() const;
  // The areas the name refers to, when it is a reference.
  std::optional<std::vector<RangeRef>> RefersToRange() const;
  // Its value, as a formula "=name" in cell A1 of its scope sheet (or the first sheet) would see it.
  Value Evaluate() const;

 private:
  friend class Workbook;
  friend class CalcEngine;
  friend class Evaluator;
  Workbook* book_ = nullptr;
  std::wstring name_;
  Sheet* scope_ = nullptr;
  bool hidden_ = false;
  std::shared_ptr<Formula> formula_;
};

// A table: a named area of a sheet made of an optional header row, data rows and an optional
// totals row, with a name for each column. Formulas refer to its parts by these names
// (Table1[Sales], Table1[[#Totals],[Sales]], [@Sales]).
struct Table {
  std::wstring name;                 // the name formulas use
  Sheet* sheet = nullptr;
  Area area;                         // headers, data and totals
  int32_t headerRows = 1;            // 0 or 1
  int32_t totalsRows = 0;            // 0 or 1
  std::vector<std::wstring> columns; // one per column of the area
  // The columns by case-folded name: filled when a workbook takes the table.
  std::unordered_map<std::wstring, int32_t> columnIndex = {};
  // The data rows (first, last); first > last when the table has none.
  int32_t FirstDataRow() const { return area.row1 + headerRows; }
  int32_t LastDataRow() const { return area.row2 - totalsRows; }
  // The column named `name` (case-insensitive), as an index, or -1.
  int32_t ColumnIndex(std::wstring_view name) const;
};

// Another workbook that formulas refer to ("[1]Sheet1!A1", "'[1]Sheet 1'!A1:B2", "[1]!Rate"),
// known by the values of its cells and its names as the file last saw them. Formulas read these
// values; nothing here changes them.
struct ExternalBook {
  struct Name {
    std::wstring name;
    int32_t sheet = -1;        // the sheet of its scope, -1 for the workbook's
    std::wstring refersTo;     // "=Sheet1!$A$1", as the file gave it
  };
  std::wstring target;         // the file it links to, as the file gave it
  std::vector<std::wstring> sheets;
  // Per sheet, the cells whose values were kept, by (row << 32 | column).
  std::vector<std::unordered_map<uint64_t, Value>> cells;
  std::vector<Name> names;

  int32_t FindSheet(std::wstring_view name) const;  // case-insensitive; -1 when absent
  Value CellValue(int32_t sheet, CellPos cell) const;
  // The last row and column holding a value on a sheet (-1 when none).
  CellPos Extent(int32_t sheet) const;
  const Name* FindName(std::wstring_view name, int32_t sheet) const;
};

// A scenario: values for a set of changing cells on one sheet.
struct Scenario {
  std::wstring name;
  std::vector<Area> changingCells;
  std::vector<Value> values;  // one per changing cell, area by area, row by row
  std::wstring comment;
  bool hidden = false;
  bool locked = true;
};

// Options of Find over a sheet.
struct FindOptions {
  enum class LookIn : uint8_t { Formulas, Values };
  enum class Order : uint8_t { ByRows, ByColumns };
  LookIn lookIn = LookIn::Formulas;
  bool wholeMatch = false;       // the whole text must match, else a part
  bool matchCase = false;
  Order order = Order::ByRows;
  bool previous = false;         // search backwards
};

class Sheet {
 public:
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  const std::wstring& name() const { return name_; }
  EditResult Rename(std::wstring_view name);
  SheetType type() const { return type_; }
  Workbook& workbook() const { return *book_; }
  Application& app() const;
  int index() const;  // position in the workbook, 0-based
  bool visible = true;
  // Protected contents, as a file or Protect gave them (saved as the sheet's protection): the object
  // model refuses changes to the sheet's cells, their formats and comments until it is unprotected.
  bool protectedContents = false;
  // Transition formula evaluation (the rules of an older spreadsheet's files): on this sheet a text
  // used as a number counts 0, also when compared with a number or a Boolean (numbers, Booleans
  // and blanks then compare as numbers), and & joins texts only (#VALUE! for anything else).
  bool transitionEvaluation() const { return transitionEvaluation_; }
  // Switches it; the sheet's formulas and what depends on them are computed again.
  void SetTransitionEvaluation(bool on);

  // Values. A formula cell answers its last computed value.
  Value GetValue(int32_t row, int32_t col) const;
  Value GetValue(CellPos p) const { return GetValue(p.row, p.col); }
  // The values of an area as an array (row by row).
  ValueArray GetValues(const Area& area) const;

  // Enters a constant (an array value is refused). Cells of an array formula cannot be changed alone.
  EditResult SetValue(int32_t row, int32_t col, const Value& v);
  // Writes constants over an area (row by row); one recalculation for the whole write.
  EditResult SetValues(const Area& area, const ValueArray& values);
  // Enters text as a user would type it in English form: "=..." is a formula in `style`; other text
  // is read as a number, TRUE/FALSE, an error text, or kept as text. An empty text clears the cell.
  EditResult SetFormula(int32_t row, int32_t col, std::wstring_view text, RefStyle style = RefStyle::A1);
  // The same in the local form of the International settings.
  EditResult SetFormulaLocal(int32_t row, int32_t col, std::wstring_view text);
  // Enters one formula (text in `style`, read for the area's top-left cell) on every cell of an
  // area, its relative references moving with each cell as in a fill; compiled once and held once
  // for all the cells. Recalculates once.
  EditResult FillFormula(const Area& area, std::wstring_view text, RefStyle style = RefStyle::A1);
  // The compiled formula of a cell that is not part of an array formula, for PlaceFormula to share
  // (nullptr for any other cell, and for a formula that cannot be shared).
  std::shared_ptr<Formula> SharedFormula(int32_t row, int32_t col) const;
  // Puts a formula from this sheet's SharedFormula on another of its cells, held once by every
  // cell it is on, each computing it relative to its own position (its references are bound to
  // this sheet: a formula of another sheet is entered as text).
  EditResult PlaceFormula(int32_t row, int32_t col, std::shared_ptr<Formula> f);
  // Enters one formula over an area as an array formula.
  EditResult SetArrayFormula(const Area& area, std::wstring_view text, RefStyle style = RefStyle::A1);

  // The value a formula cell (or a cell of an array formula) had when it was saved, put in as it
  // is, without recalculating and without marking dependents. Refused for other cells and arrays.
  EditResult SetCachedValue(int32_t row, int32_t col, const Value& v);
  // A formula the engine cannot read, as a file held it: the cell keeps `text` (with "=") as its
  // formula and shows `cachedValue` until it is recalculated, which gives #NAME?. The array form
  // puts it over an area (the cached value goes to the top-left cell; SetCachedValue the others).
  EditResult SetUnparsedFormula(int32_t row, int32_t col, std::wstring_view text, const Value& cachedValue);
  EditResult SetUnparsedArrayFormula(const Area& area, std::wstring_view text, const Value& cachedValue);
  bool IsUnparsedFormula(int32_t row, int32_t col) const;

  // "=SUM(A1:A3)" with function names in their canonical spelling; for constants, the constant as
  // text; "" for a blank cell. Cells of an array formula all answer its formula.
  std::wstring GetFormula(int32_t row, int32_t col, RefStyle style = RefStyle::A1) const;
  std::wstring GetFormulaLocal(int32_t row, int32_t col) const;
  bool HasFormula(int32_t row, int32_t col) const;
  // The area of the array formula a cell belongs to.
  std::optional<Area> ArrayArea(int32_t row, int32_t col) const;

  // Contents, formats and comments. Both refuse, changing nothing, an area that holds part of an
  // array formula; an array formula wholly inside goes.
  EditResult Clear(const Area& area);
  EditResult ClearContents(const Area& area);
  // The cells' own number formats and comments; only the cells stored are visited.
  void ClearFormatsAndComments(const Area& area);

  std::wstring NumberFormat(int32_t row, int32_t col) const;  // "General" when none
  // Gives every cell of the area the format (General takes the cells' own away, at any size); a
  // format other than General is given to at most kMaxFormattedCells cells at once.
  EditResult SetNumberFormat(const Area& area, std::wstring_view code);
  static constexpr int64_t kMaxFormattedCells = int64_t(4) * 1024 * 1024;
  // The value as the cell shows it, through its number format.
  std::wstring GetText(int32_t row, int32_t col) const;
  std::wstring Comment(int32_t row, int32_t col) const;
  void SetComment(int32_t row, int32_t col, std::wstring_view text);

  // The smallest area holding every non-empty cell; nullopt for an empty sheet.
  std::optional<Area> UsedRange() const;
  // The cells of `area` that hold a value or a formula, row by row. Only the cells the sheet
  // stores are visited, so a whole sheet costs what it holds.
  std::vector<CellPos> FilledCells(const Area& area) const;

  // Active cell and selection (the selection holds the active cell).
  CellPos activeCell() const { return activeCell_; }
  const std::vector<Area>& selection() const { return selection_; }
  void Select(std::vector<Area> areas, std::optional<CellPos> active = std::nullopt);

  // Find the next cell after `after` (wrapping around) whose formula or value text matches `what`
  // (wildcards * and ?, ~ escapes them), within `within` (the used range when nullopt).
  std::optional<CellPos> Find(std::wstring_view what, CellPos after, const FindOptions& options = {},
                              std::optional<Area> within = std::nullopt) const;

  // Scenarios of this sheet.
  std::vector<Scenario>& scenarios() { return scenarios_; }
  const std::vector<Scenario>& scenarios() const { return scenarios_; }
  EditResult AddScenario(Scenario s);
  bool DeleteScenario(std::wstring_view name);
  EditResult ShowScenario(std::wstring_view name);  // writes its values into the changing cells

  // Rows and columns hidden from view. A row hidden by an autofilter is also "filtered":
  // SUBTOTAL's functions 1-11 leave out filtered rows only, 101-111 and AGGREGATE's odd options
  // every hidden row. Formulas see a change at their next calculation.
  bool RowHidden(int32_t row) const { return !hiddenRows_.empty() && hiddenRows_.count(row) != 0; }
  bool RowFiltered(int32_t row) const;
  void SetRowHidden(int32_t row, bool hidden, bool byFilter = false);
  bool ColumnHidden(int32_t col) const { return !hiddenColumns_.empty() && hiddenColumns_.count(col) != 0; }
  void SetColumnHidden(int32_t col, bool hidden);
  // The hidden rows (row -> hidden by a filter) and columns, in order.
  const std::map<int32_t, bool>& hiddenRows() const { return hiddenRows_; }
  const std::set<int32_t>& hiddenColumns() const { return hiddenColumns_; }

  // For the engine and other parts of the library.
  CellStore& store() { return *store_; }
  const CellStore& store() const { return *store_; }

 private:
  friend class Workbook;
  Sheet(Workbook& book, std::wstring name, SheetType type);
  EditResult EnterFormula(int32_t row, int32_t col, std::wstring_view text, const FormulaDialect& dialect);
  EditResult InstallFormula(int32_t row, int32_t col, CellExtra* ex, std::shared_ptr<Formula> f);
  EditResult PlaceUnparsed(const Area& area, bool isArray, std::wstring_view text, const Value& cachedValue);
  std::wstring FormulaText(int32_t row, int32_t col, const FormulaDialect& dialect) const;
  // Whether an array formula lies partly inside the area.
  bool CutsAnArray(const Area& area) const;

  Workbook* book_;
  std::wstring name_;
  SheetType type_;
  std::unique_ptr<CellStore> store_;
  CellPos activeCell_;
  std::vector<Area> selection_{Area::Cell(0, 0)};
  std::vector<Scenario> scenarios_;
  std::map<int32_t, bool> hiddenRows_;
  std::set<int32_t> hiddenColumns_;
  bool transitionEvaluation_ = false;
};

class Workbook {
 public:
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  const std::wstring& name() const { return name_; }
  void set_name(std::wstring name) { name_ = std::move(name); }
  std::wstring path;  // folder it was opened from or saved to; empty for a new book
  // An add-in workbook (a file of macro procedures only): open, reachable by its name, but no
  // member of Workbooks by position or count, never active and without a window.
  bool isAddin = false;
  Application& app() const { return *app_; }

  size_t SheetCount() const { return sheets_.size(); }
  Sheet& sheet(size_t index) const { return *sheets_[index]; }
  Sheet* FindSheet(std::wstring_view name) const;  // case-insensitive
  // Adds a sheet at `index` (the end when past it); a default "SheetN" / "ChartN" name when empty.
  Sheet& AddSheet(std::wstring_view name = {}, SheetType type = SheetType::Worksheet, size_t index = SIZE_MAX);
  // Deletes a sheet; references to it in other formulas become #REF!. The last visible sheet stays.
  bool DeleteSheet(Sheet& sheet);
  void MoveSheet(Sheet& sheet, size_t index);

  Sheet* activeSheet() const { return active_; }
  void Activate(Sheet& sheet) { active_ = &sheet; }

  // Defined names. A name is defined in English form ("=Sheet1!$A$1", "=2*PI()", "={1,2;3,4}").
  // Redefining an existing name replaces its formula; the formulas using it recompute. A table's
  // name is refused.
  EditResult DefineName(std::wstring_view name, std::wstring_view refersTo, Sheet* scope = nullptr,
                        bool hidden = false, RefStyle style = RefStyle::A1);
  EditResult DefineNameLocal(std::wstring_view name, std::wstring_view refersTo, Sheet* scope = nullptr,
                             bool hidden = false);
  bool DeleteName(std::wstring_view name, Sheet* scope = nullptr);
  // Exact scope only.
  DefinedName* FindName(std::wstring_view name, Sheet* scope = nullptr) const;
  // As a formula on `sheet` sees it: sheet scope first, then workbook scope.
  DefinedName* ResolveName(std::wstring_view name, Sheet* sheet) const;
  std::vector<DefinedName*> Names() const;
  static bool IsValidName(std::wstring_view name);

  // Tables. A table's name is unique in the workbook (case-insensitive), shared with no defined
  // name, and its column names are unique within it; its area lies on a worksheet of this
  // workbook. Deleting the sheet deletes its tables.
  EditResult AddTable(Table table);
  const Table* FindTable(std::wstring_view name) const;
  // The table whose area holds the cell, or nullptr.
  const Table* TableAt(const Sheet& sheet, CellPos cell) const;
  const std::vector<Table>& Tables() const { return tables_; }
  // The workbooks formulas refer to from outside, numbered from 1 as files number them. The
  // formulas entered afterwards read them; a book is found by its number ("1" in "[1]Sheet1!A1")
  // or by its file name.
  void SetExternalBooks(std::vector<ExternalBook> books) { externalBooks_ = std::move(books); }
  const std::vector<ExternalBook>& ExternalBooks() const { return externalBooks_; }
  // The index in ExternalBooks() of the book a reference names, or -1.
  int32_t FindExternalBook(std::wstring_view book) const;
  // The 1904 date system: serial 0 is 1904-01-01 (else serial 1 is 1900-01-01).
  bool date1904() const { return date1904_; }
  void set_date1904(bool on) { date1904_ = on; }

  // What other parts of the library keep with this workbook (see sheet/extension.h).
  ExtensionSlots& extensions() const { return extensions_; }

 private:
  friend class Application;
  friend class Sheet;
  Workbook(Application& app, std::wstring name);
  // The name index: every defined name under its case-folded spelling, one entry per scope.
  void IndexName(DefinedName& name);
  void UnindexName(const DefinedName& name);
  const std::vector<DefinedName*>* NamesSpelled(std::wstring_view name) const;

  // Not part of the workbook's contents, so reachable from a const workbook.
  mutable ExtensionSlots extensions_;
  Application* app_;
  std::wstring name_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  Sheet* active_ = nullptr;
  std::vector<std::unique_ptr<DefinedName>> names_;
  std::vector<Table> tables_;
  std::unique_ptr<TableIndex> tableIndex_;  // tables_ by name and by area
  std::vector<ExternalBook> externalBooks_;
  // Lookups by name are constant time: models keep hundreds of hidden names, read one by one.
  std::unordered_map<std::wstring, std::vector<DefinedName*>> nameIndex_;
  int sheetCounter_ = 0, chartCounter_ = 0;
  bool date1904_ = false;
};

// Notifications for the event layer.
class SheetObserver {
 public:
  virtual ~SheetObserver() = default;
  // Cells changed by an edit (not by recalculation).
  virtual void OnSheetChange(Sheet& /*sheet*/, const Area& /*area*/) {}
  // A sheet had cells recomputed.
  virtual void OnSheetCalculate(Sheet& /*sheet*/) {}
  // The status bar shows a new text (empty: the spreadsheet's own again).
  virtual void OnStatusBar(const std::wstring& /*text*/) {}
};

// Options for Address texts.
struct AddressOptions {
  bool rowAbsolute = true;
  bool columnAbsolute = true;
  RefStyle style = RefStyle::A1;
  bool external = false;           // "[Book]Sheet!" before every area
  CellPos relativeTo;              // the base of relative R1C1 parts
};

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Workbooks. A new one has `sheets` worksheets ("Sheet1", ...) and is made active. A loader that
  // adds its own sheets asks for none; such a workbook has no active sheet until one is added.
  Workbook& AddWorkbook(std::wstring name = {}, int sheets = 1);
  bool CloseWorkbook(Workbook& book);
  size_t WorkbookCount() const { return books_.size(); }
  Workbook& workbook(size_t index) const { return *books_[index]; }
  Workbook* FindWorkbook(std::wstring_view name) const;  // case-insensitive, with or without extension
  Workbook* activeWorkbook() const { return activeBook_; }
  void Activate(Workbook& book) { activeBook_ = &book; }
  Sheet* activeSheet() const { return activeBook_ ? activeBook_->activeSheet() : nullptr; }

  // Settings.
  International international;
  bool screenUpdating = true;
  bool displayStatusBar = true;  // a host without a visible bar turns it off (GET.WORKSPACE(6))
  bool enableEvents = true;
  bool displayAlerts = true;
  std::wstring statusBar;
  // Sets the status bar text and tells the observers (empty: the spreadsheet's own text again).
  void SetStatusBar(std::wstring text);
  CalculationMode calculation() const { return calcMode_; }
  // Switching back to automatic recalculates what is dirty.
  void SetCalculation(CalculationMode mode);

  FunctionRegistry& functions() { return functions_; }
  const FunctionRegistry& functions() const { return functions_; }

  // Recalculation: dirty cells (and volatile ones), or everything.
  void Calculate();
  void CalculateFull();
  // The cells found in circular references by the last recalculation (empty when none).
  const std::vector<CellRef>& CircularReferences() const;
  // False while the cell holds a formula that waits to be recomputed (it shows its last value).
  bool IsCalculated(const CellRef& cell) const;
  // Formula evaluations since the application started (tests count recomputations with it).
  uint64_t EvaluationCount() const;
  // Called for every formula cell evaluated by a recalculation, in order (nullptr to stop).
  void SetCalculationTrace(std::function<void(const CellRef&)> trace);

  // Cells the formulas in `area` refer to, and formula cells that refer to `area`; direct only or
  // all levels. Each cell once, in no particular order.
  std::vector<CellRef> Precedents(Sheet& sheet, const Area& area, bool allLevels) const;
  std::vector<CellRef> Dependents(Sheet& sheet, const Area& area, bool allLevels) const;
  // The precedents of the formulas in `areas` as the areas they read, found in one walk: areas may
  // overlap; of a range over 65,536 cells only its stored cells, one by one.
  std::vector<RangeRef> PrecedentAreas(Sheet& sheet, std::span<const Area> areas, bool allLevels) const;

  void AddObserver(SheetObserver* observer);
  void RemoveObserver(SheetObserver* observer);

  // Evaluates a formula (with or without "=") as if in `at` on `sheet`, without storing it. A
  // formula that does not parse gives #VALUE!, and its reason in `error` when asked for.
  Operand Evaluate(std::wstring_view formula, Sheet* sheet = nullptr, CellPos at = {}, RefStyle style = RefStyle::A1);
  Operand EvaluateLocal(std::wstring_view formula, Sheet* sheet = nullptr, CellPos at = {},
                        EditResult* error = nullptr);

  // Reference texts. Reads a reference, a list of references, or a defined name as `sheet` sees
  // them; nullopt when the text names no range. Without `formulas` only reference texts are read:
  // nothing is evaluated.
  std::optional<std::vector<RangeRef>> ResolveReference(std::wstring_view text, Sheet* sheet = nullptr,
                                                        RefStyle style = RefStyle::A1, bool local = false,
                                                        bool formulas = true) const;
  // Address and AddressLocal of areas (joined by the English or local list separator).
  std::wstring Address(std::span<const RangeRef> areas, const AddressOptions& options = {}) const;
  std::wstring AddressLocal(std::span<const RangeRef> areas, const AddressOptions& options = {}) const;
  // ConvertFormula: between A1 and R1C1, optionally to absolute references, relative to `base`.
  std::optional<std::wstring> ConvertFormula(std::wstring_view formula, RefStyle from, RefStyle to, bool toAbsolute,
                                             CellPos base = {}) const;
  // The localisation layer: formula or reference text between English and the local form.
  std::optional<std::wstring> FormulaToLocal(std::wstring_view english, RefStyle style = RefStyle::A1,
                                             CellPos base = {}) const;
  std::optional<std::wstring> FormulaFromLocal(std::wstring_view local, RefStyle style = RefStyle::A1,
                                               CellPos base = {}) const;

  // The generator behind RAND; tests seed it.
  std::mt19937_64& random() { return random_; }

  // For the library's own parts.
  CalcEngine& engine() { return *engine_; }
  const std::vector<SheetObserver*>& observers() const { return observers_; }
  void NotifyChange(Sheet& sheet, const Area& area);
  // While one lives, edits raise no change events: a file being loaded is no edit of the user's.
  class QuietEdits {
   public:
    explicit QuietEdits(Application& app) : app_(app) { ++app_.quietEdits_; }
    ~QuietEdits() { --app_.quietEdits_; }
    QuietEdits(const QuietEdits&) = delete;
    QuietEdits& operator=(const QuietEdits&) = delete;

   private:
    Application& app_;
  };
  // While one lives, edits recalculate nothing; Done on the last recalculates once (in automatic
  // mode) for all of them: a copy of many cells computes their dependents once, not per cell. One
  // that goes without Done (an edit that failed) leaves the formulas dirty for the next edit.
  class OneRecalc {
   public:
    explicit OneRecalc(Application& app);
    ~OneRecalc();
    void Done();
    OneRecalc(const OneRecalc&) = delete;
    OneRecalc& operator=(const OneRecalc&) = delete;

   private:
    Application& app_;
    bool held_ = true;
  };
  // What other parts of the library keep with the application (see sheet/extension.h).
  ExtensionSlots& extensions() const { return extensions_; }

 private:
  // Declared first so that it goes last; ~Application clears it before anything else.
  mutable ExtensionSlots extensions_;
  std::vector<std::unique_ptr<Workbook>> books_;
  Workbook* activeBook_ = nullptr;
  CalculationMode calcMode_ = CalculationMode::Automatic;
  FunctionRegistry functions_;
  std::unique_ptr<CalcEngine> engine_;
  std::vector<SheetObserver*> observers_;
  std::mt19937_64 random_{12345};
  int bookCounter_ = 0;
  int quietEdits_ = 0;
};

}  // namespace sheet
