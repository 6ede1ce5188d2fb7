// The units CONVERT knows, as the spreadsheet documents them: each with its quantity and its size
// in the quantity's base unit, and whether it takes the decimal (k, M, m, u, ...) and binary (ki,
// Mi, ...) prefixes. The table itself is data (unit_table.cpp).
#pragma once
#include <optional>
#include <string_view>

namespace interp {

enum class Quantity { Mass, Distance, Time, Pressure, Force, Energy, Power, Magnetism, Temperature, Volume, Area,
                      Information, Speed };

struct Unit {
  Quantity quantity;
  double factor;      // in the base unit: base = value * factor + offset
  double offset = 0;  // temperatures only (the base is the kelvin)
};

// A unit name as CONVERT reads it (case matters), prefix included; nullopt when unknown.
std::optional<Unit> FindUnit(std::wstring_view name);

double ConvertUnits(double value, const Unit& from, const Unit& to);

}  // namespace interp
