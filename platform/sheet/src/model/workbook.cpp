// Workbooks: ordered sheets and defined names (workbook and sheet scope).
#include <algorithm>

#include "calc/calc_engine.h"
#include "formula/compiled.h"
#include "formula/evaluator.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet {

Workbook::Workbook(Application& app, std::wstring name) : app_(&app), name_(std::move(name)) {}
Workbook::~Workbook() { extensions_.Clear(); }

Sheet* Workbook::FindSheet(std::wstring_view name) const {
  for (const auto& s : sheets_)
    if (CompareTextNoCase(s->name(), name) == 0) return s.get();
  return nullptr;
}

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
  if (it == sheets_.end() || sheets_.size() == 1) return false;
  CalcEngine& engine = app_->engine();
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
        r.sheet = r.lastSheet = nullptr;
        r.invalid = r.deleted = true;
        changed.push_back(UpperCase((*n)->name_));
      }
    ++n;
  }
  if (active_ == &sheet) active_ = nullptr;
  std::unique_ptr<Sheet> doomed = std::move(*it);
  sheets_.erase(it);
  engine.SheetRemoved();
  if (!active_) active_ = sheets_.front().get();
  for (const auto& k : changed) engine.NameChanged(*this, k);
  engine.AfterEdit();
  return true;
}

void Workbook::MoveSheet(Sheet& sheet, size_t index) {
  auto it = std::find_if(sheets_.begin(), sheets_.end(), [&](const auto& s) { return s.get() == &sheet; });
  if (it == sheets_.end()) return;
  std::unique_ptr<Sheet> s = std::move(*it);
  sheets_.erase(it);
  if (index > sheets_.size()) index = sheets_.size();
  sheets_.insert(sheets_.begin() + std::ptrdiff_t(index), std::move(s));
}

bool Workbook::IsValidName(std::wstring_view name) {
  if (name.empty() || name.size() > 255) return false;
  auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c > 0x7F; };
  if (!(letter(name[0]) || name[0] == L'_' || name[0] == L'\\')) return false;
  for (wchar_t c : name)
    if (!(letter(c) || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.' || c == L'\\' || c == L'?')) return false;
  RefArea tmp;
  if (auto e = ReadA1Area(name, 0, tmp); e && *e == name.size()) return false;
  if (auto e = ReadR1C1Area(name, 0, {}, tmp); e && *e == name.size()) return false;
  if (CompareTextNoCase(name, L"TRUE") == 0 || CompareTextNoCase(name, L"FALSE") == 0) return false;
  return true;
}

void Workbook::IndexName(DefinedName& name) { nameIndex_[UpperCase(name.name_)].push_back(&name); }

void Workbook::UnindexName(const DefinedName& name) {
  auto found = nameIndex_.find(UpperCase(name.name_));
  if (found == nameIndex_.end()) return;
  std::erase(found->second, &name);
  if (found->second.empty()) nameIndex_.erase(found);
}

const std::vector<DefinedName*>* Workbook::NamesSpelled(std::wstring_view name) const {
  auto found = nameIndex_.find(UpperCase(name));
  return found == nameIndex_.end() ? nullptr : &found->second;
}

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

EditResult DefineWith(Workbook& book, std::vector<std::unique_ptr<DefinedName>>& names, std::wstring_view name,
                      std::wstring_view refersTo, Sheet* scope, bool hidden, const FormulaDialect& dialect,
                      const std::function<std::unique_ptr<DefinedName>()>& make,
                      const std::function<void(DefinedName&, std::shared_ptr<Formula>, bool)>& set) {
  if (!Workbook::IsValidName(name)) return EditResult::Fail(0, L"\"" + std::wstring(name) + L"\" is not a valid name");
  if (scope && &scope->workbook() != &book) return EditResult::Fail(0, L"the scope sheet is in another workbook");
  std::wstring text;
  size_t offset = 2;
  if (!refersTo.empty() && refersTo[0] == L'=') {
    text = std::wstring(refersTo.substr(1));
  } else {
    // A refers-to text without "=" is a text constant.
    text = L"\"";
    for (wchar_t c : refersTo) { text += c; if (c == L'"') text += c; }
    text += L"\"";
    offset = 1;
  }
  // Unqualified references mean the scope sheet, or the active sheet for workbook names.
  Sheet* defaultSheet = scope ? scope : book.activeSheet();
  CompileError err;
  std::shared_ptr<Formula> f = CompileFormula(text, dialect, book, defaultSheet, {0, 0}, err, true);
  if (!f) return EditResult::Fail(err.position + offset, err.reason);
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
  UnindexName(*doomed);
  std::erase_if(names_, [&](const auto& n) { return n.get() == doomed; });
  app_->engine().NameChanged(*this, UpperCase(name));
  app_->engine().AfterEdit();
  return true;
}

std::wstring DefinedName::RefersTo(RefStyle style) const {
  return L"=" + FormulaToText(*formula_, FormulaDialect::English(style), nullptr);
}

std::wstring DefinedName::RefersToLocal() const {
  return L"=" + FormulaToText(*formula_, book_->app().international.LocalDialect(), nullptr);
}

Value DefinedName::Evaluate() const {
  EvalState st;
  st.app = &book_->app();
  st.book = book_;
  st.sheet = scope_ ? scope_ : (book_->activeSheet() ? book_->activeSheet() : nullptr);
  Operand r = Evaluator::Run(*formula_, st);
  if (r.IsRef() && r.AreaCount() == 1 && r.area(0).area.IsCell())
    return r.area(0).sheet->GetValue(r.area(0).area.row1, r.area(0).area.col1);
  if (r.IsRef()) {
    ErrorCode err = ErrorCode::Value;
    auto arr = Evaluator::ToArray(r, err);
    return arr ? Value::Arr(std::move(arr)) : Value::Err(err);
  }
  return r.value;
}

std::optional<std::vector<RangeRef>> DefinedName::RefersToRange() const {
  EvalState st;
  st.app = &book_->app();
  st.book = book_;
  st.sheet = scope_ ? scope_ : book_->activeSheet();
  Operand r = Evaluator::Run(*formula_, st);
  if (!r.IsRef()) return std::nullopt;
  std::vector<RangeRef> out;
  for (size_t i = 0; i < r.AreaCount(); ++i) out.push_back(r.area(i));
  return out;
}

}  // namespace sheet
