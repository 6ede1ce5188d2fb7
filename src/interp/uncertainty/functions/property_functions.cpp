// The property functions: each returns a one-row property range {code, values...} that a
// distribution function reads among its trailing arguments. Shift and truncation rows are built
// in every evaluation, the others only while the dependency scan of a simulation runs;
// zymcorrmatrix also registers its correlation matrix then.
#include "interp/uncertainty/functions/property_functions.h"

#include <cmath>
#include <memory>

namespace interp::simulation {

namespace {

// The slot made the row {code, ...} of `columns` elements; false (slot #VALUE!) without memory.
bool MakeRow(C call, int32_t code, int32_t columns) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (!slot.ResizeRange(1, columns)) {
    slot.SetError(kSheetErrorValue);
    return false;
  }
  slot.Element(0, 0).SetInteger(code);
  return true;
}

// The arguments checked one by one: an error is the result, a value that is not a scalar gives
// `error`. True when all pass.
bool ScalarsInOrder(C call, int32_t error) {
  for (int32_t i = 0; i < call.count; ++i)
    if (!ScalarOrAnswer(call, call.arg(i), error)) return false;
  return true;
}

// The first error argument as the result; false when there is one.
bool NoErrorArgument(C call) {
  for (int32_t i = 0; i < call.count; ++i)
    if (call.arg(i).kind() == kKindError) {
      Pass(call, call.arg(i));
      return false;
    }
  return true;
}

double ArgumentOrZero(C call, int32_t i) { return i < call.count ? call.arg(i).real() : 0.0; }

R TextRow(C call, int32_t code) {
  if (!NoErrorArgument(call)) return Slot(call);
  if (call.count < 1 || call.arg(0).kind() != kKindString) return Fail(call, kSheetErrorValue);
  const std::wstring text = call.arg(0).text();
  if (!MakeRow(call, code, 2)) return Slot(call);
  Slot(call).Element(0, 1).SetString(text);
  return Slot(call);
}

R CorrelationRow(C call) {
  if (!NoErrorArgument(call)) return Slot(call);
  if (call.count < 2 || call.arg(0).kind() != kKindString) return Fail(call, kSheetErrorValue);
  if (!IsScalar(call.arg(1))) return Fail(call, kSheetErrorNum);
  double rho = call.arg(1).real();
  if (!(rho >= -1 && rho <= 1)) return Fail(call, kSheetErrorNum);
  // A perfect correlation would make the matrix singular.
  if (rho == 1) rho = 0.999;
  if (rho == -1) rho = -0.999;
  const std::wstring text = call.arg(0).text();
  if (!MakeRow(call, 3, 3)) return Slot(call);
  Slot(call).Element(0, 1).SetString(text);
  Slot(call).Element(0, 2).SetReal(rho);
  return Slot(call);
}

R MatrixRow(C call) {
  if (!NoErrorArgument(call)) return Slot(call);
  if (call.count < 2) return Fail(call, kSheetErrorNum);
  const TypedValue& range = call.arg(0);
  if (range.kind() != kKindRange || !IsScalar(call.arg(1))) return Fail(call, kSheetErrorNum);
  int32_t instance = 0;
  std::optional<std::wstring> name;
  if (call.count > 2) {
    const TypedValue& third = call.arg(2);
    if (third.kind() == kKindString)
      name = third.text();
    else if (IsScalar(third))
      instance = Truncate32(third.real());
    else
      return Fail(call, kSheetErrorValue);
  }
  const int32_t size = range.Rows();
  if (size < 1 || range.Columns() != size) return Fail(call, kSheetErrorNum);
  for (int32_t r = 0; r < size; ++r)
    for (int32_t c = 0; c < size; ++c) {
      const TypedValue& e = range.Element(r, c);
      if (!IsScalar(e) || !(e.real() >= -1 && e.real() <= 1) || (r == c && e.real() != 1))
        return Fail(call, kSheetErrorNum);
    }
  const CellRange* cells = range.cellReference();
  if (!cells) return Fail(call, kSheetErrorNum);
  UncertaintyModel* model = call.library.uncertainty;
  if (!model) return Fail(call, kSheetErrorNum);
  CorrelationMatrix* record = model->FindCorrelationMatrix(*cells, size, instance, name ? &*name : nullptr);
  if (!record) {
    auto made = std::make_unique<CorrelationMatrix>(size);
    if (made->size != size) return Fail(call, kSheetErrorValue);
    for (int32_t r = 0; r < size; ++r)
      for (int32_t c = 0; c < size; ++c) {
        double x = range.Element(r, c).real();
        if (r != c && x == 1) x = 0.999;
        if (r != c && x == -1) x = -0.999;
        made->matrix[r + 1][c + 1] = x;
      }
    made->range = *cells;
    made->instance = instance;
    made->name = name;
    record = model->AddNamedEntry(std::move(made));
    if (!record) return Fail(call, kSheetErrorValue);
  }
  const int32_t number = record->number;
  const int32_t position = Truncate32(call.arg(1).real());
  if (!MakeRow(call, 2, 3)) return Slot(call);
  Slot(call).Element(0, 1).SetInteger(number);
  Slot(call).Element(0, 2).SetInteger(position);
  return Slot(call);
}

}  // namespace

R EvalPropertyFunction(C call) {
  if (StructureStep(call)) return Slot(call);
  const int16_t id = call.id;
  const bool always = id == 1358 || id == 1359;
  if (!always && !ScanRunning(call)) return Integer(call, 0);
  switch (id) {
    case 1358:  // zymshift
      if (!ScalarsInOrder(call, kSheetErrorNum) || call.count < 1 || !MakeRow(call, 8, 2)) return Slot(call);
      Slot(call).Element(0, 1).SetReal(call.arg(0).real());
      return Slot(call);
    case 1359:  // zymtruncate: the order of the bounds is the reader's to check
      if (!ScalarsInOrder(call, kSheetErrorNum) || call.count < 2 || !MakeRow(call, 9, 3)) return Slot(call);
      Slot(call).Element(0, 1).SetReal(call.arg(0).real());
      Slot(call).Element(0, 2).SetReal(call.arg(1).real());
      return Slot(call);
    case 1356: {  // zymlock
      if (!ScalarsInOrder(call, kSheetErrorValue)) return Slot(call);
      const double value = ArgumentOrZero(call, 0);
      if (!MakeRow(call, 6, 2)) return Slot(call);
      Slot(call).Element(0, 1).SetReal(value);
      return Slot(call);
    }
    case 1366: {  // zymseed
      if (!ScalarsInOrder(call, kSheetErrorValue)) return Slot(call);
      const int32_t seed = Truncate32(ArgumentOrZero(call, 0));
      if (!MakeRow(call, 11, 2)) return Slot(call);
      Slot(call).Element(0, 1).SetInteger(seed);
      return Slot(call);
    }
    case 1357:
      return TextRow(call, 7);
    case 1355:
      return TextRow(call, 5);
    case 1353:
      return CorrelationRow(call);
    case 1352:
      return MatrixRow(call);
    default:
      return call.library.CallUnsupported();
  }
}

}  // namespace interp::simulation
