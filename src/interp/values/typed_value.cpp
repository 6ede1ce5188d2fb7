#include "interp/values/typed_value.h"

#include <algorithm>
#include <new>
#include <utility>

#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/trial_vector.h"

namespace interp {

TypedValue::TypedValue(TypedValue&& other) noexcept
    : kind_(other.kind_),
      real_(other.real_),
      text_(std::move(other.text_)),
      payload_(std::move(other.payload_)),
      grid_(std::move(other.grid_)),
      cellReference_(std::move(other.cellReference_)),
      binding_(other.binding_),
      context_(other.context_) {
  other.kind_ = kKindEmpty;
  other.real_ = 0.0;
  other.binding_ = nullptr;
}

TypedValue& TypedValue::operator=(TypedValue&& other) noexcept {
  if (this == &other) return *this;
  Destroy();
  kind_ = other.kind_;
  real_ = other.real_;
  text_ = std::move(other.text_);
  payload_ = std::move(other.payload_);
  grid_ = std::move(other.grid_);
  cellReference_ = std::move(other.cellReference_);
  binding_ = other.binding_;
  context_ = other.context_;
  other.kind_ = kKindEmpty;
  other.real_ = 0.0;
  other.binding_ = nullptr;
  return *this;
}

void TypedValue::Reset() {
  Destroy();
  context_ = nullptr;
}

// Releases the payload; a kind-16 payload leaving while dependency values are counted uncounts.
void TypedValue::ReleasePayload() {
  if (!payload_) return;
  if (kind_ == kKindDependency && context_ && context_->dependencyCounting) context_->liveDependencyValues -= 1.0;
  payload_.reset();
}

// Frees the text (a short one lives inside the value and only needs emptying).
void TypedValue::ReleaseText() {
  if (text_.capacity() > std::wstring().capacity()) std::wstring().swap(text_);
  else text_.clear();
}

// Leaves the current kind for one that owns no payload.
void TypedValue::LeaveKindFor(int32_t kind) {
  ReleasePayload();
  ReleaseText();
  kind_ = kind;
}

bool TypedValue::ChangeKind(int32_t kind) {
  if (!IsValidKind(kind)) {
    RecordError(context_, kInterpInvalidOperation, {}, context_ ? context_->currentCell : nullptr);
    return false;
  }
  if (kind == kind_) {
    if (kind == kKindDependency && context_ && context_->dependencyCounting && payload_)
      FamilyFor(kind)->Resize(*payload_, 0, context_);
    return true;
  }
  if (!IsPayloadKind(kind)) {
    LeaveKindFor(kind);
    return true;
  }
  const KindFamily* family = FamilyFor(kind);
  if (!family) {
    ReportFamilyUnavailable(context_, kind);
    return false;
  }
  std::unique_ptr<ValuePayload> made = family->Make(context_);
  if (!made) {
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return false;
  }
  LeaveKindFor(kind);
  payload_ = std::move(made);
  if (kind == kKindDependency && context_ && context_->dependencyCounting) {
    context_->liveDependencyValues += 1.0;
    if (context_->liveDependencyValues > context_->peakDependencyValues)
      context_->peakDependencyValues = context_->liveDependencyValues;
  }
  return true;
}

bool TypedValue::ResetToKind(int32_t kind, int32_t n) {
  if (!ChangeKind(kind)) return false;
  if (kind == kKindString) {
    text_.clear();
    real_ = 0.0;
    if (n >= 0) {
      try {
        text_.reserve(static_cast<size_t>(n) + 1);
      } catch (const std::exception&) {
        RecordError(context_, kInterpNoMemory, {}, nullptr);
        return false;
      }
    }
    return true;
  }
  if (IsPayloadKind(kind) && payload_) return FamilyFor(kind)->Resize(*payload_, n, context_);
  return true;
}

void TypedValue::Destroy() {
  if (kind_ != kKindEmpty) LeaveKindFor(kKindEmpty);
  real_ = 0.0;
  ReleaseText();
  grid_.reset();
  cellReference_.reset();
  binding_ = nullptr;
}

TypedValue& TypedValue::SetScalar(int32_t kind, double x) {
  if (kind_ != kind) LeaveKindFor(kind);
  real_ = x;
  return *this;
}

TypedValue& TypedValue::SetBool(uint8_t b) { return SetScalar(kKindBoolean, static_cast<double>(b)); }
TypedValue& TypedValue::SetShortInteger(int16_t i) { return SetScalar(kKindInteger, static_cast<double>(i)); }
TypedValue& TypedValue::SetInteger(int32_t i) { return SetScalar(kKindInteger, static_cast<double>(i)); }
TypedValue& TypedValue::SetReal(double x) { return SetScalar(kKindReal, x); }

TypedValue& TypedValue::SetError(int32_t n) { return SetScalar(kKindError, ErrorValueReal(n)); }

TypedValue& TypedValue::SetString(std::wstring_view text) {
  // The text may be this value's own: copy it before the kind change releases anything.
  std::wstring copy;
  try {
    copy.assign(text);
  } catch (const std::exception&) {
    if (kind_ != kKindString) LeaveKindFor(kKindString);
    text_.clear();
    real_ = 0.0;
    return *this;
  }
  if (kind_ != kKindString) LeaveKindFor(kKindString);
  text_ = std::move(copy);
  real_ = 0.0;
  return *this;
}

TypedValue& TypedValue::SetCount(int64_t n) {
  return n <= INT32_MAX ? SetInteger(static_cast<int32_t>(n)) : SetReal(static_cast<double>(n));
}

bool TypedValue::SetPayload(int32_t kind, const ValuePayload& source) {
  if (!IsPayloadKind(kind)) {
    RecordError(context_, kInterpInvalidOperation, {}, context_ ? context_->currentCell : nullptr);
    return false;
  }
  if (payload_.get() == &source && kind_ == kind) return true;
  if (!ChangeKind(kind)) return false;
  return FamilyFor(kind)->Copy(*payload_, source, context_);
}

bool TypedValue::SetTrialVector(const TrialVector& source) { return SetPayload(kKindTrialVector, source); }
bool TypedValue::SetLinearityEntry(const LinearityEntry& source) { return SetPayload(kKindLinearity, source); }
bool TypedValue::SetDependencyClasses(const DependencyClasses& source) { return SetPayload(kKindDependency, source); }

ValueGrid::~ValueGrid() {
  const int32_t count = PageCount();
  for (int32_t p = 0; p < count; ++p) {
    TypedValue** page = pages[p];
    if (!page || page == sharedPage.get()) continue;  // a page not made: a grid made in part
    const int32_t n = PageRows(p);
    for (int32_t r = 0; r < n; ++r)
      if (page[r] != blankRow.get()) delete[] page[r];
    delete[] page;
  }
}

TypedValue** ValueGrid::OwnPage(int32_t p) {
  if (pages[p] != sharedPage.get()) return pages[p];
  const int32_t n = PageRows(p);
  TypedValue** page = new (std::nothrow) TypedValue*[static_cast<size_t>(n)];
  if (!page) return nullptr;
  std::fill_n(page, n, blankRow.get());
  SetPage(p, page);
  return page;
}

namespace {

// A row of n elements of the given context; null when memory runs out.
TypedValue* NewRow(int32_t n, InterpreterContext* context) {
  TypedValue* row = new (std::nothrow) TypedValue[static_cast<size_t>(n)];
  if (row)
    for (int32_t j = 0; j < n; ++j) row[j].SetContext(context);
  return row;
}

// A grid of rows x columns, every row its own (blank is null) or, with blank given, that shared
// row in pages that are all the shared page; null when memory runs out. A grid made in part is
// released whole (pages and rows not made are null).
std::unique_ptr<ValueGrid> NewGrid(int32_t rows, int32_t columns, InterpreterContext* context,
                                   std::unique_ptr<TypedValue[]> blank) {
  auto grid = std::unique_ptr<ValueGrid>(new (std::nothrow) ValueGrid());
  if (!grid) return nullptr;
  const int32_t pageCount = (rows + ValueGrid::kPageRows - 1) >> ValueGrid::kPageShift;
  if (pageCount > 1) {
    grid->pageTable.reset(new (std::nothrow) TypedValue**[static_cast<size_t>(pageCount)]());
    if (!grid->pageTable) return nullptr;
    grid->pages = grid->pageTable.get();
  }
  grid->columnCapacity = columns;
  if (blank) {
    const int32_t n = std::min(rows, ValueGrid::kPageRows);
    grid->sharedPage.reset(new (std::nothrow) TypedValue*[static_cast<size_t>(n)]);
    if (!grid->sharedPage) return nullptr;
    grid->blankRow = std::move(blank);
    std::fill_n(grid->sharedPage.get(), n, grid->blankRow.get());
    for (int32_t p = 0; p < pageCount; ++p) grid->SetPage(p, grid->sharedPage.get());
    grid->rowCapacity = rows;
    return grid;
  }
  grid->rowCapacity = rows;
  for (int32_t p = 0; p < pageCount; ++p) {
    const int32_t n = grid->PageRows(p);
    TypedValue** page = new (std::nothrow) TypedValue*[static_cast<size_t>(n)]();
    if (!page) return nullptr;
    grid->SetPage(p, page);
    for (int32_t r = 0; r < n; ++r)
      if (!(page[r] = NewRow(columns, context))) return nullptr;
  }
  return grid;
}

}  // namespace

bool TypedValue::ResizeRange(int32_t rows, int32_t columns) {
  if (rows < 0 || columns < 0) {
    RecordError(context_, kInterpInvalidOperation, {}, context_ ? context_->currentCell : nullptr);
    return false;
  }
  if (grid_ && (grid_->rowCapacity < rows || grid_->columnCapacity < columns)) Destroy();
  if (!grid_) {
    grid_ = NewGrid(rows, columns, context_, nullptr);
    if (!grid_) {
      RecordError(context_, kInterpNoMemory, {}, nullptr);
      return false;
    }
  }
  grid_->rows = rows;
  grid_->columns = columns;
  grid_->tailRows = grid_->tailColumns = 0;
  if (kind_ != kKindRange) LeaveKindFor(kKindRange);
  return true;
}

bool TypedValue::ResizeBlankRange(int32_t rows, int32_t columns, InterpreterContext* elementContext) {
  if (rows < 0 || columns < 0) {
    RecordError(context_, kInterpInvalidOperation, {}, context_ ? context_->currentCell : nullptr);
    return false;
  }
  grid_.reset();
  std::unique_ptr<TypedValue[]> blank(NewRow(std::max(columns, 1), elementContext));
  std::unique_ptr<TypedValue[]> spare(blank ? NewRow(std::max(columns, 1), elementContext) : nullptr);
  if (spare) grid_ = NewGrid(rows, columns, elementContext, std::move(blank));
  if (!grid_) {
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return false;
  }
  grid_->spareRow = std::move(spare);
  grid_->rows = rows;
  grid_->columns = columns;
  if (kind_ != kKindRange) LeaveKindFor(kKindRange);
  return true;
}

TypedValue* TypedValue::CopySharedRow(int32_t i) {
  const int32_t n = grid_->columnCapacity;
  TypedValue** page = grid_->OwnPage(i >> ValueGrid::kPageShift);
  TypedValue* row = page ? NewRow(n, nullptr) : nullptr;
  if (!row) {
    // The write goes to the spare row, which no read sees; the solve stops on the error.
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return grid_->spareRow.get();
  }
  for (int32_t j = 0; j < n; ++j) row[j].SetContext(grid_->blankRow[j].context());
  page[i & ValueGrid::kPageMask] = row;
  return row;
}

void TypedValue::SetTail(int32_t tailRows, int32_t tailColumns) {
  if (!grid_) return;
  grid_->tailRows = grid_->rows > 0 ? std::max(tailRows, 0) : 0;
  grid_->tailColumns = grid_->columns > 0 ? std::max(tailColumns, 0) : 0;
}

bool TypedValue::ResizeAsHeld(const TypedValue& source) {
  if (!ResizeRange(source.HeldRows(), source.HeldColumns())) return false;
  SetTail(source.TailRows(), source.TailColumns());
  return true;
}

// Whether value is this value or lies inside its grid.
bool TypedValue::Contains(const TypedValue* value) const {
  if (value == this) return true;
  if (!grid_) return false;
  const ValueGrid& grid = *grid_;
  if (grid.blankRow) {
    for (int32_t j = 0; j < grid.columnCapacity; ++j)
      if (grid.blankRow[j].Contains(value) || grid.spareRow[j].Contains(value)) return true;
  }
  const int32_t rows = grid.rowCapacity;
  for (int32_t i = grid.UnsharedRowFrom(0, rows); i < rows; i = grid.UnsharedRowFrom(i + 1, rows)) {
    const TypedValue* row = grid.Row(i);
    for (int32_t j = 0; j < grid.columnCapacity; ++j)
      if (row[j].Contains(value)) return true;
  }
  return false;
}

TypedValue& TypedValue::Assign(const TypedValue& source) {
  if (&source == this) return *this;
  // The common case, a plain scalar or error of no model cell: the rules below come to the same
  // SetScalar (which leaves a grid this value may keep as it is).
  const int32_t sourceKind = source.kind_;
  if (!source.binding_ && (IsScalarKind(sourceKind) || sourceKind == kKindError))
    return SetScalar(sourceKind, source.real_);
  // Only a range source reshapes this value's grid (and may free it); other sources leave grids
  // alone, so a source that lives in one cannot be lost under the copy.
  if (sourceKind == kKindRange && (Contains(&source) || source.Contains(this))) {
    // One lives in the other's grid: copy through a value of our own first.
    TypedValue copy(context_);
    copy.Assign(source);
    const ValueBinding* binding = binding_;
    std::unique_ptr<CellRange> cell = std::move(cellReference_);
    *this = std::move(copy);
    binding_ = binding;
    cellReference_ = std::move(cell);
    return *this;
  }
  InterpreterContext* ctx = context_;
  if (source.HasDerivativeMark(kMarkUncertainOutside) && ctx) {
    const ValueBinding& b = *source.binding();
    const double* samples = ctx->samples ? ctx->samples->SampleArray(b.uncertainNumber) : nullptr;
    if (ctx->mode == 5) {
      if (ctx->trialCount == 0) return *this;
      if (!samples) {
        RecordError(ctx, kInterpInvalidOperation, {}, ctx->currentCell);
        return *this;
      }
      if (!ChangeKind(kKindTrialVector)) return *this;
      auto& v = PayloadAs<TrialVector>();
      if (v.Resize(ctx->trialCount, ctx)) v.CopyValues(ctx->trialCount, samples);
      return *this;
    }
    if (ctx->mode == 16 && ctx->trialCount > 0 && ctx->dependencyCounting) {
      ChangeKind(kKindDependency);
      return *this;
    }
    if (ctx->currentTrial > 0 && ctx->currentTrial <= ctx->trialCount && samples)
      return SetReal(samples[ctx->currentTrial]);
    if (IsScalarKind(source.kind()) || source.kind() == kKindError) return SetScalar(source.kind(), source.real());
    return SetReal(source.real());
  }
  if (source.HasDerivativeMark(kMarkDerivativeSlot)) {
    const ValueBinding& b = *source.binding();
    SetVariable(b.derivativeSlot, b.currentLower, b.currentLower, b.currentUpper);
    return *this;
  }
  if (source.HasDerivativeMark(kMarkParameter)) return SetReal(source.binding()->currentLower);

  const int32_t k = source.kind();
  if (IsScalarKind(k) || k == kKindError) return SetScalar(k, source.real());
  if (IsPayloadKind(k)) {
    if (source.payload()) SetPayload(k, *source.payload());
    return *this;
  }
  if (k == kKindString) return SetString(source.text());
  if (k == kKindRange) {
    const int32_t rows = source.HeldRows(), columns = source.HeldColumns();
    // A grid whose blank rows share one row is copied so: a blank element copies as a blank. Any
    // other grid is copied into this value's grid, reused where it is large enough.
    const ValueGrid* from = source.grid();
    bool shared = false;
    for (int32_t i = 0; from && from->blankRow && i < rows && !shared; ++i) shared = from->SharesRow(i);
    if (shared ? !ResizeBlankRange(rows, columns, context_) : !ResizeRange(rows, columns)) return *this;
    SetTail(source.TailRows(), source.TailColumns());
    for (int32_t i = source.UnsharedRowFrom(0); i < rows; i = source.UnsharedRowFrom(i + 1))
      for (int32_t j = 0; j < columns; ++j) HeldElement(i, j).Assign(source.HeldElement(i, j));
    return *this;
  }
  RecordError(ctx, kInterpInvalidOperation, {}, ctx ? ctx->currentCell : nullptr);
  return *this;
}

bool TypedValue::SetVariable(int32_t j, double value, double lower, double upper) {
  InterpreterContext* ctx = context_;
  if (!ctx) return false;
  const int32_t mode = ctx->mode;
  if (mode < 4 || mode > 16) {
    RecordError(ctx, kInterpInvalidOperation, {}, ctx->currentCell);
    return false;
  }
  if (mode == 4 || mode == 5 || (mode == 16 && ctx->trialCount > 0)) {
    SetReal(value);
    return true;
  }
  if (mode == 16 && ctx->dependencyCounting) {
    // The counting pass: a payload without classes, and one more reference to variable j.
    if (!ChangeKind(kKindDependency)) return false;
    CountDependencyReference(ctx, j);
    return true;
  }
  int32_t n = ctx->derivativeLength, p = j;
  if (ctx->sparseDerivatives) {
    n = static_cast<int32_t>(ctx->sparseIndexList.size());
    p = 0;
    for (int32_t i = 0; i < n; ++i)
      if (ctx->sparseIndexList[static_cast<size_t>(i)] == j) p = i + 1;
  }
  // A variable outside the derivative scope is a constant of the mode.
  if (p == 0 && (mode == 6 || mode == 7 || mode == 8 || mode == 15)) {
    SetReal(value);
    return true;
  }
  if (p == 0 && mode == 14) {
    SetReal(0.0);
    return true;
  }
  const int32_t kind = (p == 0 && mode != 16) ? kKindInterval : mode;
  const KindFamily* family = FamilyFor(kind);
  if (!family) {
    ReportFamilyUnavailable(ctx, kind);
    return false;
  }
  return family->SetVariable(*this, p, n, value, IntervalBounds{lower, upper});
}

void TypedValue::ResetCellReference() {
  // No reference at all, not an empty one: functions read a present reference as "this value
  // came from cells" (SUM passes over a Boolean of a cell but counts a Boolean argument).
  cellReference_.reset();
}

void TypedValue::SetCellReference(const CellRange& range) {
  const CellRange copy = range;
  if (!cellReference_) cellReference_.reset(new (std::nothrow) CellRange());
  if (!cellReference_) {
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return;
  }
  *cellReference_ = copy;
}

bool TypedValue::IsVariableReference() const {
  return binding_ && binding_->bindingKind == kBindingVariable && kind_ != kKindRange;
}

bool TypedValue::HasDerivativeMark(int32_t mark) const {
  return binding_ && binding_->derivativeMark == mark && kind_ != kKindRange;
}

bool TypedValue::HasBinding(int32_t bindingKind) const {
  if (binding_ && binding_->bindingKind == bindingKind) return true;
  if (kind_ != kKindRange || !grid_) return false;
  // A blank row shared by blank cells binds nothing.
  for (int32_t i = UnsharedRowFrom(0); i < grid_->rows; i = UnsharedRowFrom(i + 1))
    for (int32_t j = 0; j < grid_->columns; ++j)
      if (Element(i, j).HasBinding(bindingKind)) return true;
  return false;
}

const TypedValue& TypedValue::Negate() const {
  InterpreterContext* ctx = OperandContext(*this);
  TypedValue& slot = ctx->Result();
  const int32_t k = kind_;
  if (IsScalarKind(k)) {
    // An omitted argument reads as empty.
    slot.SetScalar(NumberKindOf(k), -real_);
  } else if (IsFamilyKind(k)) {
    FamilyFor(k)->Negate(*this, slot);
  } else if (k == kKindDependency) {
    slot.Assign(*this);
    ++ctx->tapeLength;
  } else if (k == kKindError) {
    slot.Assign(*this);
  } else if (k == kKindString) {
    TypedValue converted(ctx);
    if (ConvertText(*this, converted)) return converted.Negate();
    slot.SetError(kSheetErrorValue);
  } else {
    slot.SetError(kSheetErrorValue);
  }
  return slot;
}

bool ValueHasKind(const TypedValue& value, int32_t kind) {
  if (value.kind() != kKindRange) return value.kind() == kind;
  return !ForEachHeld(value, [&](const TypedValue& e, int32_t, int32_t, int64_t) { return e.kind() != kind; });
}

bool AnyArgumentHasKind(int16_t count, const TypedValue* const* arguments, int32_t kind) {
  for (int16_t a = 0; a < count; ++a)
    if (arguments[a] && ValueHasKind(*arguments[a], kind)) return true;
  return false;
}

// The values held (a tail's element is one value however many cells it stands for).
int32_t CountKind(const TypedValue& value, int32_t kind) {
  if (value.kind() != kKindRange) return value.kind() == kind ? 1 : 0;
  int32_t n = 0;
  ForEachHeld(value, [&](const TypedValue& e, int32_t, int32_t, int64_t) {
    n += e.kind() == kind ? 1 : 0;
    return true;
  });
  return n;
}

}  // namespace interp
