/*
 * Turns function arguments (single values, ranges and trial vectors) into flat arrays or matrices
 * of numbers or values. The flattened arrays are 1-based: element 0 is a placeholder, so a size of
 * 1 means that nothing was taken. A mode decides what becomes of blanks and text, and ranges are
 * walked through an ElementwiseGrid, which holds repeated rows and columns once. The flattening
 * functions report through the context's single result slot, either a Boolean or an error, so a
 * returned status must be read before anything else writes that slot. On an error the arrays are
 * reset, so no caller sees a partial result.
 */
#include "interp/functions/core/argument_flattening.h"

#include <algorithm>

#include "interp/values/elementwise_grid.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

// Success puts a Boolean in the result slot; callers test the status for kKindError and nothing
// else.
const TypedValue& Ok(InterpreterContext* context) {
  return context->Result().SetBool(1);
}
const TypedValue& Fail(InterpreterContext* context, int32_t error) {
  return context->Result().SetError(error);
}
const TypedValue& Propagate(InterpreterContext* context, const TypedValue& e) {
  return context->Result().Assign(e);
}

bool IsTextLike(int32_t kind) {
  return kind == kKindBoolean || kind == kKindString;
}
int32_t TextError(int32_t mode) {
  return mode == kFlattenTextIsNum ? kSheetErrorNum : kSheetErrorValue;
}

// What to do with one cell of a range: take it (as 0 when zero is set), skip it, or fail.
enum class Cell { Take, Zero, Skip, Fail };

// The rule depends on whether the whole range has more than one cell: kFlattenEmptyAsZero and
// kFlattenSkipText act on larger ranges, so in a one-cell range a blank is skipped under the first
// and text fails under the second. An error cell fails without setting error, because the caller
// passes on the cell's own error.
Cell RangeCellRule(const TypedValue& e, int32_t mode, bool several, int32_t& error) {
  const int32_t k = e.kind();
  if (k == kKindEmpty || k == kKindOmitted) {
    if (mode == kFlattenStrict || (mode == kFlattenEmptyAsZero && several)) return Cell::Zero;
    return Cell::Skip;
  }
  if (IsTextLike(k)) {
    if (mode == kFlattenSkipAll || (mode == kFlattenSkipText && several)) return Cell::Skip;
    error = TextError(mode);
    return Cell::Fail;
  }
  if (k == kKindError) return Cell::Fail;
  return Cell::Take;
}

// What a walk in order made of one position.
enum class Step { Skipped, Taken, Stop };

// Walks the positions of a grid in the row-major order of its whole shape: a held row standing for
// several rows is walked once for each of them, a position with the cells it stands for in its
// row (they follow one another). A repeated row whose walk took nothing is not walked again: it
// would take nothing again (a whole column's blank rows in a mode that skips them). step(i, j,
// cells) answers Stop to end the walk, which then answers false.
template <class StepAt>
bool WalkInOrder(const ElementwiseGrid& grid, StepAt step) {
  for (int32_t i = 0; i < grid.HeldRows(); ++i)
    for (int32_t times = grid.RowsOfHeld(i); times > 0; --times) {
      // Tracks whether this repetition took anything; a held row with 5 and 7 that stands for
      // three rows yields 5, 7, 5, 7, 5, 7.
      bool took = false;
      for (int32_t j = 0; j < grid.HeldColumns(); ++j) {
        const Step s = step(i, j, grid.ColumnsOfHeld(j));
        if (s == Step::Stop) return false;
        took = took || s == Step::Taken;
      }
      // Leaves the loop over repetitions only; the next held row is still walked.
      if (!took) break;
    }
  return true;
}

// The cells of a range by the mode's table: push(cell, asZero) appends a cell taken; a cell that
// fails ends the walk after clear() empties what was taken.
template <class Push, class Clear>
const TypedValue& WalkRange(const TypedValue& a, int32_t mode, InterpreterContext* context, bool (*takes)(int32_t),
                            Push push, Clear clear) {
  // Widened before multiplying: a full sheet of 1,048,576 rows by 16,384 columns has
  // 17,179,869,184 cells, more than 32 bits hold.
  const bool several = static_cast<int64_t>(a.Rows()) * a.Columns() > 1;
  ElementwiseGrid grid;
  grid.Add(a);
  // Set just before the walk is stopped, so it is not null whenever WalkInOrder answers false.
  const TypedValue* failed = nullptr;
  int32_t error = kSheetErrorValue;
  const bool walked = WalkInOrder(grid, [&](int32_t r, int32_t c, int32_t cells) {
    const TypedValue& e = a.Element(r, c);
    const Cell rule = RangeCellRule(e, mode, several, error);
    if (rule == Cell::Skip) return Step::Skipped;
    // A cell the mode would take must also be of a kind the caller can store; if not, it ends the
    // walk like a failing cell.
    if (rule == Cell::Fail || (rule == Cell::Take && !takes(e.kind()))) {
      if (rule == Cell::Take) error = kSheetErrorValue;
      failed = &e;
      return Step::Stop;
    }
    // A held cell may stand for several neighbours in its row; pushing it that many times in
    // succession keeps the row-major order.
    for (int32_t k = 0; k < cells; ++k) push(e, rule == Cell::Zero);
    return Step::Taken;
  });
  if (walked) return Ok(context);
  clear();
  // An error found in a cell reaches the result unchanged, while other failures give the code
  // chosen by the rule.
  return failed->kind() == kKindError ? Propagate(context, *failed) : Fail(context, error);
}

int64_t ItemCount(const TypedValue& v) {
  return v.kind() == kKindRange ? static_cast<int64_t>(v.Rows()) * v.Columns() : 1;
}
// Takes a 0-based row-major position: with 3 columns, k = 7 is row 2, column 1. A range must have
// at least one column, since k is divided by the column count.
const TypedValue& Item(const TypedValue& v, int64_t k) {
  return v.kind() == kKindRange
             ? v.Element(static_cast<int32_t>(k / v.Columns()), static_cast<int32_t>(k % v.Columns()))
             : v;
}

}  // namespace

// A single blank adds a 0 in kFlattenStrict alone, and a single text or Boolean fails in every
// mode; skipping such arguments is left to FlattenNumberArguments. A trial vector contributes all
// its trials when trialsAsData is set and is otherwise an error.
const TypedValue& FlattenNumbers(const TypedValue& a, int32_t mode, NumberArray& out, InterpreterContext* context,
                                 bool trialsAsData) {
  out.assign(1, 0.0);
  const int32_t k = a.kind();
  if (k == kKindTrialVector && trialsAsData) {
    const TrialVector& t = a.PayloadAs<TrialVector>();
    for (int32_t i = 1; i <= t.count(); ++i) out.push_back(t.at(i));
    return Ok(context);
  }
  if (k != kKindRange) {
    if (k == kKindEmpty || k == kKindOmitted) {
      if (mode == kFlattenStrict) out.push_back(0.0);
      return Ok(context);
    }
    if (k == kKindInteger || k == kKindReal) {
      out.push_back(a.real());
      return Ok(context);
    }
    out.assign(1, 0.0);
    if (k == kKindError) return Propagate(context, a);
    return Fail(context, IsTextLike(k) ? TextError(mode) : kSheetErrorValue);
  }
  return WalkRange(
      a, mode, context, [](int32_t k) { return k == kKindInteger || k == kKindReal; },
      [&](const TypedValue& e, bool zero) { out.push_back(zero ? 0.0 : e.real()); }, [&] { out.assign(1, 0.0); });
}

// arrays[i] belongs to argument i, counted from 1, and arrays[0] stays empty. One failing argument
// empties the arrays of all of them, including those already read.
const TypedValue& FlattenNumberArguments(int32_t count, const TypedValue* const* arguments, int32_t mode,
                                         std::vector<NumberArray>& arrays, InterpreterContext* context) {
  arrays.assign(static_cast<size_t>(count) + 1, NumberArray{});
  for (int32_t i = 1; i <= count; ++i) {
    const TypedValue& a = *arguments[i - 1];
    NumberArray& out = arrays[static_cast<size_t>(i)];
    const int32_t k = a.kind();
    // The skipped argument keeps its empty array, so the numbering of later arguments does not
    // shift.
    if (IsTextLike(k) && mode == kFlattenSkipAll) continue;
    if (k == kKindTrialVector || (k > kKindReal && k != kKindRange && k != kKindError && !IsTextLike(k))) {
      arrays.assign(static_cast<size_t>(count) + 1, NumberArray{});
      return Fail(context, kSheetErrorValue);
    }
    const TypedValue& status = FlattenNumbers(a, mode, out, context, false);
    if (status.kind() == kKindError) {
      arrays.assign(static_cast<size_t>(count) + 1, NumberArray{});
      return status;
    }
    // Only the placeholder is there, so the array is emptied: afterwards an array either has size
    // 0 or holds at least one number after its placeholder.
    if (out.size() == 1) out.clear();
  }
  return Ok(context);
}

// Keeps one placeholder for the joined array: {}, {0, 3, 4}, {}, {0, 5} gives {0, 3, 4, 5}. The
// size test also keeps begin() + 1 from being formed on an empty array.
NumberArray ConcatNumberArrays(const std::vector<NumberArray>& arrays) {
  NumberArray all(1, 0.0);
  for (size_t i = 1; i < arrays.size(); ++i)
    if (arrays[i].size() > 1) all.insert(all.end(), arrays[i].begin() + 1, arrays[i].end());
  return all;
}

namespace {

// The pairs walk shared by the number and value forms; take(x, y) appends one pair.
template <class Take>
const TypedValue& WalkPairs(const TypedValue& x, const TypedValue& y, int32_t mode, InterpreterContext* context,
                            Take take, int64_t& taken) {
  taken = 0;
  const int64_t n = ItemCount(x);
  // Only the number of cells must agree, not the shape: a 1 x 6 range can be paired with a 2 x 3
  // one.
  if (n != ItemCount(y)) return Fail(context, kSheetErrorNA);
  if (x.kind() == kKindRange && y.kind() == kKindRange) {
    // One pair: Stop with the result slot set when it ends the walk.
    auto pair = [&](const TypedValue& a, const TypedValue& b, int32_t cells) {
      // Errors are looked for before text, so an error beside a text is the one reported; when
      // both cells hold errors, that of x wins.
      if (a.kind() == kKindError || b.kind() == kKindError) {
        Propagate(context, a.kind() == kKindError ? a : b);
        return Step::Stop;
      }
      if (IsTextLike(a.kind()) || IsTextLike(b.kind())) {
        // The pair is dropped as a whole, which keeps the two output arrays aligned.
        if (mode == kFlattenSkipText && n > 1) return Step::Skipped;
        Fail(context, TextError(mode));
        return Step::Stop;
      }
      const bool emptyA = a.kind() <= kKindOmitted, emptyB = b.kind() <= kKindOmitted;
      // One blank is enough to drop the pair, except in kFlattenEmptyAsZero with several pairs,
      // where (blank, 4) is taken as (0, 4).
      if ((emptyA || emptyB) && !(mode == kFlattenEmptyAsZero && n > 1)) return Step::Skipped;
      for (int32_t k = 0; k < cells; ++k) take(a, b);
      taken += cells;
      return Step::Taken;
    };
    if (x.Rows() == y.Rows() && x.Columns() == y.Columns()) {
      // Ranges of one shape, side by side: their tails (whole columns' blank rows) walked as held.
      ElementwiseGrid grid;
      // Both ranges go into one grid, so that a held position and its repeat counts apply to x and
      // y alike.
      grid.Add(x);
      grid.Add(y);
      if (!WalkInOrder(
              grid, [&](int32_t r, int32_t c, int32_t cells) { return pair(x.Element(r, c), y.Element(r, c), cells); }))
        return context->Result();
    } else {
      // Ranges of different shapes share no rows to hold, so every position is visited and paired
      // in row-major order.
      for (int64_t k = 0; k < n; ++k)
        if (pair(Item(x, k), Item(y, k), 1) == Step::Stop) return context->Result();
    }
  } else {
    // At least one side is not a range and the counts agree, so each side has exactly one item. A
    // blank here is an error, not a dropped pair.
    const TypedValue& a = Item(x, 0);
    const TypedValue& b = Item(y, 0);
    if (a.kind() == kKindError) return Propagate(context, a);
    if (b.kind() == kKindError) return Propagate(context, b);
    if (a.kind() < kKindInteger || b.kind() < kKindInteger || a.kind() == kKindString || b.kind() == kKindString ||
        a.kind() == kKindRange || b.kind() == kKindRange)
      return Fail(context, kSheetErrorValue);
    take(a, b);
    ++taken;
  }
  // Reached when every pair was dropped, or when two ranges have no cells at all.
  if (taken == 0) return Fail(context, kSheetErrorDiv0);
  return Ok(context);
}

}  // namespace

const TypedValue& FlattenNumberPairs(const TypedValue& x, const TypedValue& y, int32_t mode, NumberArray& xs,
                                     NumberArray& ys, InterpreterContext* context) {
  xs.assign(1, 0.0);
  ys.assign(1, 0.0);
  int64_t taken = 0;
  const TypedValue& status = WalkPairs(
      x, y, mode, context,
      [&](const TypedValue& a, const TypedValue& b) {
        // Blanks arrive here only when the walk lets them count as zero.
        xs.push_back(a.kind() <= kKindOmitted ? 0.0 : a.real());
        ys.push_back(b.kind() <= kKindOmitted ? 0.0 : b.real());
      },
      taken);
  // Also covers a walk that stopped midway, after some pairs had already been appended.
  if (status.kind() == kKindError) {
    xs.assign(1, 0.0);
    ys.assign(1, 0.0);
  }
  return status;
}

namespace {

// Makes a separately owned value and turns a blank into the number 0, which is why the value forms
// can ignore the asZero flag of WalkRange.
std::unique_ptr<TypedValue> Copy(const TypedValue& v, InterpreterContext* context) {
  auto out = std::make_unique<TypedValue>(context);
  if (v.kind() <= kKindOmitted)
    out->SetReal(0.0);
  else
    out->Assign(v);
  return out;
}

// The elements are unique_ptrs and cannot be copied, so a value array is reset by building a new
// one instead of with assign.
ValueArray StartArray(InterpreterContext* context) {
  ValueArray a;
  a.push_back(std::make_unique<TypedValue>(context));
  a.back()->SetReal(0.0);
  return a;
}

// Tests a span of kinds by their numeric order, so a kind inserted between these two would be
// accepted as well.
bool IsValueItem(int32_t k) {
  return k >= kKindInteger && k <= kKindDependency;
}

}  // namespace

// Follows the same mode rules as FlattenNumbers, but stores typed values, so kinds beyond plain
// numbers can pass through.
const TypedValue& FlattenValues(const TypedValue& a, int32_t mode, ValueArray& out, InterpreterContext* context) {
  out = StartArray(context);
  const int32_t k = a.kind();
  if (k != kKindRange) {
    if (k == kKindEmpty || k == kKindOmitted) {
      if (mode == kFlattenStrict) out.push_back(Copy(a, context));
      return Ok(context);
    }
    if (IsValueItem(k)) {
      out.push_back(Copy(a, context));
      return Ok(context);
    }
    out = StartArray(context);
    if (k == kKindError) return Propagate(context, a);
    return Fail(context, IsTextLike(k) ? TextError(mode) : kSheetErrorValue);
  }
  return WalkRange(
      a, mode, context, IsValueItem, [&](const TypedValue& e, bool) { out.push_back(Copy(e, context)); },
      [&] { out = StartArray(context); });
}

const TypedValue& FlattenValueArguments(int32_t count, const TypedValue* const* arguments, int32_t mode,
                                        std::vector<ValueArray>& arrays, InterpreterContext* context) {
  arrays.clear();
  // Uses resize because assign would have to copy arrays of unique_ptrs.
  arrays.resize(static_cast<size_t>(count) + 1);
  for (int32_t i = 1; i <= count; ++i) {
    const TypedValue& a = *arguments[i - 1];
    if (IsTextLike(a.kind()) && mode == kFlattenSkipAll) continue;
    if (a.kind() == kKindTextBlock) {
      arrays.clear();
      arrays.resize(static_cast<size_t>(count) + 1);
      return Fail(context, kSheetErrorValue);
    }
    ValueArray& out = arrays[static_cast<size_t>(i)];
    const TypedValue& status = FlattenValues(a, mode, out, context);
    if (status.kind() == kKindError) {
      arrays.clear();
      arrays.resize(static_cast<size_t>(count) + 1);
      return status;
    }
    if (out.size() == 1) out.clear();
  }
  return Ok(context);
}

const TypedValue& FlattenValuePairs(const TypedValue& x, const TypedValue& y, int32_t mode, ValueArray& xs,
                                    ValueArray& ys, InterpreterContext* context) {
  xs = StartArray(context);
  ys = StartArray(context);
  int64_t taken = 0;
  const TypedValue& status = WalkPairs(
      x, y, mode, context,
      [&](const TypedValue& a, const TypedValue& b) {
        xs.push_back(Copy(a, context));
        ys.push_back(Copy(b, context));
      },
      taken);
  if (status.kind() == kKindError) {
    xs = StartArray(context);
    ys = StartArray(context);
  }
  return status;
}

// Copies each value, leaving the source arrays intact and still owning theirs. An empty array
// contributes nothing, since j starts at 1.
ValueArray ConcatValueArrays(const std::vector<ValueArray>& arrays, InterpreterContext* context) {
  ValueArray all = StartArray(context);
  for (size_t i = 1; i < arrays.size(); ++i)
    for (size_t j = 1; j < arrays[i].size(); ++j) all.push_back(Copy(*arrays[i][j], context));
  return all;
}

// Answers false with zero sizes and no matrix. Only a lack of memory is recorded as an error; for
// an unsuitable argument the caller learns no more than the false.
bool ArgumentToMatrix(const TypedValue& a, std::optional<MatrixOwner>& out, int32_t& rows, int32_t& columns,
                      InterpreterContext* context) {
  rows = columns = 0;
  out.reset();
  if (a.kind() == kKindTrialVector) {
    const TrialVector& t = a.PayloadAs<TrialVector>();
    MatrixOwner m(1, t.count());
    if (!m) {
      RecordError(context, kInterpNoMemory, L"", nullptr);
      return false;
    }
    for (int32_t j = 1; j <= t.count(); ++j) m[1][j] = t.at(j);
    rows = 1;
    columns = t.count();
    out.emplace(std::move(m));
    return true;
  }
  if (a.kind() != kKindRange || a.Rows() == 0 || a.Columns() == 0) return false;
  MatrixOwner m(a.Rows(), a.Columns());
  if (!m) {
    RecordError(context, kInterpNoMemory, L"", nullptr);
    return false;
  }
  for (int32_t r = 0; r < a.Rows(); ++r)
    for (int32_t c = 0; c < a.Columns(); ++c) {
      const TypedValue& e = a.Element(r, c);
      // No mode applies here: one Boolean, text or error cell refuses the whole range.
      if (e.kind() == kKindBoolean || e.kind() > kKindReal) return false;
      m[r + 1][c + 1] = e.real();
    }
  // The sizes are set after the last cell has passed, so a refusal midway leaves them at 0.
  rows = a.Rows();
  columns = a.Columns();
  out.emplace(std::move(m));
  return true;
}

// Unlike ArgumentToMatrix, accepts a single value as a 1 x 1 table and does not fail because of a
// cell's content.
bool ReadCustomTable(const TypedValue& a, std::optional<MatrixOwner>& out, int32_t& rows, int32_t& columns,
                     InterpreterContext* context) {
  out.reset();
  const bool range = a.kind() == kKindRange;
  rows = range ? a.Rows() : 1;
  columns = range ? a.Columns() : 1;
  // At least 1 x 1, so the size entries written below have a place even for an empty range.
  MatrixOwner m(std::max(rows, 1), std::max(columns, 1));
  if (!m) {
    RecordError(context, kInterpNoMemory, L"", nullptr);
    rows = columns = 0;
    return false;
  }
  // The sizes travel in the border of the matrix: a table of 2 rows and 3 columns has m[0][1] = 3
  // and m[1][0] = 2, with its cells in m[1][1] to m[2][3].
  m[0][1] = columns;
  if (rows >= 1) m[1][0] = rows;
  // Blanks and strings become minus infinity and other non-numeric kinds, errors among them,
  // become not-a-number, so the two groups stay distinguishable in a matrix of plain numbers.
  auto read = [](const TypedValue& e) {
    const int32_t k = e.kind();
    if (k == kKindBoolean || k == kKindInteger || k == kKindReal) return e.real();
    if (k <= kKindOmitted || k == kKindString) return kMinusInfinity;
    return kNotANumber;
  };
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) m[r + 1][c + 1] = read(range ? a.Element(r, c) : a);
  out.emplace(std::move(m));
  return true;
}

}  // namespace interp
