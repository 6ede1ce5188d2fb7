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
  // An empty number is 0; a unit given as a number names no unit.
  if (number.kind() == kKindBoolean || number.kind() > kKindReal) return slot.SetError(kSheetErrorValue);
  const auto isNumber = [](const TypedValue& v) { return v.kind() == kKindInteger || v.kind() == kKindReal; };
  if (isNumber(fromText) || isNumber(toText)) return slot.SetError(kSheetErrorNA);
  if (fromText.kind() != kKindString || toText.kind() != kKindString) return slot.SetError(kSheetErrorValue);
  const std::optional<Unit> from = FindUnit(fromText.text()), to = FindUnit(toText.text());
  if (!from || !to || from->quantity != to->quantity) return slot.SetError(kSheetErrorNA);
  const double r = ConvertUnits(number.kind() == kKindOmitted ? 0.0 : number.real(), *from, *to);
  return std::isfinite(r) ? slot.SetReal(r) : slot.SetError(kSheetErrorNum);
}

}  // namespace interp
