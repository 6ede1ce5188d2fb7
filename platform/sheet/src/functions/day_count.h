// Day counts of the date and financial functions: the spreadsheet's 30/360 rules and the five
// day-count bases (0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360)
// that YEARFRAC and the securities functions share.
#pragma once
#include <cstdint>
#include <optional>

#include "numfmt/civil_calendar.h"

namespace sheet {

// 30/360 days from `a` to `b` (a not after b): the US (NASD) rule, where the end of February
// counts as the 30th and a 31st at the end only after a 30th or 31st at the start, or the European
// one, where every 31st is the 30th. The 1900 system's 29 February 1900 is its last of February.
int64_t Days360(CivilDay a, CivilDay b, bool european, bool date1904);

// Whether a basis number (already cut to a whole number) is one of the five.
inline bool IsDayBasis(double basis) { return basis >= 0 && basis <= 4; }

// The days from serial `from` to serial `to` counted by a basis: 30/360 for 0 and 4, actual
// days for the others. nullopt outside the calendar.
std::optional<int64_t> BasisDays(int64_t from, int64_t to, int basis, bool date1904);

// The fraction of a year between two whole serials, in either order (YEARFRAC). nullopt outside
// the calendar.
std::optional<double> YearFraction(int64_t s1, int64_t s2, int basis, bool date1904);

}  // namespace sheet
