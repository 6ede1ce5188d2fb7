/*
 * Turns one database-function call into one value in three stages. Records are first tested
 * against the criteria range, the accepted cells of the chosen column are then gathered as
 * pointers, and finally the list is reduced according to the aggregate kind. The reduction uses
 * the interpreter's value operators rather than plain doubles. Those operators share a single
 * result slot, so each intermediate answer has to be copied into a local value before the next
 * operator runs.
 */
#include "interp/functions/database/database.h"

#include <cmath>
#include <memory>
#include <vector>

#include "interp/functions/core/max_min.h"
#include "interp/functions/database/criteria_table.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"

namespace interp {

namespace {

using A = DatabaseAggregate;

// The kinds a function takes from the field: numbers and payload kinds; DCOUNTA every filled cell.
bool Takes(A kind, int32_t k) {
  if (kind == A::CountA) return k != kKindEmpty && k != kKindOmitted;
  return k == kKindInteger || k == kKindReal || (k >= kKindTrialVector && k <= kKindDependency);
}

// The field's column (from 0), or -1.
int32_t FieldColumn(const TypedValue& database, const TypedValue& field) {
  if (field.kind() == kKindString) return CriteriaTable::FindField(database, field);
  if (field.kind() < kKindBoolean || field.kind() > kKindReal || !std::isfinite(field.real())) return -1;
  // The number is truncated before the range test: 2.9 selects the second column (index 1), while
  // 0.5 becomes 0 and gives -1.
  const double k = std::trunc(field.real());
  return k >= 1 && k <= database.Columns() ? static_cast<int32_t>(k) - 1 : -1;
}

// acc = op(acc, v) through the value operators, which leave their answer in the result slot.
void Fold(TypedValue& acc, const TypedValue& answer) { acc.Assign(answer); }

// The variance of the values by two passes: the mean first, then the squares of the deviations.
const TypedValue& Variance(InterpreterContext* ctx, const std::vector<const TypedValue*>& values, bool sample) {
  TypedValue& slot = ctx->Result();
  const size_t n = values.size();
  // A sample variance divides by n - 1, so it needs two values; a population variance needs one.
  if (n < (sample ? 2u : 1u)) return slot.SetError(kSheetErrorDiv0);
  // The running values are locals because every operator call overwrites the result slot.
  TypedValue sum(ctx), mean(ctx), squares(ctx), deviation(ctx);
  sum.SetReal(0);
  for (const TypedValue* v : values) Fold(sum, AddValueValue(sum, *v));
  Fold(mean, DivValueReal(sum, static_cast<double>(n)));
  squares.SetReal(0);
  for (const TypedValue* v : values) {
    Fold(deviation, SubValueValue(*v, mean));
    Fold(deviation, Square(deviation));
    Fold(squares, AddValueValue(squares, deviation));
  }
  // For 2, 4 and 6 the mean is 4 and the squares add up to 8, giving 8 / 2 = 4 for a sample and 8
  // / 3 for a population.
  return DivValueReal(squares, static_cast<double>(sample ? n - 1 : n));
}

}  // namespace

const TypedValue& EvalDatabase(const FunctionCall& call, DatabaseAggregate kind) {
  InterpreterContext* ctx = call.context;
  TypedValue& slot = ctx->Result();
  const TypedValue& database = call.arg(0);
  const TypedValue& field = call.arg(1);
  const TypedValue& criteria = call.arg(2);
  // When either pass returns true the call ends here with what the slot holds, and no record is
  // read.
  if (MergeLinearityArgsNonsmooth3(database, field, criteria) || MergeDependencyArgsNonsmooth3(database, field, criteria))
    return slot;
  const bool counting = kind == A::Count || kind == A::CountA;
  // DCOUNT and DCOUNTA without a field count the records that meet the criteria.
  const bool noField = field.kind() == kKindOmitted || (counting && field.kind() == kKindEmpty);
  // An error in the field argument is handed on unchanged; FieldColumn would turn it into #VALUE!.
  if (field.kind() == kKindError) return slot.Assign(field);
  const CriteriaTable table(database, criteria);
  if (!table.valid()) return slot.SetError(kSheetErrorValue);
  const int32_t column = noField ? -1 : FieldColumn(database, field);
  if (!noField && column < 0) return slot.SetError(kSheetErrorValue);

  // These point at the database's own elements, not at copies, so the range must stay unchanged
  // until the reduction is done.
  std::vector<const TypedValue*> taken;
  int32_t records = 0;
  // Row 0 holds the field names, so records start at row 1.
  for (int32_t r = 1; r < database.Rows(); ++r) {
    if (!table.MatchesRecord(database, r)) continue;
    ++records;
    if (noField) continue;
    const TypedValue& v = database.Element(r, column);
    if (Takes(kind, v.kind())) taken.push_back(&v);
  }
  if (noField) return slot.SetInteger(records);

  const int32_t n = static_cast<int32_t>(taken.size());
  TypedValue acc(ctx);
  switch (kind) {
    case A::Count:
    case A::CountA:
      return slot.SetInteger(n);
    case A::Get:
      // DGET wants exactly one value: none is #VALUE!, several are #NUM!.
      if (n == 0) return slot.SetError(kSheetErrorValue);
      if (n > 1) return slot.SetError(kSheetErrorNum);
      return slot.Assign(*taken[0]);
    case A::Sum:
    case A::Average:
      if (kind == A::Average && n == 0) return slot.SetError(kSheetErrorDiv0);
      acc.SetReal(0);
      for (const TypedValue* v : taken) Fold(acc, AddValueValue(acc, *v));
      return kind == A::Sum ? slot.Assign(acc) : DivValueReal(acc, n);
    case A::Product:
      // A product over no values is 0; otherwise the fold starts from the neutral 1.
      acc.SetReal(n == 0 ? 0 : 1);
      for (const TypedValue* v : taken) Fold(acc, MulValueValue(acc, *v));
      return slot.Assign(acc);
    case A::Max:
    case A::Min:
      if (n == 0) return slot.SetReal(0);
      // Starting from the first value instead of 0 keeps the maximum of all-negative values, or
      // the minimum of all-positive ones, correct.
      acc.Assign(*taken[0]);
      for (int32_t i = 1; i < n; ++i) Fold(acc, kind == A::Max ? MaxValueValue(*taken[i], acc) : MinValueValue(*taken[i], acc));
      return slot.Assign(acc);
    case A::Var:
    case A::VarP:
      return Variance(ctx, taken, kind == A::Var);
    case A::StDev:
    case A::StDevP: {
      Fold(acc, Variance(ctx, taken, kind == A::StDev));
      // Too few values arrive here as #DIV/0! from Variance and must be returned before the root
      // is taken.
      if (acc.kind() == kKindError) return slot.Assign(acc);
      return EvalSqrt(acc);
    }
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return slot.SetError(kSheetErrorValue);
}

}  // namespace interp
