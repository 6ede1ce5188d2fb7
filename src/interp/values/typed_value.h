// The interpreter's value: one record whose kind says what it carries (a scalar, a text, an error,
// a grid of values, or the payload of a derivative, interval, structure or per-trial kind). Every
// operator and worksheet function of the interpreter computes on these.
//
// Ownership: a value owns its payload, text, grid (with every element) and cell reference; it does
// not own its binding or its context. Operators build their result in the context's result slot
// and hand it back by reference: the result stays valid until the next operation on the same
// context, and a holder that keeps it copies it with Assign.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interp/values/cell_ref.h"
#include "interp/values/value_kind.h"

namespace interp {

struct InterpreterContext;
class TrialVector;
class TypedValue;
struct LinearityEntry;
class DependencyClasses;

// Base of the payload records of kinds 5 to 17; each family defines its own.
struct ValuePayload {
  virtual ~ValuePayload() = default;
};

// The leading fields shared by the variable table's records and the uncertainty model's entries
// that a value bound to a model cell reads.
struct ValueBinding {
  int32_t bindingKind = 0;     // 1 a decision-variable record, 4 a parameter record
  int32_t derivativeMark = 0;  // 1 has a derivative slot, 2 uncertain variable outside the scope, 4 parameter cell
  int32_t derivativeSlot = 0;  // from 1
  double currentLower = 0;     // the cell's current value, and with the upper bound its current range
  double currentUpper = 0;
  int32_t uncertainNumber = 0;  // from 1, for an uncertain-variable entry
};

constexpr int32_t kBindingVariable = 1;
constexpr int32_t kBindingParameter = 4;
constexpr int32_t kMarkDerivativeSlot = 1;
constexpr int32_t kMarkUncertainOutside = 2;
constexpr int32_t kMarkParameter = 4;

// Rows x columns element values of a kind-20 value, with room for rowCapacity x columnCapacity.
//
// A range may stand for more cells than it holds: a whole column is read to the cells in use and
// one blank row below them, which stands for every row from there to the sheet's end (tailRows
// more). Its last held row then stands for itself and tailRows more rows, its last held column
// for itself and tailColumns more; the shape (ROWS, INDEX, COUNTBLANK) is the whole one, while
// the work follows the cells held. Element-wise results keep the tail: one computed row stands
// for as many rows.
//
// An area read from a sheet may hold a few cells in use among a million blank rows (a whole column
// with a value near its end): every blank row then shares the grid's one blank row, so that its
// memory follows the cells in use, not the rows. A shared row is copied into a row of its own at
// the first access that may write it (TypedValue's non-const element accessors).
//
// The row pointers are held in pages of kPageRows. A page whose rows all share the blank row is the
// grid's one shared page until a row of it is written, so that a million blank rows cost a table
// of a thousand page pointers, not a million row pointers.
struct ValueGrid {
  static constexpr int32_t kPageShift = 10;
  static constexpr int32_t kPageRows = int32_t{1} << kPageShift;
  static constexpr int32_t kPageMask = kPageRows - 1;

  ValueGrid() = default;
  ValueGrid(const ValueGrid&) = delete;
  ValueGrid& operator=(const ValueGrid&) = delete;
  ~ValueGrid();
  // Row i: the first page's rows, those of most grids, are read without the page table.
  TypedValue* Row(int32_t i) const { return i < kPageRows ? firstPage[i] : pages[i >> kPageShift][i & kPageMask]; }
  bool SharesRow(int32_t i) const { return Row(i) == blankRow.get(); }
  // The first row from i on, below end, that does not share the blank row (end if none); a shared
  // page is passed at once. For loops over the rows that hold anything but blanks.
  int32_t UnsharedRowFrom(int32_t i, int32_t end) const {
    for (; i < end; ++i) {
      const int32_t p = i >> kPageShift;
      if (pages[p] == sharedPage.get()) i = ((p + 1) << kPageShift) - 1;
      else if (pages[p][i & kPageMask] != blankRow.get()) return i;
    }
    return end;
  }
  // Page p for writing: the shared page is first copied into a page of its own; null when memory
  // runs out.
  TypedValue** OwnPage(int32_t p);
  void SetPage(int32_t p, TypedValue** page) {
    pages[p] = page;
    if (p == 0) firstPage = page;
  }
  int32_t PageCount() const { return (rowCapacity + kPageRows - 1) >> kPageShift; }
  // The rows of page p (the last page may be short).
  int32_t PageRows(int32_t p) const {
    const int32_t rest = rowCapacity - (p << kPageShift);
    return rest < kPageRows ? rest : kPageRows;
  }

  int32_t rows = 0;
  int32_t rowCapacity = 0;
  int32_t columns = 0;
  int32_t columnCapacity = 0;
  int32_t tailRows = 0;
  int32_t tailColumns = 0;
  // PageCount() pages of row pointers, page p for rows from p * kPageRows: firstPage alone for a
  // grid of one page, pageTable otherwise, whose first page firstPage is too (SetPage keeps them
  // one). Each page is the grid's own unless it is sharedPage, and each row the grid's own unless
  // it is blankRow.
  TypedValue*** pages = &firstPage;
  TypedValue** firstPage = nullptr;
  std::unique_ptr<TypedValue**[]> pageTable;
  // With shared rows: the page of rows that all share the blank row, the blank row (columnCapacity
  // empty elements) and a spare row that takes the writes of an access whose copy of a shared row
  // could not be made (the error is recorded).
  std::unique_ptr<TypedValue*[]> sharedPage;
  std::unique_ptr<TypedValue[]> blankRow;
  std::unique_ptr<TypedValue[]> spareRow;
};

// The most cells an array that a formula computes may have (four whole columns), as the spreadsheet
// holds them: an array result past it is #NUM!, answered before anything is built.
constexpr int64_t kMaxArrayCells = int64_t{4} * 1024 * 1024;
constexpr bool PastArrayLimit(int64_t rows, int64_t columns) { return rows * columns > kMaxArrayCells; }

// Kind 17: a header and a long text, copied field by field.
struct TextBlock : ValuePayload {
  static constexpr size_t kMaxText = 32768;
  uint8_t head = 0;
  int32_t first = 0;
  int32_t second = 0;
  int16_t third = 0;
  int16_t fourth = 0;
  uint8_t flags = 0;
  std::wstring text;  // at most kMaxText characters
  int32_t tail = 0;
};

class TypedValue {
 public:
  TypedValue() = default;
  explicit TypedValue(InterpreterContext* context) : context_(context) {}
  ~TypedValue() { Destroy(); }
  TypedValue(const TypedValue&) = delete;
  TypedValue& operator=(const TypedValue&) = delete;
  TypedValue(TypedValue&& other) noexcept;
  TypedValue& operator=(TypedValue&& other) noexcept;

  int32_t kind() const { return kind_; }
  double real() const { return real_; }
  const std::wstring& text() const { return text_; }
  ValuePayload* payload() const { return payload_.get(); }
  ValueGrid* grid() const { return grid_.get(); }
  const CellRange* cellReference() const { return cellReference_.get(); }
  const ValueBinding* binding() const { return binding_; }
  InterpreterContext* context() const { return context_; }
  void SetContext(InterpreterContext* context) { context_ = context; }
  void SetBinding(const ValueBinding* binding) { binding_ = binding; }

  // Element (i, j) of the range's whole shape, from 0 (a row or column of a tail is the element
  // held for it); the caller keeps inside Rows() x Columns().
  TypedValue& Element(int32_t i, int32_t j) { return OwnRow(HeldRow(i))[HeldColumn(j)]; }
  const TypedValue& Element(int32_t i, int32_t j) const { return grid_->Row(HeldRow(i))[HeldColumn(j)]; }
  // Element (i, j) the grid holds, i < HeldRows() and j < HeldColumns(): for loops over the held
  // grid, which need not read past it.
  TypedValue& HeldElement(int32_t i, int32_t j) { return OwnRow(i)[j]; }
  const TypedValue& HeldElement(int32_t i, int32_t j) const { return grid_->Row(i)[j]; }
  // The whole shape, tails included.
  int32_t Rows() const { return grid_ ? grid_->rows + grid_->tailRows : 0; }
  int32_t Columns() const { return grid_ ? grid_->columns + grid_->tailColumns : 0; }
  // The rows and columns the grid holds (the last ones standing for the tails, if any).
  int32_t HeldRows() const { return grid_ ? grid_->rows : 0; }
  int32_t HeldColumns() const { return grid_ ? grid_->columns : 0; }
  // The first held row from i on that does not share a blank row (HeldRows() if none): loops over
  // the rows that may hold more than blanks go from UnsharedRowFrom(0) by UnsharedRowFrom(i + 1).
  int32_t UnsharedRowFrom(int32_t i) const { return grid_ ? grid_->UnsharedRowFrom(i, grid_->rows) : 0; }
  int32_t TailRows() const { return grid_ ? grid_->tailRows : 0; }
  int32_t TailColumns() const { return grid_ ? grid_->tailColumns : 0; }
  bool HasTail() const { return grid_ && (grid_->tailRows > 0 || grid_->tailColumns > 0); }
  // The cells of the whole shape.
  int64_t Cells() const { return static_cast<int64_t>(Rows()) * Columns(); }
  // How many cells of the whole shape held element (i, j) stands for.
  int64_t CellsOfHeld(int32_t i, int32_t j) const {
    return static_cast<int64_t>(i == grid_->rows - 1 ? grid_->tailRows + 1 : 1) *
           (j == grid_->columns - 1 ? grid_->tailColumns + 1 : 1);
  }
  // Whether held element (i, j) stands for its own cell only (not for a tail).
  bool HoldsOneCell(int32_t i, int32_t j) const { return CellsOfHeld(i, j) == 1; }

  // Making and releasing.
  // Every field to zero, the context too; frees what the value owned.
  void Reset();
  // Leaves the current kind for another (the old payload and text released, the new kind's
  // payload made). False, with error 33 or 2 recorded and the value unchanged, when the new kind
  // is outside the table, its family is not available in this build or memory runs out.
  bool ChangeKind(int32_t kind);
  // ChangeKind, then a payload sized for n variables (n characters of room for a String).
  bool ResetToKind(int32_t kind, int32_t n);
  // Kind 0, real 0; releases payload, text, grid and cell reference; drops the binding.
  void Destroy();

  // Scalars, text, errors.
  TypedValue& SetBool(uint8_t b);
  TypedValue& SetShortInteger(int16_t i);
  TypedValue& SetInteger(int32_t i);
  // A count of cells: an Integer, a Real past the Integer's range (a whole sheet's cells).
  TypedValue& SetCount(int64_t n);
  TypedValue& SetReal(double x);
  TypedValue& SetString(std::wstring_view text);
  // An error value holding error number n (#VALUE! is kSheetErrorValue).
  TypedValue& SetError(int32_t n);
  // A Boolean, Integer or Real holding x, without a check of the kind's range.
  TypedValue& SetScalar(int32_t kind, double x);

  // Payload kinds: a deep copy of a payload of the given kind into this value.
  bool SetPayload(int32_t kind, const ValuePayload& source);
  bool SetTrialVector(const TrialVector& source);
  bool SetLinearityEntry(const LinearityEntry& source);
  bool SetDependencyClasses(const DependencyClasses& source);
  bool SetTextBlock(const TextBlock& source) { return SetPayload(kKindTextBlock, source); }

  // Makes this value a kind-20 value of rows x columns elements, reusing a grid that is large
  // enough (its elements keep their contents); a grid too small is destroyed with the value. The
  // range has no tail.
  bool ResizeRange(int32_t rows, int32_t columns);
  // A kind-20 value of rows x columns blank elements (of the given context) that share one row:
  // the grid of an area read from a sheet, whose cells in use are then written in.
  bool ResizeBlankRange(int32_t rows, int32_t columns, InterpreterContext* elementContext);
  // After ResizeRange: the last row stands for tailRows more rows, the last column for
  // tailColumns more (a range held in part, see ValueGrid).
  void SetTail(int32_t tailRows, int32_t tailColumns);
  // ResizeRange to the grid a source range holds, with its tails: the shape of an element-wise
  // result of the source alone.
  bool ResizeAsHeld(const TypedValue& source);

  // A deep copy of the source, where model cells take their model meaning (variables, parameters,
  // uncertain inputs). The binding, cell reference and context of this value stay.
  TypedValue& Assign(const TypedValue& source);
  // The decision variable of derivative slot j in the kind of the context's evaluation mode.
  bool SetVariable(int32_t j, double value, double lower, double upper);

  void ResetCellReference();
  void SetCellReference(const CellRange& range);

  bool IsVariableReference() const;
  bool HasDerivativeMark(int32_t mark) const;
  bool HasBinding(int32_t bindingKind) const;

  // Minus this value, in the result slot.
  const TypedValue& Negate() const;

  template <class T>
  T& PayloadAs() const {
    return static_cast<T&>(*payload_);
  }

 private:
  int32_t HeldRow(int32_t i) const { return i < grid_->rows ? i : grid_->rows - 1; }
  int32_t HeldColumn(int32_t j) const { return j < grid_->columns ? j : grid_->columns - 1; }
  // Held row i for writing: a shared blank row is first copied into a row of its own.
  TypedValue* OwnRow(int32_t i) {
    TypedValue* row = grid_->Row(i);
    return row != grid_->blankRow.get() ? row : CopySharedRow(i);
  }
  TypedValue* CopySharedRow(int32_t i);
  void ReleasePayload();
  void LeaveKindFor(int32_t kind);
  void ReleaseText();
  bool Contains(const TypedValue* value) const;

  int32_t kind_ = kKindEmpty;
  double real_ = 0.0;
  std::wstring text_;
  std::unique_ptr<ValuePayload> payload_;
  std::unique_ptr<ValueGrid> grid_;
  std::unique_ptr<CellRange> cellReference_;
  const ValueBinding* binding_ = nullptr;
  InterpreterContext* context_ = nullptr;
};

// Visits the elements a range holds, row by row, each with the number of cells of the whole shape
// it stands for: visit(element, i, j, cells) answers false to stop the walk, which then answers
// false. For functions to which a cell's repetition is a count or a weight (COUNT, SUM), or
// nothing at all (a kind looked for, AND): their work follows the cells held, not a whole column.
// A stretch of blank rows that share one row (ValueGrid) is visited once, at its first row.
template <class Visit>
bool ForEachHeld(const TypedValue& range, Visit visit) {
  const ValueGrid* grid = range.grid();
  const int32_t rows = range.HeldRows(), columns = range.HeldColumns();
  for (int32_t i = 0; i < rows; ++i) {
    if (!grid->SharesRow(i)) {
      for (int32_t j = 0; j < columns; ++j)
        if (!visit(range.HeldElement(i, j), i, j, range.CellsOfHeld(i, j))) return false;
      continue;
    }
    const int32_t last = grid->UnsharedRowFrom(i + 1, rows) - 1;
    for (int32_t j = 0; j < columns; ++j) {
      // Rows before the stretch's last stand for one row each; the last may stand for a tail.
      const int64_t cells = static_cast<int64_t>(last - i) * range.CellsOfHeld(i, j) + range.CellsOfHeld(last, j);
      if (!visit(range.HeldElement(i, j), i, j, cells)) return false;
    }
    i = last;
  }
  return true;
}

// Kind tests over values and ranges.
bool ValueHasKind(const TypedValue& value, int32_t kind);
bool AnyArgumentHasKind(int16_t count, const TypedValue* const* arguments, int32_t kind);
int32_t CountKind(const TypedValue& value, int32_t kind);

}  // namespace interp
