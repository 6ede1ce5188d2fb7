// Sheets: cell edits (constants, formulas, array formulas), formula text, formats, comments and
// selection. Every edit goes through the recalculation engine so that dependents follow.
#include <algorithm>

#include "calc/calc_engine.h"
#include "formula/compiled.h"
#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "model/sheet_looks.h"
#include "sheet/workbook.h"

#if __has_include("sheet/numfmt.h")
#include "sheet/numfmt.h"
// GetText tests this macro to choose between real number formatting and plain text. It is
// undefined again at the end, so it cannot leak into sources joined to this one.
#define SHEET_HAVE_NUMFMT 1
#endif

namespace sheet {

namespace {

// Rows and columns count from 0, so the last cell inside is (kMaxRows - 1, kMaxCols - 1).
bool InGrid(int32_t row, int32_t col) { return row >= 0 && col >= 0 && row < kMaxRows && col < kMaxCols; }

EditResult OutOfGrid() { return EditResult::Fail(0, L"the cell is outside the grid"); }

// A constant as typed: a number, TRUE/FALSE, an error text, or text ("'" forces text).
Value ReadTyped(std::wstring_view text, wchar_t decimal, wchar_t thousands) {
  // The apostrophe must be looked for before anything else: '12 has to become the text 12 without
  // its apostrophe, not the number.
  if (!text.empty() && text[0] == L'\'') return Value::Str(std::wstring(text.substr(1)));
  if (auto d = ParseNumberText(text, decimal, thousands)) return Value::Num(*d);
  if (CompareTextNoCase(text, L"TRUE") == 0) return Value::Bool(true);
  if (CompareTextNoCase(text, L"FALSE") == 0) return Value::Bool(false);
  if (auto e = ErrorFromText(text)) return Value::Err(*e);
  return Value::Str(std::wstring(text));
}

}  // namespace

Sheet::Sheet(Workbook& book, std::wstring name, SheetType type)
    : book_(&book), name_(std::move(name)), type_(type), store_(std::make_unique<CellStore>()) {}

Sheet::~Sheet() = default;

// A row is in hiddenRows_ only while it is hidden, and the mapped flag tells whether a filter hid
// it. A row hidden by hand is therefore found there but still gives false.
bool Sheet::RowFiltered(int32_t row) const {
  if (hiddenRows_.empty()) return false;
  auto it = hiddenRows_.find(row);
  return it != hiddenRows_.end() && it->second;
}

// The last call decides: hiding an already hidden row overwrites its filter flag, and showing a
// row drops the entry whoever hid it. Rows outside the grid are ignored.
void Sheet::SetRowHidden(int32_t row, bool hidden, bool byFilter) {
  if (row < 0 || row >= kMaxRows) return;
  if (hidden) hiddenRows_[row] = byFilter;
  else hiddenRows_.erase(row);
}

void Sheet::SetColumnHidden(int32_t col, bool hidden) {
  if (col < 0 || col >= kMaxCols) return;
  if (hidden) hiddenColumns_.insert(col);
  else hiddenColumns_.erase(col);
}

Application& Sheet::app() const { return book_->app(); }

// Setting the flag to what it already is costs no recalculation. Otherwise the new flag is stored
// before the engine is told, so that whatever the engine recomputes for this sheet sees the new
// rule.
void Sheet::SetTransitionEvaluation(bool on) {
  if (on == transitionEvaluation_) return;
  transitionEvaluation_ = on;
  CalcEngine& engine = app().engine();
  engine.SheetRulesChanged(*this);
  engine.AfterEdit();
}

// The position is found by comparing addresses on each call, so it follows sheets being added or
// moved; -1 means that the book does not list this sheet.
int Sheet::index() const {
  for (size_t i = 0; i < book_->SheetCount(); ++i)
    if (&book_->sheet(i) == this) return int(i);
  return -1;
}

EditResult Sheet::Rename(std::wstring_view name) {
  if (name.empty() || name.size() > 31) return EditResult::Fail(0, L"a sheet name has 1 to 31 characters");
  if (name.find_first_of(L":\\/?*[]") != std::wstring_view::npos || name.front() == L'\'' || name.back() == L'\'')
    return EditResult::Fail(0, L"a sheet name cannot hold : \\ / ? * [ ] or begin or end with '");
  // Finding this very sheet is no clash, so a rename to a name that still finds it is allowed.
  Sheet* other = book_->FindSheet(name);
  if (other && other != this) return EditResult::Fail(0, L"another sheet has that name");
  name_ = std::wstring(name);
  return {};
}

// A cell outside the grid reads as a #REF! value instead of failing, so callers such as GetText
// need no check of their own.
Value Sheet::GetValue(int32_t row, int32_t col) const {
  if (!InGrid(row, col)) return Value::Err(ErrorCode::Ref);
  return store_->Get(row, col);
}

// An invalid area, or one of more than 16,777,216 cells, gives an empty array. Just the stored
// cells are visited, and the others keep the value the array was built with. Positions are
// relative to the area: with row1 = 5, a cell of row 7 lands in row 2 of the result.
ValueArray Sheet::GetValues(const Area& area) const {
  if (!area.Valid() || area.Count() > int64_t(16) * 1024 * 1024) return {};
  ValueArray out(area.Rows(), area.Cols());
  store_->ForEachStored(area, [&](int32_t r, int32_t c) { out.at(r - area.row1, c - area.col1) = store_->Get(r, c); });
  return out;
}

// All refusals come before the first change, so a failed call leaves the cell as it was. After
// that the order matters: the old formula is detached, the value stored, the engine told which
// cell changed, listeners notified, and AfterEdit closes the edit.
EditResult Sheet::SetValue(int32_t row, int32_t col, const Value& v) {
  if (!InGrid(row, col)) return OutOfGrid();
  if (v.IsArray()) return EditResult::Fail(0, L"a cell holds a single value");
  CellExtra* ex = store_->Extra(row, col);
  if (ex && ex->arrayOwner) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  CalcEngine& engine = app().engine();
  // Without this the engine would still hold the old formula for the cell, and could compute it
  // over the constant stored next.
  if (ex && ex->formula) engine.Detach(*ex->formula);
  store_->Put(row, col, v);
  engine.CellsChanged(*this, Area::Cell(row, col));
  app().NotifyChange(*this, Area::Cell(row, col));
  engine.AfterEdit();
  return {};
}

// Works in two passes: the first only checks, so that one bad cell refuses the whole area with
// nothing written; the second writes. The engine and the listeners hear of the area once, not once
// per cell.
EditResult Sheet::SetValues(const Area& area, const ValueArray& values) {
  if (!area.Valid()) return OutOfGrid();
  if (values.rows != area.Rows() || values.cols != area.Cols())
    return EditResult::Fail(0, L"the values do not have the shape of the area");
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) {
      CellExtra* ex = store_->Extra(r, c);
      if (ex && ex->arrayOwner) return EditResult::Fail(0, L"part of an array formula cannot be changed");
      if (values.at(r - area.row1, c - area.col1).IsArray()) return EditResult::Fail(0, L"a cell holds a single value");
    }
  CalcEngine& engine = app().engine();
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) {
      CellExtra* ex = store_->Extra(r, c);
      if (ex && ex->formula) engine.Detach(*ex->formula);
      const Value& v = values.at(r - area.row1, c - area.col1);
      // Numbers have a store call of their own; every other kind goes through the general one.
      if (v.IsNumber()) store_->PutNumber(r, c, v.number());
      else store_->Put(r, c, v);
    }
  engine.CellsChanged(*this, area);
  app().NotifyChange(*this, area);
  engine.AfterEdit();
  return {};
}

// Sorts the typed text into three cases: empty text clears the cell, text without a leading "="
// (or a lone "=") is a constant, and the rest is compiled. The array check stands before all
// three, so none of them can change one cell of an array formula.
EditResult Sheet::EnterFormula(int32_t row, int32_t col, std::wstring_view text, const FormulaDialect& dialect) {
  if (!InGrid(row, col)) return OutOfGrid();
  if (type_ != SheetType::Worksheet) return EditResult::Fail(0, L"a chart sheet has no cells");
  CellExtra* ex = store_->Extra(row, col);
  if (ex && ex->arrayOwner) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  if (text.empty()) return ClearContents(Area::Cell(row, col));
  if (text[0] != L'=' || text.size() == 1) {
    // The two separators must differ: a decimal comma makes the point the thousands mark, and any
    // other decimal mark leaves the comma for it.
    wchar_t thousands = dialect.decimal == L',' ? L'.' : L',';
    return SetValue(row, col, ReadTyped(text, dialect.decimal, thousands));
  }
  CompileError err;
  // The compiler gets the text without its "=", and the cell's own position to read relative
  // references from. The cell is not touched until this succeeds, so a formula with an error
  // leaves the old content in place.
  std::shared_ptr<Formula> f = CompileFormula(text.substr(1), dialect, *book_, this, {row, col}, err);
  // Turns a position in the text without "=" into one in the text as typed, counted from 1:
  // position 0 is the character right after the "=", which is character 2.
  if (!f) return EditResult::Fail(err.position + 2, err.reason);
  return InstallFormula(row, col, ex, std::move(f));
}

// Puts a compiled formula in a cell in place of what it held (`ex`: the cell's extra, if any), and
// computes it as the calculation mode says.
EditResult Sheet::InstallFormula(int32_t row, int32_t col, CellExtra* ex, std::shared_ptr<Formula> f) {
  CalcEngine& engine = app().engine();
  // The old formula has to leave the engine before the new one is attached to the same cell.
  if (ex && ex->formula) engine.Detach(*ex->formula);
  // Blanks the cell, so that an earlier constant does not stay behind as if it were the new
  // formula's result.
  store_->Put(row, col, Value());
  FormulaNode& node = engine.Attach(*this, {row, col}, Area::Cell(row, col), false, std::move(f));
  // In manual mode the formula just entered is still computed at once, so the cell shows a result;
  // in the other modes the computing is left to the engine.
  if (app().calculation() == CalculationMode::Manual) engine.EvaluateNow(node);
  app().NotifyChange(*this, Area::Cell(row, col));
  engine.AfterEdit();
  return {};
}

EditResult Sheet::SetFormula(int32_t row, int32_t col, std::wstring_view text, RefStyle style) {
  return EnterFormula(row, col, text, FormulaDialect::English(style));
}

// Takes the same path as SetFormula, but reads the text by the application's international
// settings, so the same formula may have to be written differently in the two.
EditResult Sheet::SetFormulaLocal(int32_t row, int32_t col, std::wstring_view text) {
  return EnterFormula(row, col, text, app().international.LocalDialect());
}

// Gives the compiled object itself, not a copy, for PlaceFormula to put in other cells. It is null
// for a cell without a formula of its own, for an array formula, and for a formula that Shareable
// refuses. The caller shares ownership, so the formula outlives later edits of the cell.
std::shared_ptr<Formula> Sheet::SharedFormula(int32_t row, int32_t col) const {
  if (!InGrid(row, col)) return nullptr;
  CellExtra* ex = store_->Extra(row, col);
  if (!ex || !ex->formula || ex->formula->isArray || !Shareable(*ex->formula->formula)) return nullptr;
  return ex->formula->formula;
}

// Installs an already compiled formula without reading any text, which is how FillFormula fills an
// area from one compilation.
EditResult Sheet::PlaceFormula(int32_t row, int32_t col, std::shared_ptr<Formula> f) {
  if (!InGrid(row, col)) return OutOfGrid();
  if (type_ != SheetType::Worksheet) return EditResult::Fail(0, L"a chart sheet has no cells");
  // A compiled formula is bound to the workbook it was compiled for, so one from another book is
  // refused even if it could be shared there.
  if (!f || f->book != book_ || !Shareable(*f)) return EditResult::Fail(0, L"the formula cannot be shared");
  CellExtra* ex = store_->Extra(row, col);
  if (ex && ex->arrayOwner) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  return InstallFormula(row, col, ex, std::move(f));
}

// Compiles the text once, for the top left cell, and puts the same compiled formula in every cell
// when it can be shared. Otherwise each cell is entered from text. Arrays are looked for
// beforehand, so that a fill does not stop halfway at one; even an array lying wholly inside the
// area refuses the fill.
EditResult Sheet::FillFormula(const Area& area, std::wstring_view text, RefStyle style) {
  if (!area.Valid()) return OutOfGrid();
  if (type_ != SheetType::Worksheet) return EditResult::Fail(0, L"a chart sheet has no cells");
  bool partial = false;
  store_->ForEachExtra(area, [&](int32_t, int32_t, const CellExtra& ex) {
    if (ex.arrayOwner) partial = true;
  });
  if (partial) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  std::shared_ptr<Formula> f;
  // Text that is no formula, a lone "=" included, leaves `f` null and takes the constant branch
  // below.
  if (text.size() >= 2 && text[0] == L'=') {
    CompileError err;
    f = CompileFormula(text.substr(1), FormulaDialect::English(style), *book_, this, area.TopLeft(), err);
    // Returns before the first cell is changed, so a text that does not compile leaves the area as
    // it was.
    if (!f) return EditResult::Fail(err.position + 2, err.reason);
  }
  // Opened before the first cell is filled, because each PlaceFormula or SetFormula below ends
  // with an AfterEdit of its own. Done is reached only when every cell was filled.
  Application::OneRecalc once(app());
  if (f && Shareable(*f)) {
    for (int32_t r = area.row1; r <= area.row2; ++r)
      for (int32_t c = area.col1; c <= area.col2; ++c)
        if (EditResult done = PlaceFormula(r, c, f); !done) return done;
  } else {
    // A constant, or a formula read for each cell (one that reads a table): as typed on each.
    const std::wstring r1c1 =
        f && style == RefStyle::A1 ? L"=" + FormulaToText(*f, FormulaDialect::English(RefStyle::R1C1), this)
                                   : std::wstring(text);
    // The R1C1 text names references by their distance, so one text fits every cell. For example,
    // =A1*2 compiled for C1 becomes =RC[-2]*2, which entered in C2 reads A2. The style must change
    // along with the text; a constant keeps the caller's.
    const RefStyle each = f ? RefStyle::R1C1 : style;
    for (int32_t r = area.row1; r <= area.row2; ++r)
      for (int32_t c = area.col1; c <= area.col2; ++c)
        if (EditResult done = SetFormula(r, c, r1c1, each); !done) return done;
  }
  once.Done();
  return {};
}

namespace {

// An empty result means success, and callers test it with `!r`. An area of exactly kMaxArrayCells
// cells still passes.
EditResult TooLargeForAnArray(const Area& area) {
  if (area.Count() <= kMaxArrayCells) return {};
  return EditResult::Fail(0, L"an array formula covers at most " + std::to_wstring(kMaxArrayCells) + L" cells");
}

}  // namespace

// One formula node, anchored at the top left cell, serves the whole area. Every check and the
// compilation come first, so a refusal leaves the old content; only then are the old formulas
// detached, the cells blanked and the array attached.
EditResult Sheet::SetArrayFormula(const Area& area, std::wstring_view text, RefStyle style) {
  if (!area.Valid()) return OutOfGrid();
  if (EditResult r = TooLargeForAnArray(area); !r) return r;
  if (type_ != SheetType::Worksheet) return EditResult::Fail(0, L"a chart sheet has no cells");
  // Unlike EnterFormula, this takes no constants: text without "=", or "=" alone, is an error at
  // character 1.
  if (text.size() < 2 || text[0] != L'=') return EditResult::Fail(1, L"an array formula begins with \"=\"");
  // Arrays overlapping the area must lie wholly inside it.
  bool partial = false;
  // An array in A1:A3 may be replaced by one over A1:A5, which contains it, but one over A1:A2 is
  // refused, since it would leave A3 without its formula.
  store_->ForEachStored(area, [&](int32_t r, int32_t c) {
    CellExtra* ex = store_->Extra(r, c);
    if (ex && ex->arrayOwner && !area.Contains(ex->arrayOwner->area)) partial = true;
  });
  if (partial) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  CompileError err;
  std::shared_ptr<Formula> f =
      CompileFormula(text.substr(1), FormulaDialect::English(style), *book_, this, area.TopLeft(), err);
  if (!f) return EditResult::Fail(err.position + 2, err.reason);
  {
    // Clear what is there without recalculating in between.
    CalcEngine& engine = app().engine();
    // The nodes are gathered first and detached afterwards, so that nothing is altered while the
    // store is being walked.
    std::vector<FormulaNode*> nodes;
    store_->ForEachStored(area, [&](int32_t r, int32_t c) {
      CellExtra* ex = store_->Extra(r, c);
      if (ex && ex->formula) nodes.push_back(ex->formula.get());
    });
    for (FormulaNode* n : nodes) engine.Detach(*n);
    // A second walk, made after the detaching, finds the cells that are stored now. Their
    // positions are copied for the same reason as the nodes: the store must not be written during
    // its own walk.
    std::vector<CellPos> cells;
    store_->ForEachStored(area, [&](int32_t r, int32_t c) { cells.push_back({r, c}); });
    for (CellPos p : cells) store_->Put(p.row, p.col, Value());
    // `true` marks the node as an array formula covering `area`; InstallFormula passes false and a
    // single cell.
    FormulaNode& node = engine.Attach(*this, area.TopLeft(), area, true, std::move(f));
    if (app().calculation() == CalculationMode::Manual) engine.EvaluateNow(node);
    app().NotifyChange(*this, area);
    engine.AfterEdit();
  }
  return {};
}

// Writes the result straight into the store: the formula stays attached, and neither the engine
// nor the listeners are told. Cells of an array formula are accepted as well, since HasFormula
// counts them.
EditResult Sheet::SetCachedValue(int32_t row, int32_t col, const Value& v) {
  if (!InGrid(row, col)) return OutOfGrid();
  if (v.IsArray()) return EditResult::Fail(0, L"a cell holds a single value");
  if (!HasFormula(row, col)) return EditResult::Fail(0, L"only a formula cell has a cached value");
  store_->Put(row, col, v);
  return {};
}

// Checks only what concerns a single cell; the sheet type, the text and the cached value are
// checked in PlaceUnparsed.
EditResult Sheet::SetUnparsedFormula(int32_t row, int32_t col, std::wstring_view text, const Value& cachedValue) {
  if (!InGrid(row, col)) return OutOfGrid();
  CellExtra* ex = store_->Extra(row, col);
  if (ex && ex->arrayOwner) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  return PlaceUnparsed(Area::Cell(row, col), false, text, cachedValue);
}

// Existing arrays are treated as in SetArrayFormula: one wholly inside the area is replaced, one
// reaching beyond it refuses the call.
EditResult Sheet::SetUnparsedArrayFormula(const Area& area, std::wstring_view text, const Value& cachedValue) {
  if (!area.Valid()) return OutOfGrid();
  if (EditResult r = TooLargeForAnArray(area); !r) return r;
  bool partial = false;
  store_->ForEachStored(area, [&](int32_t r, int32_t c) {
    CellExtra* ex = store_->Extra(r, c);
    if (ex && ex->arrayOwner && !area.Contains(ex->arrayOwner->area)) partial = true;
  });
  if (partial) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  return PlaceUnparsed(area, true, text, cachedValue);
}

// The cell (or area) gets a formula whose code gives #NAME? and which prints as the kept text. It
// is not computed now: it shows the cached value until a recalculation reaches it.
EditResult Sheet::PlaceUnparsed(const Area& area, bool isArray, std::wstring_view text, const Value& cachedValue) {
  if (type_ != SheetType::Worksheet) return EditResult::Fail(0, L"a chart sheet has no cells");
  if (text.size() < 2 || text[0] != L'=') return EditResult::Fail(1, L"a formula begins with \"=\"");
  if (cachedValue.IsArray()) return EditResult::Fail(0, L"a cell holds a single value");
  CompileError err;
  std::shared_ptr<Formula> f =
      CompileFormula(L"#NAME?", FormulaDialect::English(), *book_, this, area.TopLeft(), err);
  if (!f) return EditResult::Fail(0, err.reason);
  // The text is kept with its "=", and its presence is what marks the formula as unparsed:
  // IsUnparsedFormula tests for it, and FormulaText returns it unchanged whatever dialect is asked
  // for.
  f->unparsedText = std::wstring(text);
  CalcEngine& engine = app().engine();
  // As in SetArrayFormula, nodes and then cell positions are collected before anything is detached
  // or blanked.
  std::vector<FormulaNode*> nodes;
  store_->ForEachStored(area, [&](int32_t r, int32_t c) {
    CellExtra* ex = store_->Extra(r, c);
    if (ex && ex->formula) nodes.push_back(ex->formula.get());
  });
  for (FormulaNode* n : nodes) engine.Detach(*n);
  std::vector<CellPos> cells;
  store_->ForEachStored(area, [&](int32_t r, int32_t c) { cells.push_back({r, c}); });
  for (CellPos p : cells) store_->Put(p.row, p.col, Value());
  FormulaNode& node = engine.Attach(*this, area.TopLeft(), area, isArray, std::move(f));
  engine.Settle(node);
  // This must follow the blanking above, which would wipe it out. Only the top left cell gets the
  // value, even for an array; SetCachedValue can fill other formula cells.
  store_->Put(area.row1, area.col1, cachedValue);
  app().NotifyChange(*this, area);
  engine.AfterEdit();
  return {};
}

bool Sheet::IsUnparsedFormula(int32_t row, int32_t col) const {
  if (!InGrid(row, col)) return false;
  CellExtra* ex = store_->Extra(row, col);
  // Prefers the cell's own formula and falls back on the array covering it, so any cell of an
  // array answers as its anchor does.
  const FormulaNode* node = ex ? (ex->formula ? ex->formula.get() : ex->arrayOwner) : nullptr;
  return node && node->formula->unparsedText;
}

// Gives back the kept text of an unparsed formula, the compiled formula written out in the
// dialect, or the constant as text. A cell outside the grid gives an empty string.
std::wstring Sheet::FormulaText(int32_t row, int32_t col, const FormulaDialect& dialect) const {
  if (!InGrid(row, col)) return {};
  CellExtra* ex = store_->Extra(row, col);
  const FormulaNode* node = ex ? (ex->formula ? ex->formula.get() : ex->arrayOwner) : nullptr;
  if (node && node->formula->unparsedText) return *node->formula->unparsedText;
  // The text is written for the node's position, not for the cell asked about: every cell of an
  // array shows the same formula, with relative references as seen from the anchor. A shared
  // formula, in turn, reads differently in each cell that has it.
  if (node) return L"=" + FormulaToText(*node->formula, dialect, const_cast<Sheet*>(this), node->pos);
  Value v = store_->Get(row, col);
  // A number takes the dialect's decimal mark and ignores the cell's number format; GetText is the
  // one that applies formats.
  if (v.IsNumber()) return NumberToText(v.number(), dialect.decimal);
  return ValueToText(v);
}

std::wstring Sheet::GetFormula(int32_t row, int32_t col, RefStyle style) const {
  return FormulaText(row, col, FormulaDialect::English(style));
}

std::wstring Sheet::GetFormulaLocal(int32_t row, int32_t col) const {
  return FormulaText(row, col, app().international.LocalDialect());
}

// Every cell covered by an array formula counts, not only the anchor that holds the node.
bool Sheet::HasFormula(int32_t row, int32_t col) const {
  if (!InGrid(row, col)) return false;
  CellExtra* ex = store_->Extra(row, col);
  return ex && (ex->formula || ex->arrayOwner);
}

// An ordinary formula gives nothing here, so the result also tells whether the cell belongs to an
// array.
std::optional<Area> Sheet::ArrayArea(int32_t row, int32_t col) const {
  if (!InGrid(row, col)) return std::nullopt;
  CellExtra* ex = store_->Extra(row, col);
  if (ex && ex->arrayOwner) return ex->arrayOwner->area;
  return std::nullopt;
}

// With an array in B2:B5, the area B2:B3 cuts it and B1:B9 does not. Only cells with an extra
// record are visited, so a large, mostly empty area is cheap to test.
bool Sheet::CutsAnArray(const Area& area) const {
  bool cut = false;
  store_->ForEachExtra(area, [&](int32_t, int32_t, const CellExtra& ex) {
    if (ex.arrayOwner && !area.Contains(ex.arrayOwner->area)) cut = true;
  });
  return cut;
}

// Removes formulas and values but leaves number formats and comments, which Clear takes away as
// well.
EditResult Sheet::ClearContents(const Area& area) {
  if (!area.Valid()) return OutOfGrid();
  // An array formula goes whole or not at all; the cells around it stay as they are.
  if (CutsAnArray(area)) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  CalcEngine& engine = app().engine();
  // Each formula once: every array formula met lies inside, its anchor too.
  std::vector<FormulaNode*> nodes;
  // The node hangs on the anchor only, so looking at `formula` and not at `arrayOwner` keeps an
  // array from being detached once per cell.
  store_->ForEachExtra(area, [&](int32_t, int32_t, const CellExtra& ex) {
    if (ex.formula) nodes.push_back(ex.formula.get());
  });
  for (FormulaNode* n : nodes) engine.Detach(*n);
  std::vector<CellPos> cells;
  store_->ForEachStored(area, [&](int32_t r, int32_t c) { cells.push_back({r, c}); });
  for (CellPos p : cells) store_->Put(p.row, p.col, Value());
  // The engine is told only after all cells are blank, so dependents cannot pick up a mixture of
  // old and cleared values.
  engine.CellsChanged(*this, area);
  app().NotifyChange(*this, area);
  engine.AfterEdit();
  // Tiles are released last, when no walk or write over the area is left to do.
  store_->ReleaseEmptyTiles(area);
  return {};
}

// The array check is repeated here although ClearContents makes it too: formats, comments and
// looks go first, and a refusal after that would leave the area half cleared.
EditResult Sheet::Clear(const Area& area) {
  if (!area.Valid()) return OutOfGrid();
  if (CutsAnArray(area)) return EditResult::Fail(0, L"part of an array formula cannot be changed");
  // Positions are noted while the cells are still stored; the final Compact pass needs them after
  // both the formats and the contents are gone.
  std::vector<CellPos> cells;
  store_->ForEachStored(area, [&](int32_t r, int32_t c) { cells.push_back({r, c}); });
  ClearFormatsAndComments(area);
  ClearLooks(*this, area);
  ClearContents(area);
  for (CellPos p : cells) store_->Compact(p.row, p.col);
  return {};
}

// Records are emptied during the walk but compacted only after it, since Compact may drop the very
// record being visited. Records with neither a format nor a comment are passed over.
void Sheet::ClearFormatsAndComments(const Area& area) {
  if (!area.Valid()) return;
  std::vector<CellPos> cells;
  store_->ForEachExtra(area, [&](int32_t r, int32_t c, CellExtra& ex) {
    if (ex.numberFormat.empty() && ex.comment.empty()) return;
    ex.numberFormat.clear();
    ex.comment.clear();
    cells.push_back({r, c});
  });
  for (CellPos p : cells) store_->Compact(p.row, p.col);
}

std::wstring Sheet::NumberFormat(int32_t row, int32_t col) const {
  return InGrid(row, col) ? ShownNumberFormat(*this, row, col) : L"General";
}

// Empty code and General, in any case of letters, both mean no format of its own: the format is
// erased instead of being stored as text. Any other code is written into every cell of the area.
EditResult Sheet::SetNumberFormat(const Area& area, std::wstring_view code) {
  if (!area.Valid()) return OutOfGrid();
  if (code.empty() || CompareTextNoCase(code, L"General") == 0) {
    // Only the cells that have a record can have a format of their own.
    std::vector<CellPos> cells;
    store_->ForEachExtra(area, [&](int32_t r, int32_t c, CellExtra& ex) {
      if (ex.numberFormat.empty()) return;
      ex.numberFormat.clear();
      cells.push_back({r, c});
    });
    for (CellPos p : cells) store_->Compact(p.row, p.col);
    return {};
  }
  // The limit applies only to giving a format, because that makes a record for every cell, blank
  // ones included. Removing formats visits existing records and needs no limit.
  if (area.Count() > kMaxFormattedCells)
    return EditResult::Fail(0, L"a number format is given to at most " + std::to_wstring(kMaxFormattedCells) +
                                   L" cells at once, and the area has " + std::to_wstring(area.Count()));
  // Copied before the loop, so that a `code` pointing into the format of one of these cells stays
  // readable while that format is overwritten.
  const std::wstring format(code);
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) store_->EnsureExtra(r, c).numberFormat = format;
  return {};
}

// The text a cell shows: its value put through its number format, with the application's
// separators. A cell outside the grid shows the text of the #REF! error that GetValue gives.
std::wstring Sheet::GetText(int32_t row, int32_t col) const {
  Value v = GetValue(row, col);
#ifdef SHEET_HAVE_NUMFMT
  std::wstring code = NumberFormat(row, col);
  FormatSymbols sym;
  sym.decimal = app().international.decimalSeparator;
  sym.thousands = app().international.thousandsSeparator;
  // Dates are stored as day counts, so the same number shows as a different day when the workbook
  // counts from 1904.
  sym.date1904 = workbook().date1904();
  // General is handed over as an empty code; any other format goes through as it stands.
  if (v.IsNumber()) return FormatNumber(v.number(), code == L"General" ? std::wstring_view() : code, sym);
  if (v.IsText()) return FormatText(v.text(), code);
#endif
  // With number formats built in, numbers and texts have returned above, and values such as errors
  // and TRUE/FALSE come down to here. Without them, numbers take this path and lose only their
  // format.
  if (v.IsNumber()) return NumberToText(v.number(), app().international.decimalSeparator);
  return ValueToText(v);
}

std::wstring Sheet::Comment(int32_t row, int32_t col) const {
  CellExtra* ex = InGrid(row, col) ? store_->Extra(row, col) : nullptr;
  return ex ? ex->comment : std::wstring();
}

// Empty text deletes the comment. It looks the record up without creating one, then lets the store
// compact the cell. Positions outside the grid are ignored.
void Sheet::SetComment(int32_t row, int32_t col, std::wstring_view text) {
  if (!InGrid(row, col)) return;
  if (text.empty()) {
    if (CellExtra* ex = store_->Extra(row, col)) {
      ex->comment.clear();
      store_->Compact(row, col);
    }
    return;
  }
  store_->EnsureExtra(row, col).comment = std::wstring(text);
}

// A formula cell counts as filled even when its result is blank; a cell with just a format or
// comment does not.
std::vector<CellPos> Sheet::FilledCells(const Area& area) const {
  std::vector<CellPos> cells;
  if (!area.Valid()) return cells;
  store_->ForEachStored(area, [&](int32_t r, int32_t c) {
    const CellExtra* ex = store_->Extra(r, c);
    if (store_->Kind(r, c) != CellKind::Blank || (ex && (ex->formula || ex->arrayOwner))) cells.push_back({r, c});
  });
  // Sorted by row, then by column, so callers do not depend on the order in which the store walks
  // its cells.
  std::sort(cells.begin(), cells.end(),
            [](const CellPos& a, const CellPos& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  return cells;
}

// Grows a box around every cell that has a value or a marked record. Cells B2 and D5 alone give
// rows 1 to 4 and columns 1 to 3, counted from 0. A sheet with no such cell gives nothing, not an
// area of one cell.
std::optional<Area> Sheet::UsedRange() const {
  std::optional<Area> used;
  store_->ForEachStored({0, 0, kMaxRows - 1, kMaxCols - 1}, [&](int32_t r, int32_t c) {
    CellExtra* ex = store_->Extra(r, c);
    if (store_->Kind(r, c) == CellKind::Blank && !(ex && ex->Marked())) return;
    if (!used) used = Area::Cell(r, c);
    used->row1 = std::min(used->row1, r);
    used->col1 = std::min(used->col1, c);
    used->row2 = std::max(used->row2, r);
    used->col2 = std::max(used->col2, c);
  });
  return used;
}

// Invalid areas are dropped, and if none is left the old selection stays, so a selection once made
// is not emptied here.
void Sheet::Select(std::vector<Area> areas, std::optional<CellPos> active) {
  std::erase_if(areas, [](const Area& a) { return !a.Valid(); });
  if (areas.empty()) return;
  selection_ = std::move(areas);
  // Keeps the active cell inside the selection: one outside all the kept areas, or none given, is
  // replaced by the top left cell of the first area.
  activeCell_ = active && std::any_of(selection_.begin(), selection_.end(),
                                      [&](const Area& a) { return a.Contains(active->row, active->col); })
                    ? *active
                    : selection_.front().TopLeft();
}

}  // namespace sheet

#undef SHEET_HAVE_NUMFMT
