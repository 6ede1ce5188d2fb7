// The data of CONVERT's unit table (see unit_table.h).
#include "interp/functions/engineering/unit_table.h"

namespace interp {

namespace {

using G = UnitGroup;
using P = PrefixRule;

constexpr UnitRow kUnits[] = {
    {L"g", G::Mass, 1, P::Both, L""},
    {L"sg", G::Mass, 14593.8424189287, P::None, L""},
    {L"lbm", G::Mass, 453.592309748811, P::None, L""},
    {L"u", G::Mass, 1.66053100460465E-24, P::Both, L""},
    {L"ozm", G::Mass, 28.3495152079732, P::None, L""},
    {L"m", G::Distance, 1, P::Both, L""},
    {L"mi", G::Distance, 1609.344, P::None, L""},
    {L"Nmi", G::Distance, 1852, P::None, L""},
    {L"in", G::Distance, 0.0254, P::None, L""},
    {L"ft", G::Distance, 0.3048, P::None, L""},
    {L"yd", G::Distance, 0.9144000003, P::None, L""},
    {L"ang", G::Distance, 1E-10, P::Both, L""},
    {L"Pica", G::Distance, 0.0003527777777778, P::None, L""},
    {L"sec", G::Time, 1, P::Both, L""},
    {L"yr", G::Time, 31557600, P::None, L""},
    {L"day", G::Time, 86400, P::None, L""},
    {L"hr", G::Time, 3600, P::None, L""},
    {L"mn", G::Time, 60, P::None, L""},
    {L"Pa", G::Pressure, 1, P::Both, L"p"},
    {L"p", G::Pressure, 1, P::Both, L"Pa"},
    {L"atm", G::Pressure, 101324.996583, P::Both, L"at"},
    {L"at", G::Pressure, 101324.996583, P::Both, L"atm"},
    {L"mmHg", G::Pressure, 133.322363925, P::Both, L""},
    {L"N", G::Force, 1, P::Both, L""},
    {L"dyn", G::Force, 1E-05, P::Both, L"dy"},
    {L"dy", G::Force, 1E-05, P::Both, L"dyn"},
    {L"lbf", G::Force, 4.448222, P::None, L""},
    {L"J", G::Energy, 1, P::Both, L""},
    {L"e", G::Energy, 1.000000480657E-07, P::Both, L""},
    {L"c", G::Energy, 4.18399101363672, P::Both, L""},
    {L"cal", G::Energy, 4.18679484613929, P::Both, L""},
    {L"eV", G::Energy, 1.60219000146921E-19, P::Both, L"ev"},
    {L"ev", G::Energy, 1.60219000146921E-19, P::Both, L"eV"},
    {L"HPh", G::Energy, 2684517.4131617, P::None, L"hh"},
    {L"hh", G::Energy, 2684517.4131617, P::ToOnly, L"HPh"},
    {L"Wh", G::Energy, 3599.9982055472, P::Both, L"wh"},
    {L"wh", G::Energy, 3599.9982055472, P::Both, L"Wh"},
    {L"flb", G::Energy, 0.0421400003236424, P::None, L""},
    {L"BTU", G::Energy, 1055.05813786749, P::None, L"btu"},
    {L"btu", G::Energy, 1055.05813786749, P::None, L"BTU"},
    {L"W", G::Power, 1, P::Both, L"w"},
    {L"w", G::Power, 1, P::Both, L"W"},
    {L"HP", G::Power, 745.701, P::ToFromSameKind, L"h"},
    {L"h", G::Power, 745.701, P::ToOnly, L"HP"},
    {L"T", G::Magnetism, 1, P::Both, L""},
    {L"ga", G::Magnetism, 0.0001, P::Both, L""},
    {L"C", G::Temperature, 0, P::None, L"cel"},
    {L"cel", G::Temperature, 0, P::None, L"C"},
    {L"F", G::Temperature, 0, P::None, L"fah"},
    {L"fah", G::Temperature, 0, P::None, L"F"},
    {L"K", G::Temperature, 0, P::Both, L"kel"},
    {L"kel", G::Temperature, 0, P::Both, L"K"},
    {L"l", G::Liquid, 1, P::Both, L"lt"},
    {L"lt", G::Liquid, 1, P::Both, L"l"},
    {L"tsp", G::Liquid, 0.0049299940840071, P::None, L""},
    {L"tbs", G::Liquid, 0.0147899822520213, P::None, L""},
    {L"oz", G::Liquid, 0.0295799645040426, P::None, L""},
    {L"cup", G::Liquid, 0.236639716032341, P::None, L""},
    {L"pt", G::Liquid, 0.473279432064682, P::None, L"us_pt"},
    {L"us_pt", G::Liquid, 0.473279432064682, P::None, L"pt"},
    {L"uk_pt", G::Liquid, 0.5684085979096831, P::None, L""},
    {L"qt", G::Liquid, 0.946558864129363, P::None, L""},
    {L"gal", G::Liquid, 3.78623545651745, P::None, L""},
};

constexpr ExactPair kExactPairs[] = {
    {L"yd", L"ft", 3},
    {L"ft", L"yd", 1.0 / 3},
    {L"yd", L"in", 36},
    {L"yd", L"Pica", 2592},
    {L"Pica", L"yd", 1.0 / 2592},
};

constexpr MetricPrefix kPrefixes[] = {
    {L'E', 1E18}, {L'P', 1E15}, {L'T', 1E12}, {L'G', 1E9},  {L'M', 1E6},   {L'k', 1E3},   {L'h', 1E2},   {L'e', 1E1},
    {L'd', 1E-1}, {L'c', 1E-2}, {L'm', 1E-3}, {L'u', 1E-6}, {L'n', 1E-9}, {L'p', 1E-12}, {L'f', 1E-15}, {L'a', 1E-18},
};

}  // namespace

std::span<const UnitRow> UnitTable() { return kUnits; }
std::span<const ExactPair> ExactUnitPairs() { return kExactPairs; }
std::span<const MetricPrefix> MetricPrefixes() { return kPrefixes; }

bool IsPrefixException(std::wstring_view t) {
  if (t.size() < 2) return true;
  switch (t[0]) {
    case L'P':
      return t == L"Pa" || t == L"Pica";
    case L'k':
      return t == L"kel";
    case L'h':
      return t[1] == L'r' || t[1] == L'h';
    case L'e':
      return t[1] == L'V' || t[1] == L'v';
    case L'd':
      return t == L"dy" || t == L"dyn" || t == L"day";
    case L'c':
      return t == L"cup" || t == L"cal" || t == L"cel";
    case L'm':
      return t == L"mi" || t == L"mn" || t == L"mmHg";
    case L'u':
      return t.size() == 5 && (t[1] == L'k' || t.substr(1, 2) == L"s_");
    case L'p':
      return t == L"pt";
    case L'f':
      return t == L"ft" || t == L"flb" || t == L"fah";
    case L'a':
      return t == L"at" || t == L"ang" || t == L"atm";
    default:
      return false;
  }
}

}  // namespace interp
