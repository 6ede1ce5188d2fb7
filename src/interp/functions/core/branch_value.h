// The argument a choosing function gives (IF's branch, CHOOSE's chosen value), shared by them.
#pragma once

#include "interp/values/arithmetic.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/typed_value.h"
#include "interp/values/value_kind.h"

namespace interp {

// Numbers through the generic addition (so that payload kinds and model cells keep their meaning),
// Booleans, texts, errors and ranges as they are, with the argument's reference, so that the
// result can stand where a reference goes. An absent or omitted argument gives 0.
inline const TypedValue& TakeBranch(const TypedValue* branch, InterpreterContext* context) {
  TypedValue& slot = context->Result();
  slot.ResetCellReference();
  if (!branch || branch->kind() == kKindOmitted) return slot.SetReal(0);
  const int32_t k = branch->kind();
  if (k == kKindBoolean || k >= kKindTextBlock) {
    slot.Assign(*branch);
  } else {
    const TypedValue& sum = AddValueReal(*branch, 0.0);
    if (&sum != &slot) slot.Assign(sum);
  }
  if (const CellRange* reference = branch->cellReference()) slot.SetCellReference(*reference);
  return slot;
}

}  // namespace interp
