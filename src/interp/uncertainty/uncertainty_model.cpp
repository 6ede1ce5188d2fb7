// Bookkeeping of the uncertainty model: entries, their indexes, correlation records and cell
// bindings.
#include "interp/uncertainty/uncertainty_model.h"

#include <limits>

namespace interp {

namespace {

// Both ends of the row and column spans are inclusive, and book and sheet must match exactly.
bool Contains(const CellRange& r, int32_t book, int32_t sheet, int32_t row, int32_t column) {
  return book == r.book && sheet == r.sheet && row >= r.firstRow && row <= r.lastRow && column >= r.firstColumn &&
         column <= r.lastColumn;
}

}  // namespace

// An entry starts without a number and unbounded on both sides until SetEntry or SetBounds narrows
// it.
UncertainEntry::UncertainEntry()
    : value(std::numeric_limits<double>::quiet_NaN()),
      bounds{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()} {}

// Failure does not throw: the record is left with size 0, which a caller has to check. size is set
// last, so a nonzero size means that the matrix and both lists exist.
CorrelationMatrix::CorrelationMatrix(int32_t n) {
  if (n <= 1 || !AllocMatrix(n, n, &matrix)) return;
  try {
    entryNumbers.assign(static_cast<size_t>(n) + 1, 0);
    names.resize(static_cast<size_t>(n) + 1);
  } catch (...) {
    // Freed here with n, because size is still 0 and the destructor would pass the wrong
    // dimensions.
    FreeMatrix(n, n, &matrix);
    entryNumbers.clear();
    names.clear();
    return;
  }
  size = n;
}

CorrelationMatrix::~CorrelationMatrix() { FreeMatrix(size, size, &matrix); }

UncertaintyModel::~UncertaintyModel() {
  // Clear leaves the trial tables alone, so they are released separately.
  Clear();
  FreeTrialTables();
}

// trialCount must still be the column count used at allocation when this runs, whereas the row
// counts come from the private copies.
void UncertaintyModel::FreeTrialTables() {
  FreeMatrix(sampleRows_, trialCount, &sampleArrays_);
  FreeMatrix(bufferRows_, trialCount, &trialBuffers_);
  sampleRows_ = bufferRows_ = 0;
}

bool UncertaintyModel::AllocateTrialTables(int32_t trials) {
  // The old tables go first, while trialCount still describes them; setting it to 0 earlier would
  // free them with the wrong width.
  FreeTrialTables();
  trialCount = 0;
  if (trials < 1) return false;
  // If the second allocation fails, the first is given back, so the model holds both tables or
  // neither. The row counts are recorded after both succeed.
  if (!AllocMatrix(variableCount, trials, &sampleArrays_) || !AllocMatrix(functionCount, trials, &trialBuffers_)) {
    FreeMatrix(variableCount, trials, &sampleArrays_);
    return false;
  }
  sampleRows_ = variableCount;
  bufferRows_ = functionCount;
  trialCount = trials;
  return true;
}

// The returned pointer survives later additions, since the list holds owning pointers and growth
// does not move the entries; Clear ends its life. GetEntry does not find the new entry until
// BuildIndex runs.
UncertainEntry* UncertaintyModel::AddEntry(int32_t number, const CellRef* cell) {
  auto entry = std::make_unique<UncertainEntry>();
  entry->number = number;
  if (cell) entry->cell = *cell;
  functionEntries.push_back(std::move(entry));
  return functionEntries.back().get();
}

// variableCount is set by the writers and checked here, while functionCount is derived from the
// list. The null in slot 0 makes positions start at 1. Run it again after either list changes, as
// the indexes hold plain pointers.
bool UncertaintyModel::BuildIndex() {
  if (static_cast<int64_t>(variableEntries.size()) != variableCount) return false;
  variableIndex_.assign(1, nullptr);
  for (auto& record : variableEntries) variableIndex_.push_back(record.get());
  functionIndex_.assign(1, nullptr);
  for (auto& entry : functionEntries) functionIndex_.push_back(entry.get());
  functionCount = static_cast<int32_t>(functionEntries.size());
  return true;
}

UncertainEntry* UncertaintyModel::GetEntry(int32_t i) const {
  // functionCount is open to writers and survives Clear, so the size of the index is checked as
  // well.
  if (i < 1 || i > functionCount || static_cast<size_t>(i) >= functionIndex_.size()) return nullptr;
  return functionIndex_[static_cast<size_t>(i)];
}

// An index without an entry is ignored, and a null cell keeps the cell already stored.
void UncertaintyModel::SetEntry(int32_t i, int32_t code, int32_t entryClass, bool dependencyArgs, const CellRef* cell,
                                double lo, double hi) {
  UncertainEntry* e = GetEntry(i);
  if (!e) return;
  e->code = code;
  e->entryClass = entryClass;
  e->hasDependencyArgs = dependencyArgs;
  if (cell) e->cell = *cell;
  e->bounds = {lo, hi};
}

void UncertaintyModel::MarkDistribution(int32_t i, bool value) {
  if (UncertainEntry* e = GetEntry(i)) e->isDistribution = value;
}

void UncertaintyModel::SetBounds(int32_t i, double lo, double hi) {
  if (UncertainEntry* e = GetEntry(i)) e->bounds = {lo, hi};
}

// Answers the stored number of the first entry with this name, not its list position; 0 means no
// name was given or none matched.
int32_t UncertaintyModel::FindEntryByName(const std::wstring* name) const {
  if (!name) return 0;
  for (const auto& e : functionEntries)
    if (e->name && *e->name == *name) return e->number;
  return 0;
}

// The record must not be null. Numbers start at 1 and are independent of the position in the list.
CorrelationMatrix* UncertaintyModel::AddNamedEntry(std::unique_ptr<CorrelationMatrix> record) {
  record->number = ++namedCount;
  namedEntries.push_back(std::move(record));
  return namedEntries.back().get();
}

CorrelationMatrix* UncertaintyModel::GetCorrelationMatrix(int32_t number) const {
  for (const auto& r : namedEntries)
    if (r->number == number) return r.get();
  return nullptr;
}

// The order of a and b does not matter. Records of exactly two positions count; a larger matrix
// that contains both entries does not.
bool UncertaintyModel::HasCorrelationPair(int32_t a, int32_t b) const {
  for (const auto& r : namedEntries) {
    if (r->size != 2) continue;
    const int32_t x = r->entryNumbers[1], y = r->entryNumbers[2];
    if ((x == a && y == b) || (x == b && y == a)) return true;
  }
  return false;
}

// Range, size, instance and name must all agree. A null name is no wildcard: it matches unnamed
// records.
CorrelationMatrix* UncertaintyModel::FindCorrelationMatrix(const CellRange& range, int32_t size, int32_t instance,
                                                           const std::wstring* name) const {
  for (const auto& r : namedEntries) {
    if (!(r->range == range) || r->size != size || r->instance != instance) continue;
    const bool sameName = name ? (r->name && *r->name == *name) : !r->name;
    if (sameName) return r.get();
  }
  return nullptr;
}

NameTableEntry* UncertaintyModel::FindNameTableEntry(const std::wstring& name) const {
  for (const auto& e : nameTable)
    if (e->name == name) return e.get();
  return nullptr;
}

bool UncertaintyModel::BindCell(CellValueBinding& value) const {
  CellRange reference;
  // A value that is already bound answers true and one without a reference answers false, both
  // without a search.
  if (!value.Reference(&reference) || value.HasUncertainBinding()) return value.HasUncertainBinding();
  const bool single = reference.firstRow == reference.lastRow && reference.firstColumn == reference.lastColumn;
  size_t i = 0;
  for (const CellRange& range : variableRanges) {
    for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
      for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
        // i numbers the cells of all ranges row by row and must advance for skipped cells too,
        // because it is the position in variableIndex_. After a first range of 2 rows by 3
        // columns, the next range starts at 7. The variable records must therefore be listed in
        // this same order.
        ++i;
        if (!Contains(reference, range.book, range.sheet, row, column)) continue;
        const UncertainVariableRecord* record = i < variableIndex_.size() ? variableIndex_[i] : nullptr;
        if (!record) continue;
        if (single) {
          // A second match means that two ranges cover the cell; the first binding stays and the
          // error is recorded.
          if (value.Binding()) value.RecordError(kErrorVariableDefinedTwice);
          else value.SetBinding(record);
          continue;
        }
        if (value.ElementBinding(row, column)) {
          value.RecordError(kErrorVariableDefinedTwice);
        } else {
          value.SetElementBinding(row, column, record);
          // The value as a whole takes the first record found, which makes the result true when at
          // least one of its cells is uncertain.
          if (!value.Binding()) value.SetBinding(record);
        }
      }
    }
  }
  return value.Binding() != nullptr;
}

double* UncertaintyModel::GetTrialBuffer(int32_t index) const {
  // functionCount may have grown since the allocation, so the allocated row count limits the index
  // too.
  if (!trialBuffers_ || index < 1 || index > functionCount || index > bufferRows_) return nullptr;
  return trialBuffers_[index];
}

double* UncertaintyModel::GetSampleArray(int32_t index) const {
  if (!sampleArrays_ || index < 1 || index > variableCount || index > sampleRows_) return nullptr;
  return sampleArrays_[index];
}

// The trial tables, trialCount, variableCount and functionCount stay as they are; lookups by index
// give null until BuildIndex runs again.
void UncertaintyModel::Clear() {
  variableRanges.clear();
  variableEntries.clear();
  functionEntries.clear();
  namedEntries.clear();
  scanItems.clear();
  nameTable.clear();
  // The indexes pointed into the lists just emptied.
  variableIndex_.clear();
  functionIndex_.clear();
}

}  // namespace interp
