// The application: open workbooks, settings, recalculation entry points, reference texts and the
// localisation layer (formula and reference text between English and the International form).
#include <algorithm>

#include "calc/calc_engine.h"
#include "formula/compiled.h"
#include "formula/evaluator.h"
#include "formula/localization_bridge.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet {

// Routes work between the open workbooks, the calculation engine and the formula compiler.
// Calculation calls go straight to engine_, while text is either compiled and run against a sheet
// by EvaluateIn or rewritten between two dialects by TranslateFormula. The English and local entry
// points share those roads and differ mainly in the FormulaDialect they hand on; the local one is
// built afresh from the international settings at each call, so it follows their current values.
// Reference text is tried as a plain list first and compiled as a formula only if that fails. A
// null sheet stands for the active one.
FormulaDialect International::LocalDialect(RefStyle style) const {
  FormulaDialect d;
  d.listSeparator = listSeparator;
  d.decimal = decimalSeparator;
  d.arrayRowSeparator = L';';
  // The column separator must differ from the row separator and the decimal sign. With list
  // separator ; and decimal comma it becomes a full stop, since a comma there would read as part
  // of a number; with list separator ; and decimal point it is a comma.
  d.arrayColSeparator = listSeparator == L',' ? L',' : (decimalSeparator == L',' ? L'.' : L',');
  d.style = style;
  d.language = language;
  d.letters = {LocalRowLetter(language), LocalColumnLetter(language)};
  return d;
}

Application::Application() : engine_(std::make_unique<CalcEngine>(*this)) {}

// The order matters: extensions go while the books still exist, and the books go while the engine
// they were calculated by is still alive.
Application::~Application() {
  extensions_.Clear();
  books_.clear();
  engine_.reset();
}

Workbook& Application::AddWorkbook(std::wstring name, int sheets) {
  if (name.empty()) {
    // The counter only moves forward, so the name of a closed book is not handed out again.
    // FindWorkbook also matches without the extension, so an open Book1.xlsx makes the next free
    // name Book2.
    do name = L"Book" + std::to_wstring(++bookCounter_);
    while (FindWorkbook(name));
  }
  books_.push_back(std::unique_ptr<Workbook>(new Workbook(*this, std::move(name))));
  Workbook& b = *books_.back();
  for (int i = 0; i < sheets; ++i) b.AddSheet();
  if (b.SheetCount() > 0) b.Activate(b.sheet(0));
  activeBook_ = &b;
  return b;
}

bool Application::CloseWorkbook(Workbook& book) {
  auto it = std::find_if(books_.begin(), books_.end(), [&](const auto& b) { return b.get() == &book; });
  if (it == books_.end()) return false;
  // The engine hears of each sheet while the sheet is still whole; after the book is destroyed
  // there would be nothing left to look up.
  for (size_t i = 0; i < book.SheetCount(); ++i) engine_->SheetRemoving(book.sheet(i));
  // Taking ownership out first means books_ no longer lists the book while its destructor runs,
  // and the reference stays valid for the activeBook_ test below.
  std::unique_ptr<Workbook> doomed = std::move(*it);
  books_.erase(it);
  if (activeBook_ == &book) activeBook_ = books_.empty() ? nullptr : books_.back().get();
  doomed.reset();
  engine_->AfterEdit();
  return true;
}

Workbook* Application::FindWorkbook(std::wstring_view name) const {
  for (const auto& b : books_) {
    std::wstring_view n = b->name();
    if (CompareTextNoCase(n, name) == 0) return b.get();
    // The whole name is tried before the name without its last extension, so both budget and
    // BUDGET.XLSX find Budget.xlsx. The first match in opening order wins.
    size_t dot = n.rfind(L'.');
    if (dot != std::wstring_view::npos && CompareTextNoCase(n.substr(0, dot), name) == 0) return b.get();
  }
  return nullptr;
}

void Application::SetCalculation(CalculationMode mode) {
  calcMode_ = mode;
  if (mode != CalculationMode::Manual) engine_->Calculate();
}

void Application::Calculate() { engine_->Calculate(); }

bool Application::IsCalculated(const CellRef& cell) const {
  // A null sheet or a position off the grid has nothing to wait for and counts as calculated; the
  // test also keeps such positions away from the store.
  if (cell.sheet == nullptr || cell.pos.row < 0 || cell.pos.col < 0 || cell.pos.row >= kMaxRows ||
      cell.pos.col >= kMaxCols)
    return true;
  const CellExtra* ex = cell.sheet->store().Extra(cell.pos.row, cell.pos.col);
  // Cells of an array formula other than its anchor have no formula of their own and answer with
  // the state of the owner. A constant has neither and is never dirty.
  const FormulaNode* node = ex ? (ex->formula ? ex->formula.get() : ex->arrayOwner) : nullptr;
  return node == nullptr || !node->dirty;
}

void Application::SetStatusBar(std::wstring text) {
  statusBar = std::move(text);
  // The loop runs over a copy because an observer may add or remove observers while being told,
  // which would invalidate iterators into observers_.
  const std::vector<SheetObserver*> told = observers_;
  for (SheetObserver* o : told) o->OnStatusBar(statusBar);
}
void Application::CalculateFull() { engine_->CalculateFull(); }
const std::vector<CellRef>& Application::CircularReferences() const { return engine_->circular(); }
uint64_t Application::EvaluationCount() const { return engine_->evaluations(); }
void Application::SetCalculationTrace(std::function<void(const CellRef&)> trace) { engine_->SetTrace(std::move(trace)); }

std::vector<CellRef> Application::Precedents(Sheet& sheet, const Area& area, bool allLevels) const {
  return engine_->Precedents(sheet, area, allLevels);
}
std::vector<RangeRef> Application::PrecedentAreas(Sheet& sheet, std::span<const Area> areas, bool allLevels) const {
  return engine_->PrecedentAreas(sheet, areas, allLevels);
}
std::vector<CellRef> Application::Dependents(Sheet& sheet, const Area& area, bool allLevels) const {
  return engine_->Dependents(sheet, area, allLevels);
}

void Application::AddObserver(SheetObserver* observer) {
  // Null and repeated observers are ignored, so each one is told once per event and a single
  // RemoveObserver undoes any number of adds.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}
void Application::RemoveObserver(SheetObserver* observer) { std::erase(observers_, observer); }

Application::OneRecalc::OneRecalc(Application& app) : app_(app) { app_.engine().HoldRecalc(); }

// Leaving the scope without Done, for instance through an exception, still releases the hold, but
// with false instead of the true that Done passes.
Application::OneRecalc::~OneRecalc() {
  if (held_) app_.engine().ReleaseRecalc(false);
}

void Application::OneRecalc::Done() {
  if (!held_) return;
  // Cleared before the release so that the destructor cannot release the same hold a second time,
  // even if the call throws.
  held_ = false;
  app_.engine().ReleaseRecalc(true);
}

void Application::NotifyChange(Sheet& sheet, const Area& area) {
  if (!enableEvents || quietEdits_ > 0) return;
  std::vector<SheetObserver*> copy = observers_;
  for (SheetObserver* o : copy) o->OnSheetChange(sheet, area);
}

namespace {

// With `referenceText` the text may be a union of areas joined by the list separator, as a
// name's definition or Range(text) takes it ("Tables,Chairs"); a formula keeps its ordinary form.
Operand EvaluateIn(Application& app, std::wstring_view formula, Sheet* sheet, CellPos at, const FormulaDialect& d,
                   EditResult* error = nullptr, bool referenceText = false) {
  if (!sheet) sheet = app.activeSheet();
  if (!sheet) return Value::Err(ErrorCode::Ref);
  // Turns a position in the stripped text into a one-based position in the text the caller gave:
  // position 0 is reported as 2 in =X and as 1 in X.
  const size_t offset = !formula.empty() && formula[0] == L'=' ? 2 : 1;
  if (offset == 2) formula.remove_prefix(1);
  CompileError err;
  std::shared_ptr<Formula> f = CompileFormula(formula, d, sheet->workbook(), sheet, at, err, referenceText);
  if (!f) {
    // Only a failed compilation fills in error; errors met while running come back in the result.
    if (error) *error = EditResult::Fail(err.position + offset, err.reason);
    return Value::Err(ErrorCode::Value);
  }
  EvalState st;
  st.app = &app;
  st.book = &sheet->workbook();
  st.sheet = sheet;
  st.cell = at;
  return Evaluator::Run(*f, st);
}

}  // namespace

Operand Application::Evaluate(std::wstring_view formula, Sheet* sheet, CellPos at, RefStyle style) {
  return EvaluateIn(*this, formula, sheet, at, FormulaDialect::English(style));
}

Operand Application::EvaluateLocal(std::wstring_view formula, Sheet* sheet, CellPos at, EditResult* error) {
  return EvaluateIn(*this, formula, sheet, at, international.LocalDialect(), error);
}

std::optional<std::vector<RangeRef>> Application::ResolveReference(std::wstring_view text, Sheet* sheet, RefStyle style,
                                                                   bool local, bool formulas) const {
  if (!sheet) sheet = activeSheet();
  if (!sheet) return std::nullopt;
  FormulaDialect d = local ? international.LocalDialect(style) : FormulaDialect::English(style);
  std::vector<QualifiedRef> refs;
  // Plain references are settled here without compiling anything. Once the text parses as a list,
  // an unknown book or sheet ends the search and is not retried as a formula.
  if (ParseReferenceList(text, style, {}, d.listSeparator, refs, nullptr, d.letters)) {
    std::vector<RangeRef> out;
    for (const QualifiedRef& q : refs) {
      Sheet* s = sheet;
      if (q.hasSheet) {
        Workbook* wb = q.book.empty() ? &sheet->workbook() : FindWorkbook(q.book);
        s = wb ? wb->FindSheet(q.sheet) : nullptr;
        if (!s || s->type() != SheetType::Worksheet) return std::nullopt;
      }
      out.push_back({s, q.ref.area});
    }
    return out;
  }
  if (!formulas) return std::nullopt;
  // A defined name (possibly qualified), a union of names and areas, or any formula that yields a
  // reference.
  Operand o = EvaluateIn(const_cast<Application&>(*this), text, sheet, {}, d, nullptr, true);
  // A formula that yields a plain value, such as 1+1, is no reference and gives nullopt.
  if (!o.IsRef()) return std::nullopt;
  std::vector<RangeRef> out;
  for (size_t i = 0; i < o.AreaCount(); ++i) out.push_back(o.area(i));
  return out;
}

namespace {

std::wstring AddressWith(const Application& app, std::span<const RangeRef> areas, const AddressOptions& o,
                         wchar_t separator, RCLetters letters) {
  std::wstring s;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (i) s += separator;
    RefArea r = RefArea::Absolute(areas[i].area);
    // Whole columns have no row part that could be relative, so their rows stay absolute whatever
    // the options ask; whole rows treat their columns the same way.
    r.row1Abs = r.row2Abs = o.rowAbsolute || r.kind == RefKind::Columns;
    r.col1Abs = r.col2Abs = o.columnAbsolute || r.kind == RefKind::Rows;
    if (o.external && areas[i].sheet) s += SheetPrefix(areas[i].sheet->workbook().name(), areas[i].sheet->name());
    s += FormatArea(r, o.style, o.relativeTo, letters);
  }
  (void)app;
  return s;
}

}  // namespace

std::wstring Application::Address(std::span<const RangeRef> areas, const AddressOptions& options) const {
  return AddressWith(*this, areas, options, L',', {});
}

std::wstring Application::AddressLocal(std::span<const RangeRef> areas, const AddressOptions& options) const {
  FormulaDialect d = international.LocalDialect(options.style);
  return AddressWith(*this, areas, options, d.listSeparator, d.letters);
}

std::optional<std::wstring> Application::ConvertFormula(std::wstring_view formula, RefStyle from, RefStyle to,
                                                        bool toAbsolute, CellPos base) const {
  std::wstring out;
  // Both dialects are English, so only the reference style changes. Relative references count from
  // base: A1 seen from B2 is R[-1]C[-1].
  if (!TranslateFormula(formula, FormulaDialect::English(from), FormulaDialect::English(to), base, out, toAbsolute))
    return std::nullopt;
  return out;
}

std::optional<std::wstring> Application::FormulaToLocal(std::wstring_view english, RefStyle style, CellPos base) const {
  std::wstring out;
  // The style is the same on both sides, so only language and separators change; FormulaFromLocal
  // swaps the two dialects to go back.
  if (!TranslateFormula(english, FormulaDialect::English(style), international.LocalDialect(style), base, out))
    return std::nullopt;
  return out;
}

std::optional<std::wstring> Application::FormulaFromLocal(std::wstring_view local, RefStyle style, CellPos base) const {
  std::wstring out;
  if (!TranslateFormula(local, international.LocalDialect(style), FormulaDialect::English(style), base, out))
    return std::nullopt;
  return out;
}

}  // namespace sheet
