// Dependency graph upkeep and recalculation (see calc_engine.h).
//
// Edges run from a cell to the formulas that read it: a single-cell reference links the formula
// from the cell's extra record; a range read links one shared RangeListener to its cells through the
// tiles it overlaps (one entry per tile and a count per cell, so loading a model of many range
// formulas allocates nothing per cell), or, for very large ranges such as whole columns, through the
// sheet's list of big listeners. An edit
// marks everything reachable dirty, stopping at what is dirty already. Calculate orders the dirty
// formulas by a depth-first search over the same edges (listeners are vertices too, so a cycle
// through a range is seen) and computes each once. The members of a circular chain keep their last
// value, or with iterative calculation on are computed again, pass after pass, until they settle.
#include "calc/calc_engine.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <tuple>
#include <unordered_set>

#include "formula/evaluator.h"
#include "model/cell_store.h"
#include "sheet/iteration.h"

namespace sheet {

namespace {

// The largest cell count still linked through tiles. A1:A65536 counts exactly 65536 and is linked
// that way, while one more cell puts the range on the sheet's big list. PrecedentAreas uses the
// same limit to list only the stored cells of larger ranges.
constexpr int64_t kBigRange = 65536;

// Removes the first match by moving the last element into its place, so the order of `v` is not
// kept. A value that is absent changes nothing.
template <class T>
void EraseOne(std::vector<T>& v, const T& x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) {
    *it = v.back();
    v.pop_back();
  }
}

// Takes the registration `reg` of `node` out of `readers` (a cell's nodeDeps or a listener's
// nodes) in constant time: the last reader moves into its place, and that reader's registration
// of the same cell or range, the one that recorded the last place, learns its new place.
void EraseReader(std::vector<FormulaNode*>& readers, const Registration& reg, FormulaNode& node) {
  const size_t i = reg.index(), last = readers.size() - 1;
  if (i > last || readers[i] != &node) {  // never expected: fall back to a search
    EraseOne(readers, &node);
    return;
  }
  if (i != last) {
    FormulaNode* moved = readers[last];
    readers[i] = moved;
    // A formula that reads one cell twice has two registrations of the same target, so the target
    // alone does not identify the right one; the recorded place does. For readers {f, f}, erasing
    // place 0 moves the f of place 1 there and rewrites its registration from 1 to 0, even though
    // `moved` and `node` are the same formula.
    for (Registration& r : moved->regs)
      if (r.index() == last && r.SameTarget(reg)) {
        r.SetIndex(i);
        break;
      }
  }
  readers.pop_back();
}

// Identifies one cell across sheets, so that Precedents can list each cell once.
struct CellKey {
  Sheet* sheet;
  int32_t row, col;
  bool operator==(const CellKey&) const = default;
};
struct CellKeyHash {
  size_t operator()(const CellKey& k) const {
    // Row and column go through uint32_t first, so that widening to size_t cannot extend a sign
    // bit over the upper half of the hash.
    return std::hash<const void*>()(k.sheet) ^ (size_t(uint32_t(k.row)) * 0x9E3779B97F4A7C15ull) ^
           (size_t(uint32_t(k.col)) << 20);
  }
};

// Finds the definition a compiled name stands for at this moment, or nullptr. A qualified name is
// looked up on its scope sheet and then in that sheet's workbook; with no scope left it resolves
// to nothing. An unqualified name depends on the sheet of the formula that uses it.
DefinedName* ResolveCompiledName(const CompiledName& n, Workbook* book, Sheet* sheet) {
  DefinedName* dn = nullptr;
  if (n.qualified) {
    if (n.scope) {
      dn = n.scope->workbook().FindName(n.key, n.scope);
      if (!dn) dn = n.scope->workbook().FindName(n.key, nullptr);
    }
  } else if (book) {
    dn = book->ResolveName(n.key, sheet);
  }
  return dn;
}

}  // namespace

CalcEngine::CalcEngine(Application& app) : app_(app) {}
CalcEngine::~CalcEngine() = default;

// Collects all formulas before the first call, because `fn` may register and unregister formulas,
// which changes the stores being walked. It must not destroy a formula that is still waiting in
// the list.
void CalcEngine::ForEachNode(const std::function<void(FormulaNode&)>& fn) const {
  std::vector<FormulaNode*> all;
  for (size_t b = 0; b < app_.WorkbookCount(); ++b) {
    Workbook& wb = app_.workbook(b);
    for (size_t s = 0; s < wb.SheetCount(); ++s)
      wb.sheet(s).store().ForEachFormula([&](FormulaNode& n) { all.push_back(&n); });
  }
  for (FormulaNode* n : all) fn(*n);
}

// Appends the areas that `f` reads when computed at `cell`, following defined names recursively.
// `names` may be null; otherwise it receives every name met, once per use. `followed` holds the
// least depth at which each name was entered and must start empty for each formula.
void CalcEngine::CollectFormulaReads(const Formula& f, Sheet* sheet, CellPos cell, Workbook* book, int depth,
                                     std::vector<RangeRef>& out,
                                     std::vector<std::pair<Workbook*, std::wstring>>* names,
                                     std::vector<std::pair<const DefinedName*, int>>& followed) const {
  EvalState st;
  st.sheet = sheet;
  st.cell = cell;
  // Copies of a fill share one formula compiled for f.base, and relative references are shifted by
  // this offset. With the base in B2 and the cell in B5 the delta is 3 rows and 0 columns.
  st.delta = {cell.row - f.base.row, cell.col - f.base.col};
  for (const CompiledRef& r : f.refs) {
    if (r.invalid || (!r.sheet && !sheet)) continue;
    for (const RangeRef& area : Evaluator::ResolveSheets(r, st)) out.push_back(area);
  }
  for (const CompiledName& n : f.names) {
    if (n.deleted) continue;
    Workbook* keyBook = n.qualified ? (n.scope ? &n.scope->workbook() : nullptr) : book;
    // Recorded before the lookup, so a formula also waits for a name that does not exist yet:
    // defining it later reaches the formula through NameChanged.
    if (names && keyBook) names->push_back({keyBook, n.key});
    DefinedName* dn = ResolveCompiledName(n, book, sheet);
    // The names past the evaluator's depth are never read (they are #REF!). A name reads the same
    // areas wherever it is used in one formula, but met less deep it reads further down its own
    // names: each is followed again only when met less deep than before, so names that use each
    // other many times over (or in a circle) cost what they hold.
    if (!dn || !dn->formula_ || depth >= kMaxNameDepth) continue;
    auto seen = std::find_if(followed.begin(), followed.end(), [&](const auto& f) { return f.first == dn; });
    // For names A and B that use each other, a formula using A enters A at depth 0 and B at depth
    // 1, then meets A again at depth 2. Since 0 <= 2, the walk stops there.
    if (seen != followed.end() && seen->second <= depth) continue;
    if (seen != followed.end()) seen->second = depth;
    else followed.push_back({dn, depth});
    // Names inside the definition are looked up in the definition's own workbook, but sheet and
    // cell stay those of the formula, since relative references are resolved from there.
    CollectFormulaReads(*dn->formula_, sheet, cell, &dn->workbook(), depth + 1, out, names, followed);
  }
}

// The same walk as in Register but without recording names, so the graph stays untouched.
void CalcEngine::CollectReads(const FormulaNode& node, std::vector<RangeRef>& out) const {
  std::vector<std::pair<const DefinedName*, int>> followed;
  CollectFormulaReads(*node.formula, node.sheet, node.pos, &node.sheet->workbook(), 0, out, nullptr, followed);
}

// Adds one edge from the area to `node`. The registration stores the place the node is about to
// take in the reader list, so it has to be made before the push_back; EraseReader relies on that
// place.
void CalcEngine::RegisterArea(FormulaNode& node, Sheet* sheet, const Area& area) {
  CellStore& store = sheet->store();
  if (area.IsCell()) {
    std::vector<FormulaNode*>& readers = store.EnsureExtra(area.row1, area.col1).nodeDeps;
    node.regs.push_back(Registration::Cell(sheet, area.TopLeft(), readers.size()));
    readers.push_back(&node);
    return;
  }
  SheetDeps& deps = store.deps();
  // There is one listener per distinct area of a sheet: a thousand formulas reading A1:A100 share
  // it and are only added to its nodes. The map owns the listener, while tiles, the big list and
  // registrations hold plain pointers to it.
  auto& slot = deps.listeners[area];
  if (!slot) {
    slot = std::make_unique<RangeListener>();
    slot->sheet = sheet;
    slot->area = area;
    slot->big = area.Count() > kBigRange;
    if (slot->big) {
      deps.big.push_back(slot.get());
    } else {
      store.LinkListener(area, slot.get());
    }
  }
  node.regs.push_back(Registration::Range(slot.get(), slot->nodes.size()));
  slot->nodes.push_back(&node);
}

// Links a formula to everything it reads and to the names it uses. The node must be new or come
// from Unregister, as registrations and name keys are appended to what is there. It does not mark
// the formula dirty; callers do that themselves.
void CalcEngine::Register(FormulaNode& node) {
  std::vector<RangeRef> reads;
  std::vector<std::pair<const DefinedName*, int>> followed;
  CollectFormulaReads(*node.formula, node.sheet, node.pos, &node.sheet->workbook(), 0, reads, &node.nameKeys, followed);
  node.regs.reserve(node.regs.size() + reads.size());  // held exactly: one per reference, per formula
  for (const RangeRef& r : reads) RegisterArea(node, r.sheet, r.area);
  node.nameIndexes.clear();
  // nameIndexes runs parallel to nameKeys: entry j is the node's place in the user list of key j.
  // A name used twice gives two entries.
  for (const auto& [book, key] : node.nameKeys) {
    std::vector<FormulaNode*>& users = nameUsers_[book][key];
    node.nameIndexes.push_back(users.size());
    users.push_back(&node);
  }
}

// Undoes Register from what the node recorded, not from its formula. It therefore works even after
// the compiled formula or a name's definition has changed.
void CalcEngine::Unregister(FormulaNode& node) {
  for (const Registration& reg : node.regs) {
    if (!reg.IsRange()) {
      CellStore& store = reg.sheet()->store();
      const CellPos p = reg.pos();
      if (CellExtra* ex = store.Extra(p.row, p.col)) {
        EraseReader(ex->nodeDeps, reg, node);
        store.Compact(p.row, p.col);
      }
      continue;
    }
    RangeListener* l = reg.listener();
    CellStore& store = l->sheet->store();
    EraseReader(l->nodes, reg, node);
    // The listener lives as long as one formula reads its range. When the last one leaves, it is
    // first taken out of the big list or the tiles and then erased from the map, which destroys
    // it.
    if (!l->nodes.empty()) continue;
    SheetDeps& deps = store.deps();
    if (l->big) {
      EraseOne(deps.big, l);
    } else {
      store.UnlinkListener(l->area, l);
    }
    deps.listeners.erase(l->area);
  }
  // Cleared only after the loop, because EraseReader may still need to rewrite a place in this
  // node's own registrations.
  node.regs.clear();
  for (size_t j = 0; j < node.nameKeys.size(); ++j) {
    const auto& [book, key] = node.nameKeys[j];
    auto b = nameUsers_.find(book);
    if (b == nameUsers_.end()) continue;
    auto k = b->second.find(key);
    if (k == b->second.end()) continue;
    std::vector<FormulaNode*>& users = k->second;
    // As EraseReader: the last user moves into the place, and learns it.
    const size_t i = j < node.nameIndexes.size() ? node.nameIndexes[j] : users.size();
    if (i < users.size() && users[i] == &node) {
      const size_t last = users.size() - 1;
      if (i != last) {
        FormulaNode* moved = users[last];
        users[i] = moved;
        for (size_t m = 0; m < moved->nameKeys.size() && m < moved->nameIndexes.size(); ++m)
          if (moved->nameIndexes[m] == last && moved->nameKeys[m].first == book && moved->nameKeys[m].second == key) {
            moved->nameIndexes[m] = i;
            break;
          }
      }
      users.pop_back();
    } else {
      EraseOne(users, &node);
    }
    if (users.empty()) b->second.erase(k);
  }
  node.nameKeys.clear();
  node.nameIndexes.clear();
}

// Appends without checking, so the caller must know that the node is not in the list. Dependents
// are not marked here; MarkFrom does that.
void CalcEngine::AddDirty(FormulaNode& node) {
  node.dirty = true;
  node.dirtyIndex = int64_t(dirty_.size());
  dirty_.push_back(&node);
}

// Empties the slot instead of erasing it, so the dirtyIndex of the other nodes stays right. Code
// that walks dirty_ must therefore skip null entries.
void CalcEngine::RemoveDirty(FormulaNode& node) {
  if (node.dirtyIndex >= 0 && size_t(node.dirtyIndex) < dirty_.size() && dirty_[size_t(node.dirtyIndex)] == &node)
    dirty_[size_t(node.dirtyIndex)] = nullptr;
  node.dirtyIndex = -1;
  node.dirty = false;
}

void CalcEngine::PushListener(RangeListener& l, std::vector<FormulaNode*>& stack) {
  // A listener already visited in this epoch has all its readers dirty or on the stack, so a range
  // with many changed cells is walked once. Calculate raises epoch_ after making formulas clean,
  // otherwise later edits would be stopped here.
  if (l.markEpoch == epoch_) return;
  l.markEpoch = epoch_;
  for (FormulaNode* n : l.nodes)
    if (!n->dirty) stack.push_back(n);
}

// Pushes the clean formulas that read one cell by any of the three routes: a direct reference, a
// listener linked through the tiles, or a big listener, which has to be tested against the cell.
void CalcEngine::PushCellDependents(Sheet& sheet, int32_t row, int32_t col, std::vector<FormulaNode*>& stack) {
  CellStore& store = sheet.store();
  if (CellExtra* ex = store.Extra(row, col))
    for (FormulaNode* n : ex->nodeDeps)
      if (!n->dirty) stack.push_back(n);
  store.ForEachCellListener(row, col, [&](RangeListener* l) { PushListener(*l, stack); });
  for (RangeListener* l : store.deps().big)
    if (l->area.Contains(row, col)) PushListener(*l, stack);
}

// Marks the formulas on the stack and all that depend on them. The explicit stack keeps long
// chains from deepening the call stack. Stopping at a dirty formula relies on its dependents
// having been marked together with it.
void CalcEngine::MarkFrom(std::vector<FormulaNode*>& stack) {
  while (!stack.empty()) {
    FormulaNode* n = stack.back();
    stack.pop_back();
    // A formula can be pushed several times before it is popped, for instance when it reads two
    // changed cells.
    if (n->dirty) continue;
    AddDirty(*n);
    // An array formula changes its whole area, so the readers of every cell in it follow, not only
    // those of the anchor.
    const Area& a = n->area;
    for (int32_t r = a.row1; r <= a.row2; ++r)
      for (int32_t c = a.col1; c <= a.col2; ++c) PushCellDependents(*n->sheet, r, c, stack);
  }
}

// Does nothing when the node is dirty already, its dependents included.
void CalcEngine::MarkNode(FormulaNode& node) {
  std::vector<FormulaNode*> stack{&node};
  MarkFrom(stack);
}

// Marks what reads any cell of the area. ForEachLinked limits the walk to linked cells, and big
// listeners are tested once against the whole area rather than once per cell.
void CalcEngine::CellsChanged(Sheet& sheet, const Area& area) {
  results_.Written(&sheet, area);  // a change made while a pass runs (by a function's macro, say)
  std::vector<FormulaNode*> stack;
  CellStore& store = sheet.store();
  store.ForEachLinked(area, [&](int32_t r, int32_t c) {
    if (CellExtra* ex = store.Extra(r, c))
      for (FormulaNode* n : ex->nodeDeps)
        if (!n->dirty) stack.push_back(n);
    store.ForEachCellListener(r, c, [&](RangeListener* l) { PushListener(*l, stack); });
  });
  Area x;
  for (RangeListener* l : store.deps().big)
    if (Intersect(l->area, area, x)) PushListener(*l, stack);
  MarkFrom(stack);
}

// Creates the formula's node, links it and marks it dirty; the value is computed later by
// Calculate. The anchor cell's extra record owns the node. A formula already there must be
// detached first, since the assignment would destroy a node that reader lists still point to.
FormulaNode& CalcEngine::Attach(Sheet& sheet, CellPos anchor, const Area& area, bool isArray, std::shared_ptr<Formula> f) {
  CellStore& store = sheet.store();
  auto owned = std::make_unique<FormulaNode>();
  FormulaNode& node = *owned;
  node.sheet = &sheet;
  node.pos = anchor;
  node.area = area;
  node.isArray = isArray;
  node.formula = std::move(f);
  store.EnsureExtra(anchor.row, anchor.col).formula = std::move(owned);
  // Each cell of an array formula points back to the node, which is how PrecedentAreas finds the
  // formula from a cell other than the anchor.
  if (isArray)
    for (int32_t r = area.row1; r <= area.row2; ++r)
      for (int32_t c = area.col1; c <= area.col2; ++c) store.EnsureExtra(r, c).arrayOwner = &node;
  Register(node);
  if (node.formula->isVolatile) {
    node.volatileIndex = int64_t(volatile_.size());
    volatile_.push_back(&node);
  }
  MarkNode(node);
  return node;
}

// Removes a formula and destroys its node. All plain pointers to it (reader lists, dirty_,
// volatile_, arrayOwner) go first, because nothing can find them afterwards. Formulas that read
// its cells are not marked here.
void CalcEngine::Detach(FormulaNode& node) {
  Unregister(node);
  RemoveDirty(node);
  if (node.volatileIndex >= 0) {
    size_t i = size_t(node.volatileIndex);
    // The last entry takes the freed place and learns it. If the node itself is last, it is given
    // its own index again, so the reset to -1 has to come after this.
    volatile_[i] = volatile_.back();
    volatile_[i]->volatileIndex = int64_t(i);
    volatile_.pop_back();
    node.volatileIndex = -1;
  }
  Sheet& sheet = *node.sheet;
  CellStore& store = sheet.store();
  // Copied, because the node is gone after the reset below while its cells still have to be
  // compacted.
  Area area = node.area;
  CellPos anchor = node.pos;
  if (node.isArray)
    for (int32_t r = area.row1; r <= area.row2; ++r)
      for (int32_t c = area.col1; c <= area.col2; ++c)
        if (CellExtra* ex = store.Extra(r, c)) ex->arrayOwner = nullptr;
  store.Extra(anchor.row, anchor.col)->formula.reset();  // destroys the node
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) store.Compact(r, c);
}

// Links the users of a name anew after its definition changed, since they may now read other
// cells, and marks them dirty. The key is in upper case, as SheetRemoving passes it.
void CalcEngine::NameChanged(Workbook& book, const std::wstring& key) {
  auto b = nameUsers_.find(&book);
  if (b == nameUsers_.end()) return;
  auto k = b->second.find(key);
  if (k == b->second.end()) return;
  // A copy is needed because Unregister and Register edit this very list and may erase it when it
  // runs empty. Sorting and removing duplicates handles a formula that uses the name twice only
  // once.
  std::vector<FormulaNode*> users = k->second;
  std::sort(users.begin(), users.end());
  users.erase(std::unique(users.begin(), users.end()), users.end());
  for (FormulaNode* n : users) {
    Unregister(*n);
    Register(*n);
    MarkNode(*n);
  }
}

// Takes a sheet out of the graph while it is still in its workbook, as the sheet indexes compared
// below require. SheetRemoved has to follow once the sheet is gone. The sheet's own formulas are
// unlinked here but not destroyed.
void CalcEngine::SheetRemoving(Sheet& sheet) {
  std::vector<FormulaNode*> own;
  sheet.store().ForEachFormula([&](FormulaNode& n) { own.push_back(&n); });
  for (FormulaNode* n : own) {
    Unregister(*n);
    RemoveDirty(*n);
    if (n->volatileIndex >= 0) {
      size_t i = size_t(n->volatileIndex);
      volatile_[i] = volatile_.back();
      volatile_[i]->volatileIndex = int64_t(i);
      volatile_.pop_back();
      n->volatileIndex = -1;
    }
  }
  // Every formula is judged before any is changed: the copies of a fill share one compiled
  // formula, which forgetting the sheet for the first of them changes for all.
  std::vector<FormulaNode*> hits;
  ForEachNode([&](FormulaNode& n) {
    if (n.sheet == &sheet) return;
    bool spans = false;
    // True when the sheet lies strictly between the ends of a multi-sheet reference. Removing
    // Sheet2 leaves Sheet1:Sheet3!A1 valid but with fewer cells, so such a formula is unlinked now
    // and linked again in SheetRemoved.
    for (const CompiledRef& r : n.formula->refs)
      spans |= r.sheet && r.lastSheet && r.sheet->index() < sheet.index() && sheet.index() < r.lastSheet->index();
    const bool hit = ReadsSheet(*n.formula, sheet);
    if (spans && !hit) {
      Unregister(n);
      spanningRemoved_.push_back(&n);
      return;
    }
    if (hit) hits.push_back(&n);
  });
  // The three loops must stay apart: every hit is unlinked, then the shared formulas are changed,
  // and only then is each hit linked from its changed references.
  for (FormulaNode* n : hits) Unregister(*n);
  for (FormulaNode* n : hits) ForgetSheet(*n->formula, sheet);
  for (FormulaNode* n : hits) {
    Register(*n);
    MarkNode(*n);
  }
  // Defined names of every open workbook (a name may point into another workbook): their
  // references and qualified names of the sheet go #REF!, and formulas using them follow.
  std::vector<std::pair<Workbook*, std::wstring>> changed;
  for (size_t b = 0; b < app_.WorkbookCount(); ++b) {
    Workbook& wb = app_.workbook(b);
    for (DefinedName* dn : wb.Names()) {
      if (dn->scope_ == &sheet || !dn->formula_ || !ReadsSheet(*dn->formula_, sheet)) continue;
      ForgetSheet(*dn->formula_, sheet);
      changed.push_back({&wb, UpperCase(dn->name_)});
    }
  }
  // Done after all names have forgotten the sheet, because linking a user follows names within
  // names and would otherwise still find references to it.
  for (const auto& [wb, key] : changed) NameChanged(*wb, key);
}

// Looks at the ends of multi-sheet references and at the scopes of names. It reports neither a
// sheet in between nor one reached through a name's definition; SheetRemoving treats those cases
// separately.
bool CalcEngine::ReadsSheet(const Formula& f, const Sheet& sheet) {
  for (const CompiledRef& r : f.refs)
    if (r.sheet == &sheet || r.lastSheet == &sheet) return true;
  for (const CompiledName& n : f.names)
    if (n.scope == &sheet) return true;
  return false;
}

// Losing either end invalidates the whole reference, and CollectFormulaReads then skips it. The
// change reaches every cell that shares this compiled formula.
void CalcEngine::ForgetSheet(Formula& f, const Sheet& sheet) {
  for (CompiledRef& r : f.refs)
    if (r.sheet == &sheet || r.lastSheet == &sheet) {
      r.sheet = nullptr;
      r.lastSheet = nullptr;
      r.invalid = true;
      r.deleted = true;
    }
  for (CompiledName& n : f.names)
    if (n.scope == &sheet) { n.scope = nullptr; n.deleted = true; }
}

// Second half of SheetRemoving, called when the sheet has left the workbook, so that the spanning
// references resolve to the remaining sheets only.
void CalcEngine::SheetRemoved() {
  for (FormulaNode* n : spanningRemoved_) {
    Register(*n);
    MarkNode(*n);
  }
  spanningRemoved_.clear();
}

// While recalculation is held, edits only leave a note that one is due. An edit made by a function
// during a pass does not start a second pass.
void CalcEngine::AfterEdit() {
  if (held_ > 0) {
    recalcDue_ = true;
    return;
  }
  if (app_.calculation() != CalculationMode::Manual && !calculating_) Calculate();
}

void CalcEngine::ReleaseRecalc(bool recalculate) {
  // Only the last of nested releases acts: with held_ at 2, the first call lowers it to 1 and
  // stops. If `recalculate` is false at the last one, recalcDue_ stays set.
  if (held_ > 0 && --held_ == 0 && recalcDue_ && recalculate) {
    recalcDue_ = false;
    AfterEdit();
  }
}

// Computes one formula and stores its result in its cell or array area. It neither reads nor
// clears the dirty flag, and it does not compute precedents; their order is the caller's concern.
void CalcEngine::Evaluate(FormulaNode& node) {
  EvalState st;
  st.app = &app_;
  st.book = &node.sheet->workbook();
  st.sheet = node.sheet;
  st.cell = node.pos;
  st.arrayMode = node.isArray;
  st.keepTails = true;  // the result is read element by element below
  if (calculating_) st.results = &results_;
  Operand r = Evaluator::Run(*node.formula, st);
  ++evaluations_;
  // A user-defined function that declares itself volatile makes its cell volatile from now on.
  if (st.volatileCall && node.volatileIndex < 0) {
    node.volatileIndex = int64_t(volatile_.size());
    volatile_.push_back(&node);
  }
  CellStore& store = node.sheet->store();
  if (!node.isArray) {
    store.Put(node.pos.row, node.pos.col, Evaluator::ToCellValue(r, st));
  } else {
    ErrorCode err = ErrorCode::Value;
    std::shared_ptr<const ValueArray> arr = Evaluator::ToArray(r, err, true);
    const Area& a = node.area;
    for (int32_t row = a.row1; row <= a.row2; ++row)
      for (int32_t col = a.col1; col <= a.col2; ++col) {
        Value v;
        if (!arr) {
          v = Value::Err(err);
        } else {
          int32_t i = row - a.row1, j = col - a.col1;
          // A single row is repeated down the area and a single column across it. With {1,2}
          // entered in A1:C2 both rows show 1, 2 and #N/A, because column index 2 lies outside the
          // two columns.
          if (arr->rows == 1) i = 0;
          if (arr->cols == 1) j = 0;
          v = i < arr->rows && j < arr->cols ? arr->at(i, j) : Value::Err(ErrorCode::NA);
          if (v.IsBlank()) v = Value::Num(0);
        }
        store.Put(row, col, v);
      }
  }
  // Reported after the values are stored, so that results kept for the pass do not outlive the
  // cells they were taken from.
  results_.Written(node.sheet, node.area);
  if (trace_) trace_(CellRef{node.sheet, node.pos});
}

// Computes this formula alone; it stays dirty if it was, so a later Calculate computes it again.
void CalcEngine::EvaluateNow(FormulaNode& node) { Evaluate(node); }

// Calls f with either a formula or a listener, the other being null. Passing the listener instead
// of its readers keeps the graph small: 1000 cells in a range read by 1000 formulas give 2000
// edges, not a million. A listener may be reported repeatedly for an array area.
template <class F>
void CalcEngine::ForEachDependentVertex(const FormulaNode& node, F&& f) const {
  CellStore& store = node.sheet->store();
  const Area& a = node.area;
  for (int32_t r = a.row1; r <= a.row2; ++r)
    for (int32_t c = a.col1; c <= a.col2; ++c) {
      if (CellExtra* ex = store.Extra(r, c))
        for (FormulaNode* n : ex->nodeDeps) f(n, nullptr);
      store.ForEachCellListener(r, c, [&](RangeListener* l) { f(nullptr, l); });
    }
  Area x;
  for (RangeListener* l : store.deps().big)
    if (Intersect(l->area, a, x)) f(nullptr, l);
}

void CalcEngine::Calculate() {
  if (calculating_) return;
  calculating_ = true;
  const IterationSettings& iteration = Iteration(app_);
  for (FormulaNode* n : volatile_) MarkNode(*n);
  // With iteration on, a circular chain is computed again by every recalculation, and what reads
  // it with it.
  if (iteration.on) {
    std::vector<FormulaNode*> stack;
    // Walks a copy, because MarkFrom appends to dirty_. Chain members were put back by the
    // previous pass without their dependents, so those are marked here.
    for (FormulaNode* n : std::vector<FormulaNode*>(dirty_))
      if (n && n->cyclic) {
        const Area& a = n->area;
        for (int32_t r = a.row1; r <= a.row2; ++r)
          for (int32_t c = a.col1; c <= a.col2; ++c) PushCellDependents(*n->sheet, r, c, stack);
        MarkFrom(stack);
      }
  }
  // A new epoch voids the search marks of earlier passes without clearing them: state() takes any
  // vertex with an older dfsEpoch as undiscovered.
  ++epoch_;
  const uint32_t e = epoch_;
  circular_.clear();
  results_.Clear();

  // Strongly connected components of the dirty formulas (Tarjan, without recursion). They come out
  // dependents first: computed in the reverse order, every chain and formula follows what it reads.
  struct Vertex {
    FormulaNode* node;
    RangeListener* listener;
  };
  // One level of the search. Its children are the slice from begin to end of the shared `children`
  // vector, and next is the one to visit.
  struct Frame {
    Vertex v;
    size_t next, end, begin;
  };
  struct Component {
    size_t begin, end;  // its formulas in `members`
    bool cyclic;
  };
  std::vector<Frame> frames;
  std::vector<Vertex> children, onStack;
  std::vector<FormulaNode*> members;
  std::vector<Component> components;
  members.reserve(dirty_.size());
  int32_t discovered = 0;

  // 0 means not discovered, 1 on the stack of open vertices, 2 assigned to a finished component.
  auto state = [&](const Vertex& v) -> uint8_t {
    if (v.node) return v.node->dfsEpoch == e ? v.node->dfsState : 0;
    return v.listener->dfsEpoch == e ? v.listener->dfsState : 0;
  };
  auto index = [](const Vertex& v) { return v.node ? v.node->dfsIndex : v.listener->dfsIndex; };
  auto low = [](const Vertex& v) -> int32_t& { return v.node ? v.node->dfsLow : v.listener->dfsLow; };
  auto push = [&](const Vertex& v) {
    size_t begin = children.size();
    if (v.node) {
      v.node->dfsEpoch = e;
      v.node->dfsState = 1;
      v.node->dfsIndex = v.node->dfsLow = discovered++;
      v.node->cyclic = false;
      ForEachDependentVertex(*v.node, [&](FormulaNode* n, RangeListener* l) {
        if (n && !n->dirty) return;
        // Catches a direct reference only. A formula that reads itself through a range forms a
        // component of two vertices, itself and the listener, which the vertex count below reports
        // as cyclic.
        if (n == v.node) v.node->cyclic = true;  // reads itself
        children.push_back({n, l});
      });
    } else {
      v.listener->dfsEpoch = e;
      v.listener->dfsState = 1;
      v.listener->dfsIndex = v.listener->dfsLow = discovered++;
      for (FormulaNode* n : v.listener->nodes)
        if (n->dirty) children.push_back({n, nullptr});
    }
    onStack.push_back(v);
    frames.push_back({v, begin, children.size(), begin});
  };

  for (size_t i = 0; i < dirty_.size(); ++i) {
    FormulaNode* root = dirty_[i];
    if (!root || state({root, nullptr}) != 0) continue;
    push({root, nullptr});
    while (!frames.empty()) {
      Frame& fr = frames.back();
      if (fr.next < fr.end) {
        // Taken by value, because push grows `children` and `frames` and may move both. For the
        // same reason `fr` is not used after push(c).
        Vertex c = children[fr.next++];
        uint8_t s = state(c);
        if (s == 0) {
          push(c);
        } else if (s == 1) {
          // Only open vertices count. One in a finished component cannot lead back to this one and
          // must not lower its value.
          low(fr.v) = std::min(low(fr.v), index(c));
        }
        continue;
      }
      Vertex v = fr.v;
      children.resize(fr.begin);
      frames.pop_back();
      if (!frames.empty()) low(frames.back().v) = std::min(low(frames.back().v), low(v));
      // Equality means no path leads to an earlier open vertex, so v and all above it on the stack
      // form one component. With A1 reading B1 and B1 reading A1, A1 gets index 0 and B1 index 1;
      // B1 finds A1 open and drops to 0, so both are taken off together at A1.
      if (low(v) != index(v)) continue;
      Component comp{members.size(), 0, false};
      size_t vertices = 0;
      for (;;) {
        Vertex w = onStack.back();
        onStack.pop_back();
        ++vertices;
        if (w.node) {
          w.node->dfsState = 2;
          members.push_back(w.node);
          comp.cyclic |= w.node->cyclic;
        } else {
          w.listener->dfsState = 2;
        }
        if (w.node == v.node && w.listener == v.listener) break;
      }
      comp.end = members.size();
      comp.cyclic |= vertices > 1;
      // A listener on its own computes nothing, so a component without formulas is dropped.
      if (comp.begin != comp.end) components.push_back(comp);
    }
  }

  std::vector<Sheet*> sheets;
  std::vector<FormulaNode*> cyclic;
  auto computed = [&](Sheet* s) {
    if (sheets.empty() || sheets.back() != s)
      if (std::find(sheets.begin(), sheets.end(), s) == sheets.end()) sheets.push_back(s);
  };
  for (FormulaNode* n : members) {
    n->dirty = false;
    n->dirtyIndex = -1;
  }
  // If B1 reads A1 and C1 reads B1, the components come out as C1, B1, A1; walking backwards
  // computes A1 first. A component that is not cyclic holds exactly one formula.
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    std::span<FormulaNode*> chain(members.data() + it->begin, it->end - it->begin);
    if (!it->cyclic) {
      Evaluate(*chain.front());
      computed(chain.front()->sheet);
      continue;
    }
    for (FormulaNode* n : chain) {
      n->cyclic = true;
      // A formula that never computed starts from 0.
      if (n->sheet->store().Kind(n->pos.row, n->pos.col) == CellKind::Blank) {
        n->sheet->store().PutNumber(n->pos.row, n->pos.col, 0);
        results_.Written(n->sheet, Area::Cell(n->pos));
      }
      cyclic.push_back(n);
    }
    if (iteration.on) {
      Iterate(chain, iteration);
      for (FormulaNode* n : chain) computed(n->sheet);
    } else {
      // Kept as they are, and looked at again by every recalculation, so the chain stays
      // reported until it is broken.
      for (FormulaNode* n : chain) circular_.push_back({n->sheet, n->pos});
    }
  }
  dirty_.clear();
  // Puts the chain members back for the next recalculation without marking their dependents. The
  // new epoch that follows lets listeners visited in this pass be walked again.
  for (FormulaNode* n : cyclic) AddDirty(*n);
  ++epoch_;
  results_.Clear();
  calculating_ = false;
  // Observers run last, with calculating_ already false, so an edit they make can start a
  // recalculation. Each sheet is reported once; a chain left uncomputed does not count as a
  // calculation of its sheet.
  if (app_.enableEvents)
    for (Sheet* s : sheets)
      for (SheetObserver* o : app_.observers()) o->OnSheetCalculate(*s);
}

// Computes a circular chain repeatedly until a pass changes nothing noticeable or the passes run
// out. A limit of zero or less still gives one pass.
void CalcEngine::Iterate(std::span<FormulaNode*> chain, const IterationSettings& iteration) {
  // One pass computes the chain's cells in sheet order (book, sheet, row, column), each reading
  // the values its neighbours have at that moment.
  auto place = [this](const FormulaNode* n) {
    size_t book = 0;
    while (book < app_.WorkbookCount() && &app_.workbook(book) != &n->sheet->workbook()) ++book;
    return std::tuple(book, n->sheet->index(), n->pos.row, n->pos.col);
  };
  std::vector<std::pair<std::tuple<size_t, int, int32_t, int32_t>, FormulaNode*>> order;
  for (FormulaNode* n : chain) order.push_back({place(n), n});
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Value> before;
  const int32_t passes = std::max<int32_t>(1, iteration.maxIterations);
  for (int32_t pass = 0; pass < passes; ++pass) {
    bool settled = true;
    for (const auto& [key, n] : order) {
      const Area& a = n->area;
      CellStore& store = n->sheet->store();
      // Holds the old values of the formula's whole area, read back below in the same row by row
      // order.
      before.clear();
      for (int32_t r = a.row1; r <= a.row2; ++r)
        for (int32_t c = a.col1; c <= a.col2; ++c) before.push_back(store.Get(r, c));
      Evaluate(*n);
      size_t k = 0;
      for (int32_t r = a.row1; r <= a.row2; ++r)
        for (int32_t c = a.col1; c <= a.col2; ++c) {
          const Value now = store.Get(r, c);
          const Value& was = before[k++];
          // Numbers settle when they move by no more than maxChange: at 0.001, going from 1 to
          // 1.0005 is settled and 1 to 1.002 is not. Other values must be equal. One unsettled
          // cell anywhere in the chain causes another pass.
          if (now.IsNumber() && was.IsNumber()) settled &= std::fabs(now.number() - was.number()) <= iteration.maxChange;
          else settled &= now == was;
        }
    }
    if (settled) break;
  }
}

void CalcEngine::CalculateFull() {
  ForEachNode([&](FormulaNode& n) { MarkNode(n); });
  Calculate();
}

// Marks the sheet's formulas and their dependents but leaves the recalculation to the caller.
void CalcEngine::SheetRulesChanged(Sheet& sheet) {
  std::vector<FormulaNode*> stack;
  sheet.store().ForEachFormula([&](FormulaNode& n) { stack.push_back(&n); });
  MarkFrom(stack);
}

// Lists the areas read by the formulas in `areas`, and with allLevels also by the formulas in
// those areas, and so on. The result may hold repeated or overlapping areas. doneNodes keeps each
// formula to one visit, which also ends circular chains.
std::vector<RangeRef> CalcEngine::PrecedentAreas(Sheet& sheet, std::span<const Area> areas, bool allLevels) const {
  std::vector<RangeRef> out;
  std::unordered_set<const FormulaNode*> doneNodes;
  std::vector<const FormulaNode*> work;
  // An area many formulas read (a model's variables) is searched for formulas once.
  std::set<std::tuple<const Sheet*, int32_t, int32_t, int32_t, int32_t>> searched;
  auto addNodesIn = [&](Sheet* s, const Area& a) {
    // Skips only an identical area; for areas that merely overlap, doneNodes keeps formulas from
    // being taken twice.
    if (!searched.emplace(s, a.row1, a.col1, a.row2, a.col2).second) return;
    s->store().ForEachExtra(a, [&](int32_t, int32_t, const CellExtra& ex) {
      const FormulaNode* n = ex.formula ? ex.formula.get() : ex.arrayOwner;
      if (n && doneNodes.insert(n).second) work.push_back(n);
    });
  };
  for (const Area& a : areas) addNodesIn(&sheet, a);
  std::vector<RangeRef> reads;
  while (!work.empty()) {
    const FormulaNode* n = work.back();
    work.pop_back();
    reads.clear();
    CollectReads(*n, reads);
    for (const RangeRef& rr : reads) {
      if (rr.area.Count() <= kBigRange)
        out.push_back(rr);
      else
        rr.sheet->store().ForEachStored(rr.area, [&](int32_t r, int32_t c) { out.push_back({rr.sheet, Area::Cell(r, c)}); });
      // Searches the full area even when only its stored cells were listed above.
      if (allLevels) addNodesIn(rr.sheet, rr.area);
    }
  }
  return out;
}

// Expands the areas into cells, each listed once: =A1+SUM(A1:A3) gives A1, A2 and A3.
std::vector<CellRef> CalcEngine::Precedents(Sheet& sheet, const Area& area, bool allLevels) const {
  std::vector<CellRef> out;
  std::unordered_set<CellKey, CellKeyHash> seen;
  for (const RangeRef& rr : PrecedentAreas(sheet, std::span<const Area>(&area, 1), allLevels))
    for (int32_t r = rr.area.row1; r <= rr.area.row2; ++r)
      for (int32_t c = rr.area.col1; c <= rr.area.col2; ++c)
        if (seen.insert({rr.sheet, r, c}).second) out.push_back({rr.sheet, {r, c}});
  return out;
}

// Follows the edges forward from the area. The result lists every cell of a dependent array
// formula, and can include cells of `area` itself when they read each other.
std::vector<CellRef> CalcEngine::Dependents(Sheet& sheet, const Area& area, bool allLevels) const {
  std::vector<CellRef> out;
  std::unordered_set<const FormulaNode*> found;
  std::vector<const FormulaNode*> work;
  auto take = [&](const FormulaNode* n) {
    // A formula is taken once however many routes lead to it, so the loop over `work` ends even
    // for a circular chain.
    if (!found.insert(n).second) return;
    work.push_back(n);
    for (int32_t r = n->area.row1; r <= n->area.row2; ++r)
      for (int32_t c = n->area.col1; c <= n->area.col2; ++c) out.push_back({n->sheet, {r, c}});
  };
  auto scan = [&](Sheet* s, const Area& a) {
    const CellStore& store = s->store();
    store.ForEachLinked(a, [&](int32_t r, int32_t c) {
      if (CellExtra* ex = store.Extra(r, c))
        for (const FormulaNode* n : ex->nodeDeps) take(n);
      store.ForEachCellListener(r, c, [&](const RangeListener* l) {
        for (const FormulaNode* n : l->nodes) take(n);
      });
    });
    Area x;
    for (RangeListener* l : s->store().deps().big)
      if (Intersect(l->area, a, x))
        for (const FormulaNode* n : l->nodes) take(n);
  };
  scan(&sheet, area);
  if (allLevels) {
    while (!work.empty()) {
      const FormulaNode* n = work.back();
      work.pop_back();
      scan(n->sheet, n->area);
    }
  }
  return out;
}

}  // namespace sheet
