// Workbooks: ordered sheets and defined names (workbook and sheet scope).
#include <algorithm>

#include "calc/calc_engine.h"
#include "formula/compiled.h"
#include "formula/evaluator.h"
#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "model/sheet_looks.h"
#include "model/table_index.h"
#include "sheet/workbook.h"

namespace sheet {

// Keeps a workbook's sheets, tables, defined names and links to other books, and finds them by
// name without regard to case. Sheets and names are owned through pointers and keep their address;
// tables lie in a plain vector, and tableIndex_ holds their positions, so it must follow each
// change of that vector. Names are owned by names_ and found through nameIndex_, which must change
// together. Edits to names, and the removal of a sheet, first bring these lists up to date, then
// tell the calc engine which names changed, and call AfterEdit last.
Workbook::Workbook(Application& app, std::wstring name)
    : app_(&app), name_(std::move(name)), tableIndex_(std::make_unique<TableIndex>()) {}
// Clears the extensions while the other members are still alive; those are destroyed after this
// body.
Workbook::~Workbook() { extensions_.Clear(); }

Sheet* Workbook::FindSheet(std::wstring_view name) const {
  for (const auto& s : sheets_)
    if (CompareTextNoCase(s->name(), name) == 0) return s.get();
  return nullptr;
}

// An empty name gives "Sheet1", "Sheet2" and so on, or "Chart1"; a taken one gets a number in
// parentheses, as in "Data (1)". Both draw on the same counter for the sheet type, which only goes
// up, so a number may be skipped. An index past the end appends, and the first sheet becomes the
// active one.
Sheet& Workbook::AddSheet(std::wstring_view name, SheetType type, size_t index) {
  std::wstring n(name);
  if (n.empty() || FindSheet(n)) {
    std::wstring stem = n.empty() ? (type == SheetType::Chart ? L"Chart" : L"Sheet") : n + L" (";
    int& counter = type == SheetType::Chart ? chartCounter_ : sheetCounter_;
    do {
      n = n.empty() || name.empty() ? stem + std::to_wstring(++counter) : stem + std::to_wstring(++counter) + L")";
    } while (FindSheet(n));
  }
  auto sheet = std::unique_ptr<Sheet>(new Sheet(*this, n, type));
  Sheet& ref = *sheet;
  if (index > sheets_.size()) index = sheets_.size();
  sheets_.insert(sheets_.begin() + std::ptrdiff_t(index), std::move(sheet));
  if (!active_) active_ = &ref;
  return ref;
}

bool Workbook::DeleteSheet(Sheet& sheet) {
  auto it = std::find_if(sheets_.begin(), sheets_.end(), [&](const auto& s) { return s.get() == &sheet; });
  // The last sheet stays, which is also why sheets_.front() exists further down.
  if (it == sheets_.end() || sheets_.size() == 1) return false;
  CalcEngine& engine = app_->engine();
  // The engine hears of the removal while the sheet is still in the list and its names and tables
  // are intact.
  engine.SheetRemoving(sheet);
  // Names of its scope go with it; names referring to it now refer to #REF!.
  std::vector<std::wstring> changed;
  for (auto n = names_.begin(); n != names_.end();) {
    if ((*n)->scope_ == &sheet) {
      changed.push_back(UpperCase((*n)->name_));
      UnindexName(**n);
      n = names_.erase(n);
      continue;
    }
    for (CompiledRef& r : (*n)->formula_->refs)
      if (r.sheet == &sheet || r.lastSheet == &sheet) {
        // Both ends are cleared even if just one was the deleted sheet, so that the formula keeps
        // no pointer to it.
        r.sheet = r.lastSheet = nullptr;
        r.invalid = r.deleted = true;
        changed.push_back(UpperCase((*n)->name_));
      }
    ++n;
  }
  // Erasing shifts the tables behind the gap, so the stored positions are wrong until the index is
  // rebuilt.
  if (std::erase_if(tables_, [&](const Table& t) { return t.sheet == &sheet; })) tableIndex_->Rebuild(tables_);
  ForgetCellStyles(sheet);
  ForgetSheetLooks(sheet);
  if (active_ == &sheet) active_ = nullptr;
  // Taken out of the list but kept alive to the end of the method, so the sheet outlasts the
  // engine calls below. After the return the caller's reference is dead.
  std::unique_ptr<Sheet> doomed = std::move(*it);
  sheets_.erase(it);
  engine.SheetRemoved();
  if (!active_) active_ = sheets_.front().get();
  // A name with two references to the sheet is listed twice and reported twice.
  for (const auto& k : changed) engine.NameChanged(*this, k);
  engine.AfterEdit();
  return true;
}

// The index counts the places after the sheet has been taken out: with A, B, C, moving A to 1
// gives B, A, C, and to 2 or more gives B, C, A.
void Workbook::MoveSheet(Sheet& sheet, size_t index) {
  auto it = std::find_if(sheets_.begin(), sheets_.end(), [&](const auto& s) { return s.get() == &sheet; });
  if (it == sheets_.end()) return;
  std::unique_ptr<Sheet> s = std::move(*it);
  sheets_.erase(it);
  if (index > sheets_.size()) index = sheets_.size();
  sheets_.insert(sheets_.begin() + std::ptrdiff_t(index), std::move(s));
}

// Returns the position within the table, counted from 0, or -1. The map is filled by AddTable with
// keys from UpperCase, so the lookup has to fold the same way.
int32_t Table::ColumnIndex(std::wstring_view column) const {
  if (!columnIndex.empty()) {
    auto found = columnIndex.find(UpperCase(column));
    return found == columnIndex.end() ? -1 : found->second;
  }
  // A table no workbook has taken yet.
  for (size_t i = 0; i < columns.size(); ++i)
    if (CompareTextNoCase(columns[i], column) == 0) return int32_t(i);
  return -1;
}

// Every check costs one lookup or a hash per column: a file may hold tens of thousands of tables,
// or one of 16,384 columns.
EditResult Workbook::AddTable(Table table) {
  // All checks come before the push, so a refused table leaves the workbook as it was.
  if (!IsValidName(table.name)) return EditResult::Fail(0, L"\"" + table.name + L"\" is not a valid table name");
  if (FindTable(table.name)) return EditResult::Fail(0, L"a table named \"" + table.name + L"\" exists");
  // A defined name of any scope blocks the table, and DefineWith refuses the reverse case, so a
  // name can't mean both.
  if (NamesSpelled(table.name)) return EditResult::Fail(0, L"a defined name \"" + table.name + L"\" exists");
  if (!table.sheet || &table.sheet->workbook() != this || table.sheet->type() != SheetType::Worksheet)
    return EditResult::Fail(0, L"the table \"" + table.name + L"\" is not on a worksheet of this workbook");
  if (table.headerRows < 0 || table.headerRows > 1 || table.totalsRows < 0 || table.totalsRows > 1 ||
      table.area.row1 < 0 || table.area.col1 < 0 || table.area.row2 < table.area.row1 ||
      table.area.col2 < table.area.col1 || table.area.row2 - table.area.row1 + 1 < table.headerRows + table.totalsRows)
    return EditResult::Fail(0, L"the area of the table \"" + table.name + L"\" does not hold its rows");
  // Widened to 64 bits so that the column count can't overflow on an extreme area.
  if (int64_t(table.columns.size()) != int64_t(table.area.col2) - table.area.col1 + 1)
    return EditResult::Fail(0, L"the table \"" + table.name + L"\" needs one name per column");
  // The table may arrive with a filled map, for instance as a copy of another one, so it is built
  // afresh. The same pass finds duplicates: "Qty" and "qty" both fold to one key.
  table.columnIndex.clear();
  for (size_t i = 0; i < table.columns.size(); ++i)
    if (!table.columnIndex.try_emplace(UpperCase(table.columns[i]), int32_t(i)).second)
      return EditResult::Fail(0, L"the table \"" + table.name + L"\" has two columns named \"" + table.columns[i] + L"\"");
  if (size_t other = tableIndex_->Meeting(*table.sheet, table.area); other != TableIndex::npos)
    return EditResult::Fail(0, L"the table \"" + table.name + L"\" overlaps the table \"" + tables_[other].name + L"\"");
  // The vector may move its elements here, so pointers got earlier from FindTable or TableAt no
  // longer hold.
  tables_.push_back(std::move(table));
  // `table` has been moved from, so the index reads the stored one; its position is the new size
  // less one.
  tableIndex_->Add(tables_.back(), tables_.size() - 1);
  return {};
}

// The pointer leads into tables_ and is good only until that list changes.
const Table* Workbook::FindTable(std::wstring_view name) const {
  size_t found = tableIndex_->Find(name);
  return found == TableIndex::npos ? nullptr : &tables_[found];
}

const Table* Workbook::TableAt(const Sheet& sheet, CellPos cell) const {
  size_t found = tableIndex_->At(sheet, cell);
  return found == TableIndex::npos ? nullptr : &tables_[found];
}

int32_t ExternalBook::FindSheet(std::wstring_view name) const {
  for (size_t i = 0; i < sheets.size(); ++i)
    if (CompareTextNoCase(sheets[i], name) == 0) return int32_t(i);
  return -1;
}

Value ExternalBook::CellValue(int32_t sheet, CellPos cell) const {
  if (sheet < 0 || size_t(sheet) >= cells.size()) return {};
  // The row fills the upper 32 bits of the key and the column the lower: row 2, column 3 is
  // 0x0000000200000003. Extent takes the key apart the same way, so the two must change together.
  auto found = cells[size_t(sheet)].find((uint64_t(uint32_t(cell.row)) << 32) | uint32_t(cell.col));
  return found == cells[size_t(sheet)].end() ? Value() : found->second;
}

// The last row and last column may come from different cells: with cells at (5, 0) and (0, 7) the
// result is {5, 7}. A sheet without cells, or a bad index, gives {-1, -1}. Each call walks all
// stored cells.
CellPos ExternalBook::Extent(int32_t sheet) const {
  CellPos last{-1, -1};
  if (sheet < 0 || size_t(sheet) >= cells.size()) return last;
  for (const auto& [key, value] : cells[size_t(sheet)]) {
    last.row = std::max(last.row, int32_t(key >> 32));
    last.col = std::max(last.col, int32_t(key & 0xFFFFFFFFu));
  }
  return last;
}

// The scope must match exactly; a name missing on the given sheet is not sought in another scope.
const ExternalBook::Name* ExternalBook::FindName(std::wstring_view name, int32_t sheet) const {
  for (const Name& n : names)
    if (n.sheet == sheet && CompareTextNoCase(n.name, name) == 0) return &n;
  return nullptr;
}

int32_t Workbook::FindExternalBook(std::wstring_view book) const {
  // A text of digits alone is a place in the list, counted from 1: "2" gives index 1. It is not
  // tried as a file name.
  if (!book.empty() && std::all_of(book.begin(), book.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    // More than six digits count as 0, thus not found, which also keeps std::stoul from throwing
    // on a huge number.
    size_t n = book.size() > 6 ? 0 : size_t(std::stoul(std::wstring(book)));
    return n >= 1 && n <= externalBooks_.size() ? int32_t(n - 1) : -1;
  }
  // By file name: the part after the last folder separator (a path may be written in quotes).
  auto fileName = [](std::wstring_view path) {
    if (path.size() >= 2 && path.front() == L'\'' && path.back() == L'\'') path = path.substr(1, path.size() - 2);
    size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  };
  // Folders are ignored on both sides, so of two books with the same file name the first in the
  // list is found.
  for (size_t i = 0; i < externalBooks_.size(); ++i)
    if (CompareTextNoCase(fileName(externalBooks_[i].target), fileName(book)) == 0) return int32_t(i);
  return -1;
}

// Used for tables and defined names alike. All characters above 0x7F pass as letters; digits, "."
// and "?" are allowed, but not in first place.
bool Workbook::IsValidName(std::wstring_view name) {
  if (name.empty() || name.size() > 255) return false;
  auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c > 0x7F; };
  if (!(letter(name[0]) || name[0] == L'_' || name[0] == L'\\')) return false;
  for (wchar_t c : name)
    if (!(letter(c) || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.' || c == L'\\' || c == L'?')) return false;
  // A name that reads as a cell reference would be ambiguous in a formula.
  if (ReadsAsReference(name)) return false;
  if (CompareTextNoCase(name, L"TRUE") == 0 || CompareTextNoCase(name, L"FALSE") == 0) return false;
  return true;
}

// Names of different scopes may share a spelling, so each key holds a list. The pointers do not
// own the names.
void Workbook::IndexName(DefinedName& name) { nameIndex_[UpperCase(name.name_)].push_back(&name); }

void Workbook::UnindexName(const DefinedName& name) {
  auto found = nameIndex_.find(UpperCase(name.name_));
  if (found == nameIndex_.end()) return;
  std::erase(found->second, &name);
  // An emptied list is removed, because callers of NamesSpelled take a non-null result to mean
  // that such a name exists.
  if (found->second.empty()) nameIndex_.erase(found);
}

const std::vector<DefinedName*>* Workbook::NamesSpelled(std::wstring_view name) const {
  auto found = nameIndex_.find(UpperCase(name));
  return found == nameIndex_.end() ? nullptr : &found->second;
}

// Looks in exactly one scope, where null is the workbook's; ResolveName is the one that falls back
// from sheet to workbook.
DefinedName* Workbook::FindName(std::wstring_view name, Sheet* scope) const {
  if (const auto* spelled = NamesSpelled(name))
    for (DefinedName* n : *spelled)
      if (n->scope_ == scope) return n;
  return nullptr;
}

DefinedName* Workbook::ResolveName(std::wstring_view name, Sheet* sheet) const {
  DefinedName* global = nullptr;
  if (const auto* spelled = NamesSpelled(name))
    for (DefinedName* n : *spelled) {
      if (sheet && n->scope_ == sheet) return n;
      // Only remembered, since a name of the sheet's own scope may follow later in the list and
      // takes precedence.
      if (!n->scope_) global = n;
    }
  return global;
}

std::vector<DefinedName*> Workbook::Names() const {
  std::vector<DefinedName*> out;
  for (const auto& n : names_) out.push_back(n.get());
  return out;
}

namespace {

// The shared part of DefineName and DefineNameLocal, which differ in the dialect. `make` creates
// and indexes a new name, and `set` fills in formula and visibility for new and existing names
// alike.
EditResult DefineWith(Workbook& book, std::vector<std::unique_ptr<DefinedName>>& names, std::wstring_view name,
                      std::wstring_view refersTo, Sheet* scope, bool hidden, const FormulaDialect& dialect,
                      const std::function<std::unique_ptr<DefinedName>()>& make,
                      const std::function<void(DefinedName&, std::shared_ptr<Formula>, bool)>& set) {
  if (!Workbook::IsValidName(name)) return EditResult::Fail(0, L"\"" + std::wstring(name) + L"\" is not a valid name");
  if (book.FindTable(name)) return EditResult::Fail(0, L"a table named \"" + std::wstring(name) + L"\" exists");
  if (scope && &scope->workbook() != &book) return EditResult::Fail(0, L"the scope sheet is in another workbook");
  std::wstring text;
  size_t offset = 2;
  if (!refersTo.empty() && refersTo[0] == L'=') {
    text = std::wstring(refersTo.substr(1));
  } else {
    // A refers-to text without "=" is a text constant.
    text = L"\"";
    // Quotes inside the text are doubled, as a formula needs them: say "hi" becomes "say ""hi""".
    for (wchar_t c : refersTo) { text += c; if (c == L'"') text += c; }
    text += L"\"";
    offset = 1;
  }
  // Unqualified references mean the scope sheet, or the active sheet for workbook names.
  Sheet* defaultSheet = scope ? scope : book.activeSheet();
  CompileError err;
  // Compiled before anything is changed, so a faulty formula leaves an existing name with its old
  // meaning.
  std::shared_ptr<Formula> f = CompileFormula(text, dialect, book, defaultSheet, {0, 0}, err, true);
  if (!f) return EditResult::Fail(err.position + offset, err.reason);
  // Redefining keeps the same object and its first spelling, so pointers to the name stay good;
  // formula and hidden flag are replaced.
  DefinedName* existing = book.FindName(name, scope);
  if (!existing) {
    names.push_back(make());
    existing = names.back().get();
  }
  set(*existing, std::move(f), hidden);
  book.app().engine().NameChanged(book, UpperCase(name));
  book.app().engine().AfterEdit();
  return {};
}

}  // namespace

EditResult Workbook::DefineName(std::wstring_view name, std::wstring_view refersTo, Sheet* scope, bool hidden,
                                RefStyle style) {
  return DefineWith(
      *this, names_, name, refersTo, scope, hidden, FormulaDialect::English(style),
      [&] {
        auto n = std::make_unique<DefinedName>();
        n->book_ = this;
        n->name_ = std::wstring(name);
        n->scope_ = scope;
        // The key is built from name_, so that must be set first. The index stores the address of
        // the heap object, which stays put when the unique_ptr moves into names_.
        IndexName(*n);
        return n;
      },
      [](DefinedName& n, std::shared_ptr<Formula> f, bool h) {
        n.formula_ = std::move(f);
        n.hidden_ = h;
      });
}

EditResult Workbook::DefineNameLocal(std::wstring_view name, std::wstring_view refersTo, Sheet* scope, bool hidden) {
  return DefineWith(
      *this, names_, name, refersTo, scope, hidden, app_->international.LocalDialect(),
      [&] {
        auto n = std::make_unique<DefinedName>();
        n->book_ = this;
        n->name_ = std::wstring(name);
        n->scope_ = scope;
        IndexName(*n);
        return n;
      },
      [](DefinedName& n, std::shared_ptr<Formula> f, bool h) {
        n.formula_ = std::move(f);
        n.hidden_ = h;
      });
}

bool Workbook::DeleteName(std::wstring_view name, Sheet* scope) {
  DefinedName* doomed = FindName(name, scope);
  if (!doomed) return false;
  // The key first: `name` may be the doomed name's own text.
  const std::wstring key = UpperCase(name);
  // Must come before the erase, since it reads the key from the name that the next line destroys.
  UnindexName(*doomed);
  std::erase_if(names_, [&](const auto& n) { return n.get() == doomed; });
  app_->engine().NameChanged(*this, key);
  app_->engine().AfterEdit();
  return true;
}

std::wstring DefinedName::RefersTo(RefStyle style) const {
  return L"=" + FormulaToText(*formula_, FormulaDialect::English(style), nullptr);
}

std::wstring DefinedName::RefersToLocal() const {
  return L"=" + FormulaToText(*formula_, book_->app().international.LocalDialect(), nullptr);
}

// Runs the formula as seen from the name's scope sheet, or from the active sheet for a workbook
// name, so the latter's result may depend on which sheet is active.
Value DefinedName::Evaluate() const {
  EvalState st;
  st.app = &book_->app();
  st.book = book_;
  st.sheet = scope_ ? scope_ : (book_->activeSheet() ? book_->activeSheet() : nullptr);
  st.depth = 1;  // as deep as in a formula that uses the name
  Operand r = Evaluator::Run(*formula_, st);
  // A single cell gives its plain value; a larger or multiple reference becomes an array, or an
  // error value if ToArray returns none.
  if (r.IsRef() && r.AreaCount() == 1 && r.area(0).area.IsCell())
    return r.area(0).sheet->GetValue(r.area(0).area.row1, r.area(0).area.col1);
  if (r.IsRef()) {
    ErrorCode err = ErrorCode::Value;
    auto arr = Evaluator::ToArray(r, err);
    return arr ? Value::Arr(std::move(arr)) : Value::Err(err);
  }
  return r.value;
}

// Runs the formula as Evaluate does but returns the areas themselves and not their values. A
// formula that yields no reference, such as a constant, gives nullopt.
std::optional<std::vector<RangeRef>> DefinedName::RefersToRange() const {
  EvalState st;
  st.app = &book_->app();
  st.book = book_;
  st.sheet = scope_ ? scope_ : book_->activeSheet();
  st.depth = 1;
  Operand r = Evaluator::Run(*formula_, st);
  if (!r.IsRef()) return std::nullopt;
  std::vector<RangeRef> out;
  for (size_t i = 0; i < r.AreaCount(); ++i) out.push_back(r.area(i));
  return out;
}

}  // namespace sheet
