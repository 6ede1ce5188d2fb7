// Statistics of the trial values of a simulated quantity (the add-in's own statistic functions
// and the cb. result functions): the sample is gathered from the first argument (trial values, a
// number, or the numbers of a range) and handed to a sample-statistics kernel.
#include "interp/uncertainty/functions/simulation_statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interp/functions/core/argument_flattening.h"
#include "interp/uncertainty/sample_statistics.h"

namespace interp::simulation {

namespace {

// The spreadsheet's last row: no column of bin counts is longer.
constexpr int32_t kMaxBins = 1048576;

// A one-based sample: element 0 of v is a filler and the values sit at 1 to n(). The kernels are
// therefore called with zeroBased false, and v must hold at least the filler or n() would be -1.
struct Sample {
  NumberArray v;
  int n() const { return static_cast<int>(v.size()) - 1; }
  const double* data() const { return v.data(); }
};

// The sample of an argument; false when the slot holds the error to return.
bool Gather(C call, const TypedValue& argument, Sample& s) {
  // An error status is returned as it stands, before s is used. A vector left empty gets its
  // filler element next, so an argument without numbers becomes a sample with n() equal to 0.
  const TypedValue& status = FlattenNumbers(argument, kFlattenSkipText, s.v, call.context, true);
  if (status.kind() == kKindError) return false;
  if (s.v.empty()) s.v.push_back(0);
  return true;
}

// Turns a kernel's NaN or infinity into a sheet error, which lets callers pass kNaN to mean that
// no answer exists.
R Finite(C call, double x, int32_t error = kSheetErrorNum) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  return std::isfinite(x) ? slot.SetReal(x) : slot.SetError(error);
}

// A numeric parameter after the sample: its error, #NUM! for a kind above Real, else its value.
bool NumericParameter(C call, int32_t i, double& x) {
  if (!ScalarOrAnswer(call, call.arg(i), kSheetErrorNum)) return false;
  x = call.arg(i).real();
  return true;
}

using Kernel = double (*)(int, const double*, bool);

struct OneArgument {
  int16_t id;
  Kernel kernel;
};

// Has the Kernel signature so that it can stand in the table below beside the library kernels.
double Range(int n, const double* v, bool zeroBased) { return ArrayMax(n, v, zeroBased) - ArrayMin(n, v, zeroBased); }

// Statistics that need nothing but the sample. EvalSimulationStatistic searches this table by id
// before the next one, and it never calls these kernels with an empty sample.
const OneArgument kOneArgument[] = {
    {1340, SampleKurtosis}, {1341, ArrayMax},       {1342, ArrayMean},    {1343, ArrayMin},
    {1344, ArrayMode},      {1346, Range},          {1347, SampleSkewness}, {1348, SampleStdDev},
    {1350, SampleVariance}, {1370, MeanAbsoluteDeviation},
};

using ParameterKernel = double (*)(int, const double*, bool, double);

struct WithParameter {
  int16_t id;
  ParameterKernel kernel;
};

// Statistics that take one number after the sample. The percentile's p is clamped, so 1.3 is read
// as 1 instead of being refused; the other kernels get the number unchanged.
const WithParameter kWithParameter[] = {
    {1345, [](int n, const double* v, bool z, double p) { return ArrayPercentile(n, v, z, std::clamp(p, 0.0, 1.0)); }},
    {1349, FractionAtOrBelow},
    {1375, UpperSemiDeviation},
    {1376, UpperSemiMoment},
    {1378, ValueAtRisk},
    {1379, ConditionalValueAtRisk},
};

// A confidence level: a scalar (#VALUE! otherwise) strictly between 0 and 1 (#NUM! otherwise).
bool Level(C call, int32_t i, double& c) {
  if (i >= call.count || !IsScalar(call.arg(i))) {
    Fail(call, kSheetErrorValue);
    return false;
  }
  c = call.arg(i).real();
  // The condition is negated so that NaN, which fails both comparisons, is refused as well.
  if (!(c > 0 && c < 1)) {
    Fail(call, kSheetErrorNum);
    return false;
  }
  return true;
}

// Picks one trial value by its one-based number. With no number, or with one that truncates to 0,
// the whole first argument is passed back; for a sample of 5, 2.9 gives value 2 and 6 gives #NUM!.
R Data(C call, const Sample& s) {
  if (call.count < 2) return Pass(call, call.arg(0));
  double x = 0;
  if (!NumericParameter(call, 1, x)) return Slot(call);
  const int32_t k = Truncate32(x);
  if (k < 0 || k > s.n()) return Fail(call, kSheetErrorNum);
  if (k == 0) return Pass(call, call.arg(0));
  return Finite(call, s.v[static_cast<size_t>(k)]);
}

R Frequency(C call, const Sample& s) {
  std::vector<double> bounds(1, 0.0);
  const TypedValue& bins = call.count > 2 ? call.arg(2) : call.arg(1);
  if (call.count < 3) return Fail(call, kSheetErrorNum);
  if (IsScalar(bins)) {
    const int32_t d = Truncate32(bins.real());
    if (d <= 0) return Fail(call, kSheetErrorNum);
    // One bin holds the whole sample, so the count comes back as a plain Integer and the type
    // argument is not read.
    if (d == 1) return Integer(call, s.n());
    if (d > kMaxBins) return Fail(call, kSheetErrorNum);
    const double min = ArrayMin(s.n(), s.data(), false), max = ArrayMax(s.n(), s.data(), false);
    // d equal bins need only d - 1 inner bounds: min 0, max 10 and d = 5 give 2, 4, 6 and 8.
    for (int32_t i = 1; i < d; ++i) bounds.push_back(min + (max - min) * i / d);
  } else {
    Sample given;
    if (!Gather(call, bins, given)) return Slot(call);
    // n bounds split the line into n + 1 bins, and each bin takes a row of the result, hence the
    // extra one in the limit.
    if (given.n() + 1 > kMaxBins) return Fail(call, kSheetErrorNum);
    bounds = given.v;
  }
  double type = 0;
  if (!NumericParameter(call, 1, type)) return Slot(call);
  // b leaves out the filler in bounds. counts needs b + 1 bins plus its own unused element 0, so 4
  // bounds make 6 elements.
  const int32_t b = static_cast<int32_t>(bounds.size()) - 1;
  std::vector<int32_t> counts(static_cast<size_t>(b) + 2, 0);
  if (s.n() == 0 ||
      !FrequencyCounts(s.n(), s.data(), Truncate32(type), b + 1, bounds.data(), counts.data(), false))
    return Fail(call, kSheetErrorNum);
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (!slot.ResizeRange(b + 1, 1)) return slot.SetError(kSheetErrorValue);
  // The one-based counts move to zero-based rows: counts[1] goes to row 0 and counts[b + 1] to row
  // b.
  for (int32_t k = 1; k <= b + 1; ++k) slot.Element(k - 1, 0).SetInteger(counts[static_cast<size_t>(k)]);
  return slot;
}

}  // namespace

// The two steps cannot both apply: StructureStep answers only when the trial count is 0, and
// ScanRunning requires it to be above 0. A false result means that the caller must go on to gather
// and compute.
bool StatisticEntry(C call) {
  if (StructureStep(call)) return true;
  if (ScanRunning(call)) {
    if (AnyArgumentHasKind(call.count, call.arguments, kKindDependency))
      EmptyDependency(call);
    else
      Integer(call, 0);
    return true;
  }
  return false;
}

R EvalSimulationStatistic(C call) {
  if (StatisticEntry(call)) return Slot(call);
  const int16_t id = call.id;
  double c = 0, w = 0;
  // The confidence functions check their level before they gather.
  if (id == 1374 || id == 1377 || id == 1371) {
    if (!Level(call, 1, c)) return Slot(call);
    if (id == 1371) {
      if (call.count < 3 || !IsScalar(call.arg(2))) return Fail(call, kSheetErrorValue);
      w = call.arg(2).real();
    }
  }
  Sample s;
  if (!Gather(call, call.arg(0), s)) return Slot(call);
  const int n = s.n();
  // Both table searches return on a match, so the switch below sees only ids that need another
  // sample, a level or a result of their own shape.
  for (const OneArgument& f : kOneArgument)
    if (f.id == id) {
      // An empty sample skips the kernel; its NaN becomes #N/A for id 1344 and #NUM! for the
      // others.
      const double x = n == 0 ? kNaN : f.kernel(n, s.data(), false);
      return Finite(call, x, id == 1344 ? kSheetErrorNA : kSheetErrorNum);
    }
  for (const WithParameter& f : kWithParameter)
    if (f.id == id) {
      double p = 0;
      if (!NumericParameter(call, 1, p)) return Slot(call);
      // No statistic of an empty sample exists.
      return Finite(call, n == 0 ? kNaN : f.kernel(n, s.data(), false, p));
    }
  switch (id) {
    case 1339:
      return Data(call, s);
    case 1371:
      return Finite(call, n < 2 ? kNaN : TrialsForHalfWidth(n, s.data(), false, c, w));
    case 1372: {
      Sample y;
      if (!Gather(call, call.arg(1), y)) return Slot(call);
      // Values are paired by their position in the two gathered samples, so the counts must agree:
      // 5 against 4 gives #N/A.
      if (y.n() != n) return Fail(call, kSheetErrorNA);
      return Finite(call, SampleCorrelation(n, s.data(), y.data(), false));
    }
    case 1373:
      return Frequency(call, s);
    case 1374:
      return Finite(call, n == 0 ? kNaN : MeanConfidenceHalfWidth(n, s.data(), false, c));
    case 1377:
      return Finite(call, n == 0 ? kNaN : StdDevConfidenceHalfWidth(n, s.data(), false, c));
    default:
      return call.library.CallUnsupported();
  }
}

// cb.getassumpercentfn, cb.getcertaintyfn, cb.getforepercentfn and cb.getforestatfn.
R EvalCbResult(C call) {
  if (StatisticEntry(call)) return Slot(call);
  double x = 0;
  // The number is read before the sample is gathered, so when both arguments hold errors the
  // second one's is returned.
  if (!NumericParameter(call, 1, x)) return Slot(call);
  Sample s;
  if (!Gather(call, call.arg(0), s)) return Slot(call);
  const int n = s.n();
  const double* v = s.data();
  // Starting from NaN makes each path that assigns nothing, such as an unlisted code, end as #NUM!
  // in Finite.
  double answer = kNaN;
  switch (call.id) {
    case 1252:
      answer = ArrayPercentRank(n, v, false, x, 3);
      break;
    case 1251:
    case 1253:
      answer = n == 0 ? kNaN : ArrayPercentile(n, v, false, std::clamp(x, 0.0, 1.0));
      break;
    case 1254: {
      // Code 1 reports the trial count of the context and needs no sample; the other codes stop
      // here when the sample is empty.
      if (n == 0 && Truncate32(x) != 1) break;
      switch (Truncate32(x)) {
        case 1: answer = call.context->trialCount; break;
        case 2: answer = ArrayMean(n, v, false); break;
        case 4: answer = ArrayMode(n, v, false); break;
        case 5: answer = SampleStdDev(n, v, false); break;
        case 6: answer = SampleVariance(n, v, false); break;
        case 7: answer = SampleSkewness(n, v, false); break;
        case 8: answer = SampleKurtosis(n, v, false); break;
        case 10: answer = ArrayMin(n, v, false); break;
        case 11: answer = ArrayMax(n, v, false); break;
        case 12: answer = ArrayMax(n, v, false) - ArrayMin(n, v, false); break;
        case 13: answer = PopulationStdError(n, v, false); break;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return Finite(call, answer);
}

R EvalCbRunPreferences(C call) { return Fail(call, kSheetErrorName); }

R EvalCbIterations(C call) {
  if (ScanRunning(call)) return Integer(call, 0);
  return Fail(call, kSheetErrorName);
}

}  // namespace interp::simulation
