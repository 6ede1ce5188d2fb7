/*
 * Reduces typed values to plain doubles for functions that compute on numbers alone.
 * ReadPlainArguments screens its list in a fixed order, errors first, then structure kinds, then
 * conversion through PlainNumberOf. Each early exit leaves a finished result in the context's
 * result slot, so a caller that gets false returns that slot as it stands.
 */
#include "interp/functions/math/plain_arguments.h"

#include <vector>

#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

bool PlainNumberOf(const TypedValue& value, double& out) {
  if (IsScalarKind(value.kind())) {
    out = value.real();
    return true;
  }
  if (value.kind() != kKindString) return false;
  // The text is converted into a local value, so the argument itself stays unchanged.
  TypedValue number(OperandContext(value));
  if (!ConvertText(value, number) || !IsScalarKind(number.kind())) return false;
  out = number.real();
  return true;
}

bool WholeInt(double x, int32_t& out) {
  return TruncateToInt32(x, out);
}

bool ReadPlainArguments(std::initializer_list<const TypedValue*> arguments, double* out, InterpreterContext* context) {
  TypedValue& slot = context->Result();
  // The whole list is searched for errors first, so an error in the last argument wins over a
  // structure kind in the first.
  for (const TypedValue* a : arguments)
    if (a->kind() == kKindError) {
      slot.Assign(*a);
      return false;
    }
  std::vector<const TypedValue*> list(arguments);
  for (int32_t structure : {kKindLinearity, kKindDependency}) {
    bool any = false;
    for (const TypedValue* a : list) any = any || a->kind() == structure;
    if (!any) continue;
    const int32_t n = static_cast<int32_t>(list.size());
    if (structure == kKindLinearity) {
      if (n == 1)
        LinearityNonsmoothUnary(*list[0], false);
      else if (n == 2)
        LinearityNonsmoothBinary(*list[0], *list[1], false);
      else
        MergeLinearityArgsNonsmooth(n, list.data());
    } else {
      if (n == 1)
        DependencyNonsmoothUnary(*list[0], false);
      else if (n == 2)
        DependencyNonsmoothBinary(*list[0], *list[1], false);
      else
        MergeDependencyArgsNonsmooth(n, list.data());
    }
    return false;
  }
  // out needs room for one number per argument; if a later argument fails, the earlier entries are
  // already written.
  int32_t i = 0;
  for (const TypedValue* a : list) {
    if (!PlainNumberOf(*a, out[i++])) {
      slot.SetError(kSheetErrorValue);
      return false;
    }
  }
  return true;
}

}  // namespace interp
