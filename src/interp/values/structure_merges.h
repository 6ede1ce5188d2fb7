// The argument merges that worksheet functions run in the two structure modes (linearity classes,
// mode 15; dependency classes, mode 16), written once over the rules of either kind: the result
// slot starts as the Real 0 and each argument (each element of a range argument) that carries the
// kind is merged into it.
#pragma once
#include <cstdint>

#include "interp/values/typed_value.h"

namespace interp {

struct StructureRules {
  int32_t kind;  // 15 or 16
  int32_t mode;  // the evaluation mode that carries the kind
  const TypedValue& (*smoothUnary)(const TypedValue& x);
  const TypedValue& (*smoothBinary)(const TypedValue& a, const TypedValue& b);
  const TypedValue& (*nonsmoothUnary)(const TypedValue& x, bool record);
  const TypedValue& (*nonsmoothBinary)(const TypedValue& a, const TypedValue& b, bool record);
  // One argument of an unknown function merged into the slot (which may not be of the kind yet).
  void (*unknownMerge)(TypedValue& slot, const TypedValue& element);
};

// Merges x into the slot as it stands (no reset): non-smooth, or smooth. True when the slot has
// the kind afterwards; false outside the mode.
bool StructureMergeArg(const StructureRules& rules, const TypedValue& x, bool smooth);
// Resets the slot, then merges each argument in order. False outside the mode (the context is the
// first argument's), else whether the slot has the kind.
bool StructureMergeArgs(const StructureRules& rules, int32_t count, const TypedValue* const* arguments, bool smooth);
// The non-smooth merge of one argument; with spread, a range argument gives a range of its shape
// filled with the merged result.
bool StructureMergeSpread(const StructureRules& rules, const TypedValue& x, bool spread);
// The unknown-function merge; records diagnostic 4 when the result has the kind and nothing was
// diagnosed before. True whenever the mode is the kind's.
bool StructureMergeUnknown(const StructureRules& rules, int32_t count, const TypedValue* const* arguments,
                           InterpreterContext* context);

}  // namespace interp
