// Helpers the evaluator's source files share: reading a side's result as a scalar, the finiteness
// check of outputs, and a node's cell.
#pragma once
#include <cmath>

#include "interp/frontend/cell_node.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/interval_arithmetic.h"

namespace interp {

// The real of a result that should be a scalar: an error value records 40, another non-scalar 32.
inline bool ScalarOf(const TypedValue& v, double& out, InterpreterContext* context, const CellRef* cell) {
  if (IsScalarKind(v.kind())) {
    out = v.real();
    return true;
  }
  RecordError(context, v.kind() == kKindError ? kInterpErrorValueReturned : kInterpResultTypeMismatch, {}, cell);
  return false;
}

inline bool CheckFinite(double x, InterpreterContext* context, const CellRef* cell) {
  if (std::isfinite(x)) return true;
  RecordError(context, kInterpFloatOverflow, {}, cell);
  return false;
}

inline bool CheckFinite(const Interval& x, InterpreterContext* context, const CellRef* cell) {
  return CheckFinite(x.lower, context, cell) && CheckFinite(x.upper, context, cell);
}

inline const CellRef* CellOf(const CellNode* node) { return node ? node->Cell() : nullptr; }

}  // namespace interp
