// The unit vocabulary of CONVERT: 63 case-sensitive names in ten groups, each with its factor in
// the group's first unit and the sides on which it takes a metric prefix, and the prefixes with
// the texts that are unit names rather than prefix and name. The table itself is data
// (unit_table.cpp).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace interp {

enum class UnitGroup { Mass, Distance, Time, Pressure, Force, Energy, Power, Magnetism, Temperature, Liquid };

// Where a unit takes a prefix.
enum class PrefixRule : uint8_t {
  None,           // never
  Both,           // as from_unit and as to_unit
  ToOnly,         // as to_unit only
  ToFromSameKind  // as to_unit only, when the from_unit is this unit or its alias
};

struct UnitRow {
  std::wstring_view name;
  UnitGroup group;
  double factor;  // one unit in the group's first unit (temperatures: unused)
  PrefixRule prefix;
  std::wstring_view alias;  // the other name of the same unit, empty when none
};

// The ordered pairs whose factor is exact rather than F(from) / F(to).
struct ExactPair {
  std::wstring_view from, to;
  double factor;
};

struct MetricPrefix {
  wchar_t letter;
  double factor;
};

std::span<const UnitRow> UnitTable();
std::span<const ExactPair> ExactUnitPairs();
std::span<const MetricPrefix> MetricPrefixes();
// Whether a text starting with a prefix letter is nevertheless a unit name as a whole.
bool IsPrefixException(std::wstring_view text);

}  // namespace interp
