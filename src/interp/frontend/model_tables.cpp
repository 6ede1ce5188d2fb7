// The variable table: variable cells in cell order, the records that formulas bind to, parameter
// cells, the derivative numbering and the uncertainty model the table owns.
#include "interp/frontend/model_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

// Packs a cell into one integer for use as a map key: book in bits 56 to 63, sheet in 48 to 55,
// row in 16 to 47, column in the low 16. Sheet 1, row 2, column 3 of book 0 gives
// 0x0001000000020003. The row passes through uint32_t so that a negative one cannot spread its
// sign into the sheet and book bits.
uint64_t CellKey(uint8_t book, uint8_t sheet, int32_t row, int32_t column) {
  return (static_cast<uint64_t>(book) << 56) | (static_cast<uint64_t>(sheet) << 48) |
         (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 16) | static_cast<uint16_t>(column);
}
uint64_t CellKey(const CellRef& c) { return CellKey(c.book, c.sheet, c.row, c.column); }

// Sheet 0 and rows or columns below 1 mean "no cell", and a reversed range is refused too, so a
// range that passes holds at least one cell.
bool IsValidRange(const CellRange& r) {
  return r.sheet != 0 && r.firstRow >= 1 && r.firstColumn >= 1 && r.lastRow >= r.firstRow &&
         r.lastColumn >= r.firstColumn;
}

// The range with last = max(first, given last).
CellRange MakeRange(uint8_t book, uint8_t sheet, int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                    int32_t lastRow) {
  CellRange r;
  r.book = book;
  r.sheet = sheet;
  r.firstRow = firstRow;
  r.lastRow = std::max(firstRow, lastRow);
  // Columns are clamped before the cast because a plain cast to int16_t would wrap. A negative
  // first column becomes 0, which IsValidRange refuses, but one above 32767 becomes a
  // valid-looking 32767, so the caller has to test for that itself.
  r.firstColumn = static_cast<int16_t>(std::clamp(firstColumn, 0, 32767));
  r.lastColumn = static_cast<int16_t>(std::clamp(std::max(firstColumn, lastColumn), 0, 32767));
  return r;
}

// Widened to 64 bits before the multiplication, as a range of many rows and columns can exceed 32
// bits.
int64_t CellsOf(const CellRange& r) {
  return static_cast<int64_t>(r.lastRow - r.firstRow + 1) * (r.lastColumn - r.firstColumn + 1);
}

// A non-block value stands for the first cell of its reference only.
CellRange ReferenceOf(const TypedValue& value) {
  // The caller must have checked that the value has a cell reference.
  CellRange r = *value.cellReference();
  if (value.kind() != kKindRange || !value.grid()) {
    r.lastRow = r.firstRow;
    r.lastColumn = r.firstColumn;
  }
  return r;
}

// The value itself, or for a block its element at the cell; null outside the block's grid and in
// a tail (blank cells past the used range, one element for them all).
TypedValue* CellValueOf(TypedValue& value, const CellRange& reference, int32_t row, int32_t column) {
  if (value.kind() != kKindRange || !value.grid()) return &value;
  // Row and column are sheet positions. Subtracting the first cell of the reference turns them
  // into zero-based grid indices.
  const int32_t i = row - reference.firstRow, j = column - reference.firstColumn;
  if (i < 0 || j < 0 || i >= value.HeldRows() || j >= value.HeldColumns() || !value.HoldsOneCell(i, j)) return nullptr;
  return &value.HeldElement(i, j);
}

// The value's own context is preferred to the fallback. With neither, the repeat is dropped
// without a record.
void RecordTwice(const TypedValue& value, InterpreterContext* fallback, const CellRef& cell) {
  InterpreterContext* ctx = value.context() ? value.context() : fallback;
  if (ctx) RecordError(ctx, kInterpVariableTwice, {}, &cell);
}

// What the uncertainty model's binding walk needs of a node's value.
class ValueCellBinding : public CellValueBinding {
 public:
  // Keeps a reference to the value, so the adapter must not outlive it; BindCell makes one for the
  // length of a single call.
  ValueCellBinding(TypedValue& value, InterpreterContext* fallback) : value_(value), fallback_(fallback) {}
  bool Reference(CellRange* range) const override {
    if (!value_.cellReference() || !IsValidRange(*value_.cellReference())) return false;
    *range = ReferenceOf(value_);
    return true;
  }
  bool HasUncertainBinding() const override { return value_.HasBinding(kBindingUncertainVariable); }
  const UncertainVariableRecord* Binding() const override { return Uncertain(value_); }
  void SetBinding(const UncertainVariableRecord* record) override { Bind(value_, record); }
  const UncertainVariableRecord* ElementBinding(int32_t row, int32_t column) const override {
    TypedValue* e = Element(row, column);
    return e ? Uncertain(*e) : nullptr;
  }
  // A cell with no element of its own, as in the tail of a block, is skipped without an error.
  void SetElementBinding(int32_t row, int32_t column, const UncertainVariableRecord* record) override {
    if (TypedValue* e = Element(row, column)) Bind(*e, record);
  }
  void RecordError(int code) override {
    InterpreterContext* ctx = value_.context() ? value_.context() : fallback_;
    if (ctx) interp::RecordError(ctx, code, {}, nullptr);
  }

 private:
  static const UncertainVariableRecord* Uncertain(const TypedValue& v) {
    const ValueBinding* b = v.binding();
    // The kind tag is tested before the downcast, since the same pointer may lead to a variable or
    // parameter record.
    return b && b->bindingKind == kBindingUncertainVariable ? static_cast<const UncertainVariableRecord*>(b) : nullptr;
  }
  // A cell already bound to a variable or parameter is bound twice.
  void Bind(TypedValue& v, const UncertainVariableRecord* record) {
    // The earlier binding stays in place and the repeat is recorded as an error.
    if (v.binding()) RecordError(kInterpVariableTwice);
    else v.SetBinding(record);
  }
  TypedValue* Element(int32_t row, int32_t column) const {
    // Dereferences the cell reference unchecked, so the element calls are for values on which
    // Reference has returned true.
    return CellValueOf(value_, *value_.cellReference(), row, column);
  }
  TypedValue& value_;
  InterpreterContext* fallback_;
};

}  // namespace

// ---- CellNumbering

bool CellNumbering::Add(const CellRange& range) {
  // Numbers the cells of the range row by row, continuing from the last number given. With B2:C3
  // added first, B2, C2, B3 and C3 become 1, 2, 3 and 4, and the next range starts at 5. Both
  // refusals come before any member changes, so a failed call leaves the numbering as it was.
  if (!IsValidRange(range)) return false;
  const int64_t cells = CellsOf(range);
  if (cells > std::numeric_limits<int32_t>::max() - count_) return false;
  ranges_.push_back(range);
  // Runs parallel to ranges_ and rises strictly, because a valid range has at least one cell.
  // CellOf depends on that for its binary search.
  firstNumbers_.push_back(count_ + 1);
  int32_t n = count_;
  for (int32_t row = range.firstRow; row <= range.lastRow; ++row)
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      const uint64_t key = CellKey(range.book, range.sheet, row, column);
      // A cell listed again still uses up a number. Its first number stays in first_ and later
      // ones go to repeated_, so FirstNumber keeps giving the same answer.
      if (!first_.emplace(key, ++n).second) repeated_.emplace(key, n);
    }
  count_ = n;
  return true;
}

bool CellNumbering::CellOf(int32_t n, CellRef& cell) const {
  // Numbers start at 1. Outside the numbering the output cell is left untouched.
  if (n < 1 || n > count_) return false;
  // The last range whose first number is at most n.
  const auto it = std::upper_bound(firstNumbers_.begin(), firstNumbers_.end(), n) - 1;
  const CellRange& r = ranges_[static_cast<size_t>(it - firstNumbers_.begin())];
  // Undoes the row-by-row numbering. If B2:D4 starts at number 5, then n = 9 gives offset 4 over 3
  // columns: one row down and one column right, which is C3.
  const int32_t offset = n - *it, columns = r.lastColumn - r.firstColumn + 1;
  cell = CellRef{r.book, r.sheet, r.firstRow + offset / columns, static_cast<int16_t>(r.firstColumn + offset % columns)};
  return true;
}

int32_t CellNumbering::FirstNumber(const CellRef& cell) const {
  const auto it = first_.find(CellKey(cell));
  // 0 stands for a cell that is not listed, as real numbers start at 1.
  return it == first_.end() ? 0 : it->second;
}

// Appends to the output without clearing it, the first number before the repeats.
void CellNumbering::NumbersOf(uint64_t key, std::vector<int32_t>& out) const {
  const auto it = first_.find(key);
  if (it == first_.end()) return;
  out.push_back(it->second);
  const auto [from, to] = repeated_.equal_range(key);
  for (auto r = from; r != to; ++r) out.push_back(r->second);
}

// Calls visit with number, row and column for each listed cell inside the reference, in rising
// number order on both paths, and once per number for a cell listed several times. The cheaper
// path is chosen by size: one cell against 500 ranges is a single lookup, while 1000 cells against
// 3 ranges walks the 3 ranges.
template <class Visit>
void CellNumbering::ForEachInside(const CellRange& reference, Visit visit) const {
  if (count_ == 0) return;
  if (CellsOf(reference) <= static_cast<int64_t>(ranges_.size())) {
    // A small reference: look its cells up.
    struct Hit {
      int32_t n, row, column;
    };
    std::vector<Hit> hits;
    std::vector<int32_t> numbers;
    for (int32_t row = reference.firstRow; row <= reference.lastRow; ++row)
      for (int32_t column = reference.firstColumn; column <= reference.lastColumn; ++column) {
        numbers.clear();
        NumbersOf(CellKey(reference.book, reference.sheet, row, column), numbers);
        for (int32_t n : numbers) hits.push_back(Hit{n, row, column});
      }
    // Hits were gathered in cell order, which need not be number order when ranges were added in
    // another order. Sorting makes this path visit in the same sequence as the range walk, so the
    // first record bound does not depend on the path taken.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.n < b.n; });
    for (const Hit& h : hits) visit(h.n, h.row, h.column);
    return;
  }
  // A large reference: walk the listed ranges that meet it.
  for (size_t k = 0; k < ranges_.size(); ++k) {
    const CellRange& r = ranges_[k];
    if (r.book != reference.book || r.sheet != reference.sheet) continue;
    const int32_t top = std::max(r.firstRow, reference.firstRow), bottom = std::min(r.lastRow, reference.lastRow);
    const int32_t left = std::max<int32_t>(r.firstColumn, reference.firstColumn);
    const int32_t right = std::min<int32_t>(r.lastColumn, reference.lastColumn);
    const int32_t columns = r.lastColumn - r.firstColumn + 1;
    // Ranges that do not meet give top > bottom or left > right, and nothing is visited. The
    // number is the reverse of CellOf: for C3 in B2:D4 starting at 5, it is 5 + 1 * 3 + 1 = 9.
    for (int32_t row = top; row <= bottom; ++row)
      for (int32_t column = left; column <= right; ++column)
        visit(firstNumbers_[k] + (row - r.firstRow) * columns + (column - r.firstColumn), row, column);
  }
}

// Assigning a fresh object resets ranges, maps and count together, so none can be left out of
// step.
void CellNumbering::Clear() { *this = CellNumbering(); }

// ---- VariableTable

VariableTable::VariableTable() : uncertainty_(std::make_unique<UncertaintyModel>()) {}
// Defined here because destroying the uncertainty model needs its complete type, which this file
// includes.
VariableTable::~VariableTable() = default;
// Records are separate heap objects, so the pointers held in cellRecords_ and in bound values
// still lead to them after a move.
VariableTable::VariableTable(VariableTable&&) noexcept = default;
VariableTable& VariableTable::operator=(VariableTable&&) noexcept = default;

VariableRecord& VariableTable::Append(std::unique_ptr<VariableRecord> record) {
  record->bindingKind = kBindingVariable;
  record->derivativeMark = kMarkDerivativeSlot;
  // Read before the push, so the slot is the one-based position of the new record.
  record->derivativeSlot = count() + 1;
  records_.push_back(std::move(record));
  VariableRecord& added = *records_.back();
  // Once a scope is set, a new variable moves the uncertain entries behind it. With 3 variables
  // and 2 uncertain variables in slots 4 and 5, a fourth variable takes slot 4 and they become 5
  // and 6.
  if (scopeSet_) Renumber();
  return added;
}

bool VariableTable::AddVariableRange(uint8_t book, uint8_t sheet, int32_t firstColumn, int32_t firstRow,
                                     int32_t lastColumn, int32_t lastRow, int32_t kind) {
  const CellRange range = MakeRange(book, sheet, firstColumn, firstRow, lastColumn, lastRow);
  // The column test catches what MakeRange would clamp to 32767. Cells are numbered before any
  // record is made, so a refusal adds nothing.
  if (firstColumn > 32767 || !cells_.Add(range)) return false;
  // This loop must run in the same order as CellNumbering::Add, because cell number n is looked up
  // as cellRecords_[n - 1].
  for (int32_t row = range.firstRow; row <= range.lastRow; ++row)
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      auto record = std::make_unique<VariableRecord>();
      record->cell = CellRef{range.book, range.sheet, row, static_cast<int16_t>(column)};
      record->type = kind;
      if (kind == kVariableBinary) {
        record->lower = 0;
        record->upper = 1;
      }
      // Generated variables enter records_ but not cellRecords_, so a record's positions in the
      // two lists can differ.
      cellRecords_.push_back(&Append(std::move(record)));
    }
  return true;
}

bool VariableTable::AddVariableRangeFromCellRange(const CellRange& range, int32_t kind) {
  return AddVariableRange(range.book, range.sheet, range.firstColumn, range.firstRow, range.lastColumn, range.lastRow,
                          kind);
}

VariableRecord& VariableTable::Add(const CellRef& cell, double value, double lower, double upper) {
  VariableRecord* record = nullptr;
  if (AddVariableRange(cell.book, cell.sheet, cell.column, cell.row, cell.column, cell.row, kVariableContinuous)) {
    // The range was one cell, so exactly one record was added and it is the last.
    record = cellRecords_.back();
  } else {
    // Not a cell of a sheet: still a variable of the model, found by no cell.
    record = &AddVariable(kVariableContinuous, nullptr);
    record->cell = cell;
  }
  record->currentLower = record->currentUpper = value;
  record->lower = lower;
  record->upper = upper;
  return *record;
}

VariableRecord& VariableTable::AddVariable(int32_t kind, const void* owner) {
  auto record = std::make_unique<VariableRecord>();
  record->type = kind;
  record->generated = true;
  record->owner = owner;
  if (kind == kVariableBinary) {
    record->lower = 0;
    record->upper = 1;
  }
  // Counts the records that have no cell number; BuildIndex needs it to account for all records.
  ++generated_;
  return Append(std::move(record));
}

VariableRecord& VariableTable::AddGenerated(int32_t type, const TransformOrigin& origin, double lower, double upper) {
  VariableRecord& record = AddVariable(type, nullptr);
  // Set after AddVariable so that the given bounds replace the 0 and 1 it assigns to a binary
  // type.
  record.lower = lower;
  record.upper = upper;
  record.origin = origin;
  return record;
}

bool VariableTable::AddParameterRange(const CellRange& range) {
  // As with variables, numbering and records follow the same order, so number n is parameters_[n -
  // 1].
  if (!parameterCells_.Add(range)) return false;
  for (int32_t row = range.firstRow; row <= range.lastRow; ++row)
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      auto record = std::make_unique<ParameterRecord>();
      record->bindingKind = kBindingParameter;
      record->derivativeMark = kMarkParameter;
      record->cell = CellRef{range.book, range.sheet, row, static_cast<int16_t>(column)};
      parameters_.push_back(std::move(record));
    }
  return true;
}

// The lookups are filled as ranges are added, so what remains is to check that the tallies agree:
// 6 cell variables and 2 generated ones must make 8 records, with one record per numbered variable
// cell and per parameter cell.
bool VariableTable::BuildIndex() const {
  return cells_.count() + generated_ == count() && static_cast<int32_t>(cellRecords_.size()) == cells_.count() &&
         parameterCells_.count() == parameterCount();
}

void VariableTable::GetVariableCell(int32_t n, CellRef& cell) const {
  if (!cells_.CellOf(n, cell)) cell = CellRef{};
}

// A cell listed twice yields the record of its first listing; an unlisted cell yields null.
VariableRecord* VariableTable::Find(const CellRef& cell) const {
  const int32_t n = cells_.FirstNumber(cell);
  return n == 0 ? nullptr : cellRecords_[static_cast<size_t>(n - 1)];
}

// Ties the value, or each element of a block, to the variable record of its cell, and takes the
// value read there as the variable's current point. A value already bound to a variable returns at
// once, so its cells are not reported as repeats.
bool VariableTable::BindDecisionVariable(TypedValue& value) {
  if (value.HasBinding(kBindingVariable)) return true;
  if (!value.cellReference() || !IsValidRange(*value.cellReference())) return false;
  const CellRange reference = ReferenceOf(value);
  const bool block = value.kind() == kKindRange && value.grid();
  const ValueBinding* first = nullptr;
  cells_.ForEachInside(reference, [&](int32_t n, int32_t row, int32_t column) {
    VariableRecord& record = *cellRecords_[static_cast<size_t>(n - 1)];
    TypedValue* target = CellValueOf(value, reference, row, column);
    if (!target) return;
    // A cell listed twice is visited once per number. The second visit finds the first binding
    // here, keeps it and records the error.
    if (target->binding()) {
      RecordTwice(value, context, record.cell);
      return;
    }
    target->SetBinding(&record);
    target->SetScalar(record.type, target->real());
    record.currentLower = record.currentUpper = target->real();
    if (!first) first = &record;
  });
  // The block also carries its first variable, which lets the HasBinding test at the top recognise
  // it on a later call.
  if (block && first) value.SetBinding(first);
  return value.binding() != nullptr && value.HasBinding(kBindingVariable);
}

bool VariableTable::BindParameterCell(TypedValue& value) {
  if (value.HasBinding(kBindingParameter)) return true;
  if (!value.cellReference() || !IsValidRange(*value.cellReference())) return false;
  const CellRange reference = ReferenceOf(value);
  // Unlike with variables, a block gets no binding of its own here; just its elements do.
  bool bound = false;
  parameterCells_.ForEachInside(reference, [&](int32_t n, int32_t row, int32_t column) {
    ParameterRecord& record = *parameters_[static_cast<size_t>(n - 1)];
    TypedValue* target = CellValueOf(value, reference, row, column);
    if (!target) return;
    if (target->binding()) {
      // A parameter cell listed twice; a variable cell keeps its variable.
      if (target->binding()->bindingKind == kBindingParameter) RecordTwice(value, context, record.cell);
      return;
    }
    target->SetBinding(&record);
    record.currentLower = record.currentUpper = target->real();
    bound = true;
  });
  return bound;
}

// Variables go first, so a cell that is both variable and parameter keeps its variable. The
// results are held in separate flags instead of one || chain because a block may contain cells of
// several kinds and each pass must run.
bool VariableTable::BindCell(TypedValue& value) {
  const bool variable = BindDecisionVariable(value);
  const bool parameter = BindParameterCell(value);
  ValueCellBinding adapter(value, context);
  const bool uncertain = uncertainty_->BindCell(adapter);
  return variable || parameter || uncertain;
}

bool VariableTable::SetVariableKind(const CellRange& range, int32_t kind) {
  if (!IsValidRange(range)) return false;
  // Changes the type alone and leaves the bounds. The result is true even if no variable lies in
  // the range.
  cells_.ForEachInside(range, [&](int32_t n, int32_t, int32_t) { cellRecords_[static_cast<size_t>(n - 1)]->type = kind; });
  return true;
}

// Returns whether each cell of the range is a variable cell. Bounds are set on those that are,
// even when the answer is false: with 3 variables in a range of 4 cells, 3 bounds change and the
// result is false.
bool VariableTable::SetRangeBound(const CellRange& range, double x, bool isUpper) {
  if (!IsValidRange(range)) return false;
  // Distinct cells: a cell of two blocks is set twice but is one cell of the range.
  std::vector<uint64_t> seen;
  cells_.ForEachInside(range, [&](int32_t n, int32_t row, int32_t column) {
    VariableRecord& record = *cellRecords_[static_cast<size_t>(n - 1)];
    (isUpper ? record.upper : record.lower) = x;
    // Book and sheet can be 0 because all visited cells share those of the range.
    seen.push_back(CellKey(0, 0, row, column));
  });
  std::sort(seen.begin(), seen.end());
  // If A1 is listed twice and B1 once, the range A1:B1 collects 3 keys, of which 2 are distinct,
  // matching its 2 cells.
  const int64_t covered = std::unique(seen.begin(), seen.end()) - seen.begin();
  return covered == CellsOf(range);
}

bool VariableTable::SetAllBounds(double x, bool isUpper) {
  for (const auto& record : records_) {
    (isUpper ? record->upper : record->lower) = x;
    // Written as a negation so that a NaN bound fails too. The walk stops at the first failure,
    // with the new bound already stored in that record and those before it.
    if (!(record->lower <= record->upper)) return false;
  }
  return true;
}

int32_t VariableTable::SetDerivativeScope(bool variables, bool uncertainVariables, bool uncertainFunctions) {
  // From here on Append renumbers after each new variable.
  scopeSet_ = true;
  scope_[0] = variables;
  scope_[1] = uncertainVariables;
  scope_[2] = uncertainFunctions;
  Renumber();
  return derivativeLength_;
}

// Gives one run of slots to variables, then uncertain variables, then uncertain functions; an
// entry out of scope gets slot 0. With 3 variables, 2 uncertain variables out of scope and 1
// function in scope, the slots are 1 to 3, 0, 0 and 4, and the length is 4.
void VariableTable::Renumber() {
  int32_t n = 0;
  const auto number = [&n](int32_t& mark, int32_t& slot) { slot = mark == kMarkDerivativeSlot ? ++n : 0; };
  for (const auto& record : records_) {
    record->derivativeMark = scope_[0] ? kMarkDerivativeSlot : 0;
    number(record->derivativeMark, record->derivativeSlot);
  }
  for (const auto& entry : uncertainty_->variableEntries) {
    // Out of scope, an entry with a finite value gets mark 0, while one whose value is infinite or
    // NaN gets a mark of its own.
    entry->derivativeMark = scope_[1] ? kMarkDerivativeSlot : std::isfinite(entry->value) ? 0 : kMarkUncertainOutside;
    number(entry->derivativeMark, entry->derivativeSlot);
  }
  for (const auto& entry : uncertainty_->functionEntries) {
    entry->derivativeMark = scope_[2] ? kMarkDerivativeSlot : std::isfinite(entry->value) ? 0 : kMarkUncertainFunctionOutside;
    number(entry->derivativeMark, entry->derivativeSlot);
  }
  derivativeLength_ = n;
}

int32_t VariableTable::GetUncertainVariableCount() const { return uncertainty_->variableCount; }
int32_t VariableTable::GetUncertainFunctionCount() const { return uncertainty_->functionCount; }
double** VariableTable::GetSampleArrays() const { return uncertainty_->SampleArrays(); }
double* VariableTable::GetSampleArray(int32_t i) const { return uncertainty_->GetSampleArray(i); }
double* VariableTable::GetTrialBuffer(int32_t i) const { return uncertainty_->GetTrialBuffer(i); }

void VariableTable::SetValues(const std::vector<double>& x) {
  // Values go by record order, generated variables included. If x is shorter, the remaining
  // records keep their values. Equal lower and upper make the interval a point.
  for (size_t i = 0; i < records_.size() && i < x.size(); ++i) records_[i]->currentLower = records_[i]->currentUpper = x[i];
}

void VariableTable::SetIntervals(const std::vector<double>& lower, const std::vector<double>& upper) {
  // Stops at the shortest of the three lists. The order of each pair is not checked, so the caller
  // must pass lower <= upper.
  for (size_t i = 0; i < records_.size() && i < lower.size() && i < upper.size(); ++i) {
    records_[i]->currentLower = lower[i];
    records_[i]->currentUpper = upper[i];
  }
}

}  // namespace interp
