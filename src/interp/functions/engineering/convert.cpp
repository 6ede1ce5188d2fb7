// CONVERT(number, from_unit, to_unit): a number from one unit of measure to another of the same
// quantity, either unit with a prefix it takes (unit_table.h).
#include <cmath>
#include <string>

#include "interp/functions/engineering/engineering.h"
#include "interp/functions/engineering/unit_table.h"
#include "interp/values/error_codes.h"

namespace interp {

const TypedValue& EvalConvert(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  TypedValue& slot = c->Result();
  if (MergeStructureOrTakeError(call)) return slot;
  const TypedValue &number = call.arg(0), &fromText = call.arg(1), &toText = call.arg(2);
  if (number.kind() == kKindOmitted) return slot.SetError(kSheetErrorNA);
  if (number.kind() == kKindBoolean || number.kind() > kKindReal) return slot.SetError(kSheetErrorValue);
  if (fromText.kind() != kKindString || toText.kind() != kKindString) return slot.SetError(kSheetErrorValue);
  const std::optional<Unit> from = FindUnit(fromText.text()), to = FindUnit(toText.text());
  if (!from || !to || from->quantity != to->quantity) return slot.SetError(kSheetErrorNA);
  const double r = ConvertUnits(number.real(), *from, *to);
  return std::isfinite(r) ? slot.SetReal(r) : slot.SetError(kSheetErrorNum);
}

}  // namespace interp
