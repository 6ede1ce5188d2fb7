// What the statistical function families share: the reading of their arguments (the "A" rule of
// AVERAGEA and its kin, paired data), moments of a sample, and the tables of the distribution and
// regression families, which the statistical family's table takes in.
#pragma once
#include <optional>
#include <span>
#include <vector>

#include "sheet/functions.h"

namespace sheet::stats {

// The numbers of arguments [from, to) read as AVERAGEA does: in references and arrays numbers
// count, TRUE is 1, FALSE and texts are 0 and blanks are left out; a direct argument is coerced
// (a text that is no number is #VALUE!). The first error, in argument order, is returned.
std::optional<ErrorCode> CollectA(const CallContext& c, size_t from, size_t to, std::vector<double>& out);

// The positions of two value arrays where both hold numbers. Arrays of different sizes are #N/A;
// an error in either (the first of y, then of x) is the result.
std::optional<ErrorCode> CollectPairs(const ValueArray& y, const ValueArray& x, std::vector<double>& ys,
                                      std::vector<double>& xs);

// The same for two operands as evaluated: two references of one area each are read cell by stored
// cell (whole columns cost their used cells), other operands as arrays.
std::optional<ErrorCode> ReadPairs(const Operand& y, const Operand& x, std::vector<double>& ys,
                                   std::vector<double>& xs);

// The first error of an array, if any.
std::optional<ErrorCode> FirstError(const ValueArray& a);

// The numbers of an array, other values left out.
std::vector<double> NumbersOf(const ValueArray& a);

double Mean(std::span<const double> x);
// Sum of (x - mean)^2, two passes.
double SquaredDeviations(std::span<const double> x);

// The sums of paired data about their means.
struct PairSums {
  double n = 0, meanX = 0, meanY = 0, sxx = 0, syy = 0, sxy = 0;
};
PairSums SumsOf(std::span<const double> ys, std::span<const double> xs);

// The order statistics of a list of numbers, as MEDIAN, MODE.SNGL, LARGE, SMALL, PERCENTILE.INC,
// QUARTILE.INC, PERCENTILE.EXC and QUARTILE.EXC compute them (k: the second argument, where one is
// taken); AGGREGATE shares them.
enum class OrderKind { Median, Mode, Large, Small, PercentileInc, QuartileInc, PercentileExc, QuartileExc };
Value OrderStatistic(OrderKind kind, std::vector<double> x, double k);

std::span<const BuiltinDef> DistributionFunctions();
std::span<const BuiltinDef> RegressionFunctions();

}  // namespace sheet::stats
