// CONVERT(number, from_unit, to_unit): a number from one unit of measure to another of the same
// group, either unit with an optional one-letter metric prefix (unit_table.h). A prefix that a
// unit accepts is always applied with its factor.
#include <cmath>
#include <string>

#include "interp/functions/engineering/engineering.h"
#include "interp/functions/engineering/unit_table.h"
#include "interp/values/error_codes.h"

namespace interp {

namespace {

struct UnitText {
  const UnitRow* unit = nullptr;
  double prefix = 1;
  bool prefixed = false;
};

const UnitRow* FindUnit(std::wstring_view name) {
  for (const UnitRow& u : UnitTable())
    if (u.name == name) return &u;
  return nullptr;
}

// A unit text split into prefix and unit name; false when the name is not in the table.
bool ReadUnit(std::wstring_view text, UnitText& out) {
  if (text.empty()) return false;
  if (!IsPrefixException(text)) {
    for (const MetricPrefix& p : MetricPrefixes())
      if (p.letter == text[0]) {
        out.unit = FindUnit(text.substr(1));
        out.prefix = p.factor;
        out.prefixed = true;
        return out.unit != nullptr;
      }
  }
  out.unit = FindUnit(text);
  return out.unit != nullptr;
}

// Whether the prefixed unit takes its prefix on that side.
bool TakesPrefix(const UnitRow& unit, bool asTo, const UnitRow& other) {
  switch (unit.prefix) {
    case PrefixRule::Both:
      return true;
    case PrefixRule::ToOnly:
      return asTo;
    case PrefixRule::ToFromSameKind:
      return asTo && (other.name == unit.name || other.name == unit.alias);
    case PrefixRule::None:
      return false;
  }
  return false;
}

bool IsUnit(const UnitRow& u, std::wstring_view name) {
  return u.name == name || u.alias == name;
}

double Temperature(double x, const UnitText& from, const UnitText& to) {
  double celsius;
  if (IsUnit(*from.unit, L"C"))
    celsius = x;
  else if (IsUnit(*from.unit, L"F"))
    celsius = (x - 32) * 5 / 9;
  else
    celsius = from.prefix * x - 273.15;
  if (IsUnit(*to.unit, L"C")) return IsUnit(*from.unit, L"C") ? x : celsius;
  if (IsUnit(*to.unit, L"F")) return IsUnit(*from.unit, L"F") ? x : celsius * 1.8 + 32;
  if (IsUnit(*from.unit, L"K")) return x * from.prefix / to.prefix;
  return (celsius + 273.15) / to.prefix;
}

}  // namespace

const TypedValue& EvalConvert(const FunctionCall& call) {
  InterpreterContext* c = call.context;
  TypedValue& slot = c->Result();
  if (MergeStructureOrTakeError(call)) return slot;
  const TypedValue &number = call.arg(0), &fromText = call.arg(1), &toText = call.arg(2);
  if (number.kind() == kKindOmitted) return slot.SetError(kSheetErrorNA);
  if (number.kind() == kKindBoolean || number.kind() > kKindReal) return slot.SetError(kSheetErrorValue);
  if (fromText.kind() != kKindString || toText.kind() != kKindString) return slot.SetError(kSheetErrorValue);
  UnitText from, to;
  if (!ReadUnit(fromText.text(), from) || !ReadUnit(toText.text(), to) || from.unit->group != to.unit->group ||
      (from.prefixed && !TakesPrefix(*from.unit, false, *to.unit)) ||
      (to.prefixed && !TakesPrefix(*to.unit, true, *from.unit)))
    return slot.SetError(kSheetErrorNA);
  const double x = number.real();
  double r;
  if (from.unit->group == UnitGroup::Temperature) {
    r = Temperature(x, from, to);
  } else {
    double factor = from.unit->factor / to.unit->factor;
    for (const ExactPair& p : ExactUnitPairs())
      if (p.from == from.unit->name && p.to == to.unit->name) factor = p.factor;
    r = x * from.prefix * factor / to.prefix;
  }
  return std::isfinite(r) ? slot.SetReal(r) : slot.SetError(kSheetErrorNum);
}

}  // namespace interp
