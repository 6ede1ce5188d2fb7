// Functions that newer spreadsheet versions added after the file format was first published:
// files store their names with the "_xlfn." prefix (and "_xlfn._xlws." for the few that are
// worksheet-only), so that older readers see an unknown function instead of a wrong one.
#include "xlsx/formula_io.h"

#include <algorithm>
#include <array>

namespace sheet::xlsx {

namespace {

// Sorted: looked up by binary search.
constexpr std::array<std::wstring_view, 138> kFutureFunctions = {
    L"ACOT", L"ACOTH", L"AGGREGATE", L"ARABIC", L"ARRAYTOTEXT", L"BASE", L"BETA.DIST", L"BETA.INV",
    L"BINOM.DIST", L"BINOM.DIST.RANGE", L"BINOM.INV", L"BITAND", L"BITLSHIFT", L"BITOR", L"BITRSHIFT",
    L"BITXOR", L"BYCOL", L"BYROW", L"CEILING.MATH", L"CEILING.PRECISE", L"CHISQ.DIST", L"CHISQ.DIST.RT",
    L"CHISQ.INV", L"CHISQ.INV.RT", L"CHISQ.TEST", L"CHOOSECOLS", L"CHOOSEROWS", L"COMBINA", L"CONCAT",
    L"CONFIDENCE.NORM", L"CONFIDENCE.T", L"COT", L"COTH", L"COVARIANCE.P", L"COVARIANCE.S", L"CSC", L"CSCH",
    L"DAYS", L"DECIMAL", L"DROP", L"ENCODEURL", L"ERF.PRECISE", L"ERFC.PRECISE", L"EXPAND", L"EXPON.DIST",
    L"F.DIST", L"F.DIST.RT", L"F.INV", L"F.INV.RT", L"F.TEST", L"FILTERXML", L"FLOOR.MATH", L"FLOOR.PRECISE",
    L"FORECAST.LINEAR", L"FORMULATEXT", L"GAMMA", L"GAMMA.DIST", L"GAMMA.INV", L"GAMMALN.PRECISE", L"GAUSS",
    L"HSTACK", L"HYPGEOM.DIST", L"IFNA", L"IFS", L"IMAGE", L"ISFORMULA", L"ISOMITTED", L"ISOWEEKNUM",
    L"LAMBDA", L"LET", L"LOGNORM.DIST", L"LOGNORM.INV", L"MAKEARRAY", L"MAP", L"MAXIFS", L"MINIFS",
    L"MODE.MULT", L"MODE.SNGL", L"NEGBINOM.DIST", L"NETWORKDAYS.INTL", L"NORM.DIST", L"NORM.INV",
    L"NORM.S.DIST", L"NORM.S.INV", L"NUMBERVALUE", L"PDURATION", L"PERCENTILE.EXC", L"PERCENTILE.INC",
    L"PERCENTRANK.EXC", L"PERCENTRANK.INC", L"PERMUTATIONA", L"PHI", L"POISSON.DIST", L"QUARTILE.EXC",
    L"QUARTILE.INC", L"RANDARRAY", L"RANK.AVG", L"RANK.EQ", L"REDUCE", L"RRI", L"SCAN", L"SEC", L"SECH",
    L"SEQUENCE", L"SHEET", L"SHEETS", L"SKEW.P", L"SORTBY", L"STDEV.P", L"STDEV.S", L"SWITCH", L"T.DIST",
    L"T.DIST.2T", L"T.DIST.RT", L"T.INV", L"T.INV.2T", L"T.TEST", L"TAKE", L"TEXTAFTER", L"TEXTBEFORE",
    L"TEXTJOIN", L"TEXTSPLIT", L"TOCOL", L"TOROW", L"UNICHAR", L"UNICODE", L"UNIQUE", L"VAR.P", L"VAR.S",
    L"VSTACK", L"WEIBULL.DIST", L"WORKDAY.INTL", L"WRAPCOLS", L"WRAPROWS", L"XLOOKUP", L"XMATCH", L"XOR", L"Z.TEST",
};

// Worksheet-only functions: "_xlfn._xlws.".
constexpr std::array<std::wstring_view, 2> kWorksheetOnly = {L"FILTER", L"SORT"};

}  // namespace

std::wstring_view FilePrefixOf(std::wstring_view upperName) {
  if (std::find(kWorksheetOnly.begin(), kWorksheetOnly.end(), upperName) != kWorksheetOnly.end())
    return L"_xlfn._xlws.";
  if (std::binary_search(kFutureFunctions.begin(), kFutureFunctions.end(), upperName)) return L"_xlfn.";
  return {};
}

}  // namespace sheet::xlsx
