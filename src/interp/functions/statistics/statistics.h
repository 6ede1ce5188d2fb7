// The statistical worksheet functions. Each takes the call as the dispatch hands it over and
// returns its value (in the context's result slot). The functions with a skip flag are also
// called by SUBTOTAL, which sets the flag to leave out the cells it marked.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

// Counting and conditional statistics.
const TypedValue& EvalCount(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalCountA(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalCountIf(const FunctionCall& call);
const TypedValue& EvalCountIfs(const FunctionCall& call);
const TypedValue& EvalAverageIf(const FunctionCall& call);
const TypedValue& EvalAverageIfs(const FunctionCall& call);
const TypedValue& EvalFrequency(const FunctionCall& call);

// Means, moments and extremes.
const TypedValue& EvalAverage(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalAverageA(const FunctionCall& call);
const TypedValue& EvalVar(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalVarP(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalVarA(const FunctionCall& call);
const TypedValue& EvalVarPA(const FunctionCall& call);
const TypedValue& EvalStdev(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalStdevP(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalStdevA(const FunctionCall& call);
const TypedValue& EvalStdevPA(const FunctionCall& call);
const TypedValue& EvalDevSq(const FunctionCall& call);
const TypedValue& EvalAveDev(const FunctionCall& call);
const TypedValue& EvalGeoMean(const FunctionCall& call);
const TypedValue& EvalHarMean(const FunctionCall& call);
const TypedValue& EvalKurt(const FunctionCall& call);
const TypedValue& EvalSkew(const FunctionCall& call);
const TypedValue& EvalMax(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalMin(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalMaxA(const FunctionCall& call);
const TypedValue& EvalMinA(const FunctionCall& call);

// Order statistics.
const TypedValue& EvalMedian(const FunctionCall& call);
const TypedValue& EvalLarge(const FunctionCall& call);
const TypedValue& EvalSmall(const FunctionCall& call);
const TypedValue& EvalMode(const FunctionCall& call);
const TypedValue& EvalPercentile(const FunctionCall& call);
const TypedValue& EvalPercentRank(const FunctionCall& call);
const TypedValue& EvalQuartile(const FunctionCall& call);
const TypedValue& EvalRank(const FunctionCall& call);
const TypedValue& EvalTrimMean(const FunctionCall& call);
const TypedValue& EvalProb(const FunctionCall& call);

// Paired data and least squares.
const TypedValue& EvalCorrel(const FunctionCall& call);
const TypedValue& EvalCovar(const FunctionCall& call);
const TypedValue& EvalPearson(const FunctionCall& call);
const TypedValue& EvalRsq(const FunctionCall& call);
const TypedValue& EvalSlope(const FunctionCall& call);
const TypedValue& EvalIntercept(const FunctionCall& call);
const TypedValue& EvalSteyx(const FunctionCall& call);
const TypedValue& EvalForecast(const FunctionCall& call);
const TypedValue& EvalLinest(const FunctionCall& call);
const TypedValue& EvalLogest(const FunctionCall& call);
const TypedValue& EvalTrend(const FunctionCall& call);
const TypedValue& EvalGrowth(const FunctionCall& call);

// Distributions on plain numbers.
const TypedValue& EvalBetaDist(const FunctionCall& call);
const TypedValue& EvalBetaInv(const FunctionCall& call);
const TypedValue& EvalBinomDist(const FunctionCall& call);
const TypedValue& EvalCritBinom(const FunctionCall& call);
const TypedValue& EvalHypGeomDist(const FunctionCall& call);
const TypedValue& EvalChiDist(const FunctionCall& call);
const TypedValue& EvalChiInv(const FunctionCall& call);
const TypedValue& EvalFDist(const FunctionCall& call);
const TypedValue& EvalFInv(const FunctionCall& call);
const TypedValue& EvalGammaDist(const FunctionCall& call);
const TypedValue& EvalGammaInv(const FunctionCall& call);
const TypedValue& EvalGammaLn(const FunctionCall& call);
const TypedValue& EvalConfidence(const FunctionCall& call);
const TypedValue& EvalNormDist(const FunctionCall& call);
const TypedValue& EvalNormInv(const FunctionCall& call);
const TypedValue& EvalNormSDist(const FunctionCall& call);
const TypedValue& EvalNormSInv(const FunctionCall& call);
const TypedValue& EvalLogNormDist(const FunctionCall& call);
const TypedValue& EvalTDist(const FunctionCall& call);
const TypedValue& EvalTInv(const FunctionCall& call);
const TypedValue& EvalPermut(const FunctionCall& call);

// Tests over samples.
const TypedValue& EvalChiTest(const FunctionCall& call);
// Puts the larger variance over the smaller, so swapping the samples gives the same two-tailed
// probability. Each sample needs at least two numbers, else #DIV/0!.
const TypedValue& EvalFTest(const FunctionCall& call);
// The third argument is the number of tails, 1 or 2, and the fourth the type: 1 paired, 2 pooled
// variance, 3 separate variances. Both are truncated, and other values give #NUM!.
const TypedValue& EvalTTest(const FunctionCall& call);
// Takes the sample, the tested mean and an optional deviation. The result is the upper tail, so a
// sample mean far below the tested one gives a probability near 1.
const TypedValue& EvalZTest(const FunctionCall& call);

// Distributions in the value arithmetic (every value kind).
const TypedValue& EvalExponDist(const FunctionCall& call);
// Needs x strictly between -1 and 1, since the result is infinite at both ends; outside, #NUM!.
const TypedValue& EvalFisher(const FunctionCall& call);
// Makes no domain check of its own, because the hyperbolic tangent is defined for every real
// number.
const TypedValue& EvalFisherInv(const FunctionCall& call);
// Failures must be at least 0 and successes at least 1, checked before both are truncated; p lies
// strictly between 0 and 1. For 2 failures, 3 successes and p = 0.5 the result is 6 * 0.5^5 =
// 0.1875.
const TypedValue& EvalNegBinomDist(const FunctionCall& call);
// The count is truncated, and a mean of 0 is allowed. A plain mean or a trial vector uses closed
// formulas. For other kinds the cumulative form adds k + 1 terms, so counts above 100000 give
// #NUM!.
const TypedValue& EvalPoisson(const FunctionCall& call);
// A plain x of 0 is handled apart: the cumulative form gives 0, and the density gives 0 for alpha
// above 1, 1 / beta at 1 and #NUM! below. A trial vector with some x at or below 0 is refused.
const TypedValue& EvalWeibull(const FunctionCall& call);
// Computes exp(mean + sd * z), where z is the normal quantile of p. The probability must be a
// plain number strictly between 0 and 1; p = 0.5 gives z = 0 and so exp(mean).
const TypedValue& EvalLogInv(const FunctionCall& call);
// Computes (x - mean) / sd and needs sd above 0, else #NUM!. With x = 7, mean 5 and sd 4 the
// result is 0.5. Unlike EvalLogInv it makes no structure merge first and leaves such arguments to
// the arithmetic.
const TypedValue& EvalStandardize(const FunctionCall& call);

}  // namespace interp
