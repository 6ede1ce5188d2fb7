// The data of CONVERT's unit table (see unit_table.h).
#include "interp/functions/engineering/unit_table.h"

#include <cmath>
#include <string>

namespace interp {

namespace {

// The values are bits, so an entry can accept both families: "bit" and "byte" hold kDecimal |
// kBinary, and FindUnit tests a prefix against them with a bitwise and.
enum Prefixes : unsigned { kNone = 0, kDecimal = 1, kBinary = 2 };

// Names and prefixes are held in the entries, not pointed to: the tables need no relocation when
// the add-in loads and stay in read-only pages that no one touches until CONVERT runs.
struct Entry {
  // Room for nine characters and the terminator, which "survey_mi" fills exactly. A longer name
  // needs a larger array.
  wchar_t name[10];
  Quantity quantity;
  // The size of one unit in the base unit of its quantity. For squares and cubes it is already the
  // squared or cubed size.
  double factor;
  unsigned prefixes = kNone;
  // Applies to the prefix only, never to factor: 2 for areas and 3 for volumes whose name is a
  // power of a length.
  int power = 1;
  // Added after scaling, in base units, for scales whose zero is not the base unit's zero. For "F"
  // it is 273.15 - 17.778 = 255.372, so that 32 degrees become 17.778 + 255.372 = 273.15 kelvin.
  double offset = 0;
};

// Lengths are in metres; the area and volume entries multiply them out, so a change here reaches
// those entries too.
constexpr double kInch = 0.0254, kFoot = 0.3048, kYard = 0.9144, kMile = 1609.344, kNauticalMile = 1852;
// kPica is 1/72 inch and serves "Pica" and "Picapt", while the lower-case "pica" in the table is
// 1/6 inch.
constexpr double kLightYear = 9460730472580800.0, kParsec = 3.08567758149137e16, kPica = kInch / 72;
// kGallon is in cubic metres. kPound is in kilograms although the base unit of mass is the gram,
// hence the factor 1000 in the mass entries; the force and energy entries use it as it is, with
// kGravity, to arrive at newtons and joules.
constexpr double kGallon = 3.785411784e-3, kPound = 0.45359237, kGravity = 9.80665;

using Q = Quantity;

// Base units: gram, metre, second, pascal, newton, joule, watt, tesla, kelvin, cubic metre,
// square metre, bit, metre per second.
constexpr Entry kUnits[] = {
    {L"g", Q::Mass, 1, kDecimal}, {L"sg", Q::Mass, 14593.902937206364}, {L"lbm", Q::Mass, kPound * 1000},
    {L"u", Q::Mass, 1.66053886e-24, kDecimal}, {L"ozm", Q::Mass, kPound * 1000 / 16},
    {L"grain", Q::Mass, 0.06479891}, {L"cwt", Q::Mass, 45359.237}, {L"shweight", Q::Mass, 45359.237},
    {L"uk_cwt", Q::Mass, 50802.34544}, {L"lcwt", Q::Mass, 50802.34544}, {L"hweight", Q::Mass, 50802.34544},
    {L"stone", Q::Mass, 6350.29318}, {L"ton", Q::Mass, 907184.74}, {L"uk_ton", Q::Mass, 1016046.9088},
    {L"LTON", Q::Mass, 1016046.9088}, {L"brton", Q::Mass, 1016046.9088},

    {L"m", Q::Distance, 1, kDecimal}, {L"mi", Q::Distance, kMile}, {L"Nmi", Q::Distance, kNauticalMile},
    {L"in", Q::Distance, kInch}, {L"ft", Q::Distance, kFoot}, {L"yd", Q::Distance, kYard},
    {L"ang", Q::Distance, 1e-10, kDecimal}, {L"ell", Q::Distance, 1.143}, {L"ly", Q::Distance, kLightYear, kDecimal},
    {L"parsec", Q::Distance, kParsec, kDecimal}, {L"pc", Q::Distance, kParsec, kDecimal},
    {L"Picapt", Q::Distance, kPica}, {L"Pica", Q::Distance, kPica}, {L"pica", Q::Distance, kInch / 6},
    {L"survey_mi", Q::Distance, 1609.3472186944373},

    {L"yr", Q::Time, 31557600}, {L"day", Q::Time, 86400}, {L"d", Q::Time, 86400}, {L"hr", Q::Time, 3600},
    {L"mn", Q::Time, 60}, {L"min", Q::Time, 60}, {L"sec", Q::Time, 1, kDecimal}, {L"s", Q::Time, 1, kDecimal},

    {L"Pa", Q::Pressure, 1, kDecimal}, {L"p", Q::Pressure, 1, kDecimal}, {L"atm", Q::Pressure, 101325, kDecimal},
    {L"at", Q::Pressure, 101325, kDecimal}, {L"mmHg", Q::Pressure, 133.322, kDecimal},
    {L"psi", Q::Pressure, 6894.757293168361}, {L"Torr", Q::Pressure, 101325.0 / 760},

    {L"N", Q::Force, 1, kDecimal}, {L"dyn", Q::Force, 1e-5, kDecimal}, {L"dy", Q::Force, 1e-5, kDecimal},
    {L"lbf", Q::Force, kPound * kGravity}, {L"pond", Q::Force, kGravity / 1000, kDecimal},

    {L"J", Q::Energy, 1, kDecimal}, {L"e", Q::Energy, 1e-7, kDecimal}, {L"c", Q::Energy, 4.184, kDecimal},
    {L"cal", Q::Energy, 4.1868, kDecimal}, {L"eV", Q::Energy, 1.60217653e-19, kDecimal},
    {L"ev", Q::Energy, 1.60217653e-19, kDecimal}, {L"HPh", Q::Energy, 2684519.5376961706},
    {L"hh", Q::Energy, 2684519.5376961706}, {L"Wh", Q::Energy, 3600, kDecimal}, {L"wh", Q::Energy, 3600, kDecimal},
    {L"flb", Q::Energy, kFoot * kPound * kGravity}, {L"BTU", Q::Energy, 1055.05585262},
    {L"btu", Q::Energy, 1055.05585262},

    {L"HP", Q::Power, 745.69987158227022}, {L"h", Q::Power, 745.69987158227022}, {L"PS", Q::Power, 735.49875},
    {L"W", Q::Power, 1, kDecimal}, {L"w", Q::Power, 1, kDecimal},

    {L"T", Q::Magnetism, 1, kDecimal}, {L"ga", Q::Magnetism, 1e-4, kDecimal},

    {L"C", Q::Temperature, 1, kNone, 1, 273.15}, {L"cel", Q::Temperature, 1, kNone, 1, 273.15},
    {L"F", Q::Temperature, 5.0 / 9, kNone, 1, 273.15 - 32 * 5.0 / 9},
    {L"fah", Q::Temperature, 5.0 / 9, kNone, 1, 273.15 - 32 * 5.0 / 9},
    {L"K", Q::Temperature, 1, kDecimal}, {L"kel", Q::Temperature, 1, kDecimal},
    {L"Rank", Q::Temperature, 5.0 / 9}, {L"Reau", Q::Temperature, 1.25, kNone, 1, 273.15},

    {L"tsp", Q::Volume, kGallon / 768}, {L"tspm", Q::Volume, 5e-6}, {L"tbs", Q::Volume, kGallon / 256},
    {L"oz", Q::Volume, kGallon / 128}, {L"cup", Q::Volume, kGallon / 16}, {L"pt", Q::Volume, kGallon / 8},
    {L"us_pt", Q::Volume, kGallon / 8}, {L"uk_pt", Q::Volume, 5.6826125e-4}, {L"qt", Q::Volume, kGallon / 4},
    {L"uk_qt", Q::Volume, 1.1365225e-3}, {L"gal", Q::Volume, kGallon}, {L"uk_gal", Q::Volume, 4.54609e-3},
    {L"l", Q::Volume, 1e-3, kDecimal}, {L"L", Q::Volume, 1e-3, kDecimal}, {L"lt", Q::Volume, 1e-3, kDecimal},
    {L"ang3", Q::Volume, 1e-30, kDecimal, 3}, {L"ang^3", Q::Volume, 1e-30, kDecimal, 3},
    {L"barrel", Q::Volume, kGallon * 42}, {L"bushel", Q::Volume, 0.03523907016688},
    {L"ft3", Q::Volume, kFoot * kFoot * kFoot}, {L"ft^3", Q::Volume, kFoot * kFoot * kFoot},
    {L"in3", Q::Volume, kInch * kInch * kInch}, {L"in^3", Q::Volume, kInch * kInch * kInch},
    {L"ly3", Q::Volume, kLightYear * kLightYear * kLightYear, kDecimal, 3},
    {L"ly^3", Q::Volume, kLightYear * kLightYear * kLightYear, kDecimal, 3},
    {L"m3", Q::Volume, 1, kDecimal, 3}, {L"m^3", Q::Volume, 1, kDecimal, 3},
    {L"mi3", Q::Volume, kMile * kMile * kMile}, {L"mi^3", Q::Volume, kMile * kMile * kMile},
    {L"yd3", Q::Volume, kYard * kYard * kYard}, {L"yd^3", Q::Volume, kYard * kYard * kYard},
    {L"Nmi3", Q::Volume, kNauticalMile * kNauticalMile * kNauticalMile},
    {L"Nmi^3", Q::Volume, kNauticalMile * kNauticalMile * kNauticalMile},
    {L"Picapt3", Q::Volume, kPica * kPica * kPica}, {L"Picapt^3", Q::Volume, kPica * kPica * kPica},
    {L"Pica3", Q::Volume, kPica * kPica * kPica}, {L"Pica^3", Q::Volume, kPica * kPica * kPica},
    {L"GRT", Q::Volume, 2.8316846592}, {L"regton", Q::Volume, 2.8316846592}, {L"MTON", Q::Volume, 1.13267386368},

    {L"uk_acre", Q::Area, 4046.8564224}, {L"us_acre", Q::Area, 4046.872609874252},
    {L"ang2", Q::Area, 1e-20, kDecimal, 2}, {L"ang^2", Q::Area, 1e-20, kDecimal, 2}, {L"ar", Q::Area, 100, kDecimal},
    {L"ft2", Q::Area, kFoot * kFoot}, {L"ft^2", Q::Area, kFoot * kFoot}, {L"ha", Q::Area, 10000},
    {L"in2", Q::Area, kInch * kInch}, {L"in^2", Q::Area, kInch * kInch},
    {L"ly2", Q::Area, kLightYear * kLightYear, kDecimal, 2}, {L"ly^2", Q::Area, kLightYear * kLightYear, kDecimal, 2},
    {L"m2", Q::Area, 1, kDecimal, 2}, {L"m^2", Q::Area, 1, kDecimal, 2}, {L"Morgen", Q::Area, 2500},
    {L"mi2", Q::Area, kMile * kMile}, {L"mi^2", Q::Area, kMile * kMile},
    {L"Nmi2", Q::Area, kNauticalMile * kNauticalMile}, {L"Nmi^2", Q::Area, kNauticalMile * kNauticalMile},
    {L"Picapt2", Q::Area, kPica * kPica}, {L"Picapt^2", Q::Area, kPica * kPica}, {L"Pica2", Q::Area, kPica * kPica},
    {L"Pica^2", Q::Area, kPica * kPica}, {L"yd2", Q::Area, kYard * kYard}, {L"yd^2", Q::Area, kYard * kYard},

    {L"bit", Q::Information, 1, kDecimal | kBinary}, {L"byte", Q::Information, 8, kDecimal | kBinary},

    {L"admkn", Q::Speed, 1853.184 / 3600}, {L"kn", Q::Speed, kNauticalMile / 3600},
    {L"m/h", Q::Speed, 1.0 / 3600, kDecimal}, {L"m/hr", Q::Speed, 1.0 / 3600, kDecimal},
    {L"m/s", Q::Speed, 1, kDecimal}, {L"m/sec", Q::Speed, 1, kDecimal}, {L"mph", Q::Speed, kMile / 3600},
};

struct Prefix {
  // Two characters and the terminator, enough for "da" and the binary prefixes.
  wchar_t text[3];
  double factor;
  // Selects the flag that an entry must carry to take this prefix, kBinary if true and kDecimal if
  // false.
  bool binary;
};

// FindUnit tries these in order and takes the first that leaves a unit accepting it. "da" and "e"
// are both ten, and the binary factors are powers of 1024, which a double holds exactly.
constexpr Prefix kPrefixes[] = {
    {L"Y", 1e24, false}, {L"Z", 1e21, false}, {L"E", 1e18, false}, {L"P", 1e15, false}, {L"T", 1e12, false},
    {L"G", 1e9, false},  {L"M", 1e6, false},  {L"k", 1e3, false},  {L"h", 1e2, false},  {L"da", 1e1, false},
    {L"e", 1e1, false},  {L"d", 1e-1, false}, {L"c", 1e-2, false}, {L"m", 1e-3, false}, {L"u", 1e-6, false},
    {L"n", 1e-9, false}, {L"p", 1e-12, false}, {L"f", 1e-15, false}, {L"a", 1e-18, false}, {L"z", 1e-21, false},
    {L"y", 1e-24, false}, {L"ki", 1024.0, true}, {L"Mi", 1048576.0, true}, {L"Gi", 1073741824.0, true},
    {L"Ti", 1099511627776.0, true}, {L"Pi", 1125899906842624.0, true}, {L"Ei", 1152921504606846976.0, true},
    {L"Zi", 1180591620717411303424.0, true}, {L"Yi", 1208925819614629174706176.0, true},
};

// The match is exact and case matters: "C" is a temperature and "c" an energy. The pointer leads
// into the constant table, so it stays valid and nobody has to free it.
const Entry* FindPlain(std::wstring_view name) {
  for (const Entry& e : kUnits)
    if (name == e.name) return &e;
  return nullptr;
}

// The offset is not scaled with the prefix. That holds because each entry with an offset takes no
// prefix; one that did would need its own treatment here.
Unit ToUnit(const Entry& e, double scale) {
  // A prefix of a square or a cube is squared or cubed with it (km2 is a million m2).
  return {e.quantity, e.factor * std::pow(scale, e.power), e.offset};
}

}  // namespace

// The whole name is tried before any prefix is split off, so "pc" is the distance of that name and
// not the prefix "p" on the energy unit "c". The result is empty if no reading fits, which
// EvalConvert turns into #N/A.
std::optional<Unit> FindUnit(std::wstring_view name) {
  if (const Entry* e = FindPlain(name)) return ToUnit(*e, 1);
  for (const Prefix& p : kPrefixes) {
    const std::wstring_view text = p.text;
    // At least one character must remain after the prefix, so a prefix alone names no unit.
    if (name.size() <= text.size() || name.substr(0, text.size()) != text) continue;
    const Entry* e = FindPlain(name.substr(text.size()));
    // A miss only moves on to the next prefix. "dang" fails as "da" with "ng" and is then found as
    // "d" with "ang"; "kft" finds "ft", but that entry takes no prefix, so the search ends empty.
    if (e && (e->prefixes & (p.binary ? kBinary : kDecimal))) return ToUnit(*e, p.factor);
  }
  return std::nullopt;
}

// The value goes to the base unit, factor first and offset second, and comes back in the reverse
// order. 212 F is 117.778 + 255.372 = 373.15 kelvin, less 273.15 is 100 C. The quantities are not
// compared here, so the caller must have checked that they agree, and an overflow is returned as
// it is.
double ConvertUnits(double value, const Unit& from, const Unit& to) {
  return (value * from.factor + from.offset - to.offset) / to.factor;
}

}  // namespace interp
