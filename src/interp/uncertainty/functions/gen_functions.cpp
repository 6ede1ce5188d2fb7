// The gen_ compatibility functions: the other add-in's uncertain inputs drawn by this system's
// samplers, one value per trial, registered with class 2 during the dependency scan; and its
// vector draws (multivariate normal and lognormal, resampled rows, shuffled cells).
#include "interp/uncertainty/functions/gen_functions.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/kernels/dense_kernels.h"
#include "interp/uncertainty/functions/distribution_draws.h"
#include "interp/uncertainty/functions/worksheet_data.h"

namespace interp::simulation {

namespace {

using namespace draw_table;

// Decides how the arguments are read. kScalar and kMyerson take parameters that may vary by trial,
// and kMyerson also takes two optional bounds; kCumulative and kDiscrete take two lists that are
// flattened once for all trials.
enum class GenForm : uint8_t { kScalar, kMyerson, kCumulative, kDiscrete };

// One row of the table below; EvalGenMember needs nothing else to tell the members apart.
struct GenMember {
  int16_t id;
  int32_t code;
  // Zero for the two list forms, whose arguments are not read by trial. At most 3, the size of the
  // buffer the draws read from.
  int8_t parameters;  // read per trial
  GenForm form;
  // Null for the list forms, which call their sampler method directly.
  DrawFunction draw;
};

// The half-width of the interval the cumulative table's ends are widened by.
constexpr double kCumulativeMargin = 1.4901161193848e-8;

// The codes agree with the add-in's own distribution table, for example 36 for the normal. The
// uniform rows pass on only the trial's uniform number, with no bounds from the settings; 1112
// takes no parameters and fixes the range at 0 to 1.
const GenMember kGenMembers[] = {
    {1101, 6, 2, GenForm::kScalar, DrawBinomial},
    {1102, 9, 0, GenForm::kCumulative, nullptr},
    {1103, 13, 0, GenForm::kDiscrete, nullptr},
    {1104, 17, 1, GenForm::kScalar, DrawExponentialMean},
    {1105, 24, 2, GenForm::kScalar, [](S s, P p, D d) { return DrawUniform(s, p[0], p[1], true, d.u, 0); }},
    {1106, 30, 2, GenForm::kScalar, DrawLognormal},
    {1107, 34, 3, GenForm::kMyerson,
     [](S s, P p, D d) { return s.SampleMyerson(p[0], p[1], p[2], d.lower, d.upper, d.shift, d.u); }},
    {1108, 36, 2, GenForm::kScalar, DrawNormal},
    {1109, 42, 1, GenForm::kScalar, DrawPoisson},
    {1110, 48, 3, GenForm::kScalar, DrawTriangular},
    {1111, 50, 2, GenForm::kScalar, [](S s, P p, D d) { return DrawUniform(s, p[0], p[1], false, d.u, 0); }},
    {1112, 51, 0, GenForm::kScalar, [](S s, P, D d) { return DrawUniform(s, 0, 1, false, d.u, 0); }},
    {1113, 52, 2, GenForm::kScalar, DrawWeibull},
};

// The structure pass and the scan return early, so arguments are checked and numbers drawn only in
// an ordinary evaluation.
R EvalGenMember(C call, const GenMember& member) {
  if (StructureStep(call)) return Slot(call);
  // Registration comes before the argument checks, so it does not depend on the parameter values.
  if (ScanRunning(call)) {
    SetUncertainEntry(call, member.code, kClassGen);
    return EmptyDependency(call);
  }
  // Starts without truncation or shift; the last value is a placeholder that each trial replaces.
  DrawSettings d{kMinusInfinity, kPlusInfinity, 0, -1};
  // Both arrays are used from index 1, so their element count is size() - 1.
  NumberArray first, second;
  std::vector<int> order;
  if (member.form == GenForm::kCumulative || member.form == GenForm::kDiscrete) {
    if (call.count < 2) return Fail(call, kSheetErrorNum);
    const TypedValue& status =
        FlattenNumberPairs(call.arg(0), call.arg(1), kFlattenSkipText, first, second, call.context);
    if (status.kind() == kKindError) return Slot(call);
    if (member.form == GenForm::kDiscrete) {
      // The sort order depends only on the list, so it is built once here and reused by every
      // trial. It has the same unused element 0 as the list.
      order.assign(second.size(), 0);
      if (!IndexSort(static_cast<int>(second.size()) - 1, second.data(), order.data()))
        return Fail(call, kSheetErrorNum);
    }
  } else {
    if (call.count < member.parameters) return Fail(call, kSheetErrorNum);
    // Runs over all arguments given, not just the parameters, and the first one refused decides
    // the result: an unusable argument followed by an error value gives #NUM!, not that error.
    for (int32_t i = 0; i < call.count; ++i) {
      const TypedValue& a = call.arg(i);
      if (a.kind() == kKindError) return Pass(call, a);
      // Arguments past the parameters must be single scalars, as they are read once and not by
      // trial. For kMyerson, with 3 parameters, these start at index 3.
      const bool bound = i >= member.parameters;
      if (bound ? !IsScalar(a) : !IsParameter(a)) return Fail(call, kSheetErrorNum);
    }
    if (member.form == GenForm::kMyerson) {
      // An omitted bound keeps its infinite default, so either side can be truncated alone.
      if (ArgumentGiven(call, 3)) d.lower = call.arg(3).real();
      if (ArgumentGiven(call, 4)) d.upper = call.arg(4).real();
    }
  }
  const int32_t m = TrialsOf(call);
  // Checked before any storage is prepared, since the loop reads each parameter at every k up to
  // m.
  if (!TrialLengthsFit(call, member.parameters, m)) return Fail(call, kSheetErrorNum);
  if (!PrepareTrials(call, m)) return Slot(call);
  const Uniforms uniforms = UniformsOf(call);
  DistributionSampler& sampler = call.library.Sampler();
  const int n = static_cast<int>(first.size()) - 1;
  double p[3] = {};
  for (int32_t k = 1; k <= m; ++k) {
    // A fresh copy for each trial; the bounds stay the same and only the uniform number changes.
    DrawSettings trial = d;
    trial.u = uniforms(m, k);
    for (int32_t i = 0; i < member.parameters; ++i) p[i] = TrialParameter{&call.arg(i)}(k);
    double x = kNaN;
    // The range ends are the first and last list values moved outward by the margin, so those
    // values lie strictly inside it: a list from 1 to 5 gives about 0.999999985 to 5.000000015.
    if (member.form == GenForm::kCumulative)
      x = sampler.SampleCumulative(second[1] - kCumulativeMargin, second[static_cast<size_t>(n)] + kCumulativeMargin, n,
                                   second.data(), first.data(), trial.lower, trial.upper, 0, trial.u, false);
    else if (member.form == GenForm::kDiscrete)
      x = sampler.SampleDiscrete(n, second.data(), nullptr, first.data(), order.data(), trial.lower, trial.upper, 0,
                                 trial.u, false);
    else
      x = member.draw(sampler, p, trial);
    StoreTrial(call, m, k, x);
  }
  return Slot(call);
}

// The data argument of gen_resample and gen_shuffle: a range of scalars; false when the slot
// holds the error to return.
bool DataRange(C call, const TypedValue& data) {
  // An error argument is returned as itself; anything else that is not a range becomes #VALUE!.
  if (data.kind() == kKindError) {
    Pass(call, data);
    return false;
  }
  if (data.kind() != kKindRange || data.Rows() < 1 || data.Columns() < 1) {
    Fail(call, kSheetErrorValue);
    return false;
  }
  // One unusable element refuses the whole call, even if no trial would have picked it.
  for (int32_t r = 0; r < data.Rows(); ++r)
    for (int32_t c = 0; c < data.Columns(); ++c)
      if (!ScalarOrAnswer(call, data.Element(r, c), kSheetErrorValue)) return false;
  return true;
}

// The slot a range of rows x columns, each element a per-trial vector when m > 1.
bool PrepareRange(C call, int32_t rows, int32_t columns, int32_t m) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (!slot.ResizeRange(rows, columns)) {
    slot.SetError(kSheetErrorValue);
    return false;
  }
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      TypedValue& e = slot.Element(r, c);
      e.SetContext(call.context);
      e.Destroy();
      // With one trial the elements stay empty and take a plain value later. With more, each needs
      // its full length now, because the trials are filled in one at a time.
      if (m > 1 && (!e.ChangeKind(kKindTrialVector) || !e.PayloadAs<TrialVector>().Resize(m, call.context))) {
        Fail(call, kSheetErrorValue);
        return false;
      }
    }
  return true;
}

// Element (r, c) of the result takes data element (dr, dc) in trial k.
void Place(C call, int32_t m, int32_t k, int32_t r, int32_t c, const TypedValue& source) {
  // A single trial takes over the source value itself, while a trial vector holds only its number.
  TypedValue& e = Slot(call).Element(r, c);
  if (m == 1)
    e.Assign(source);
  else
    e.PayloadAs<TrialVector>().Fill(source.real(), k);
}

// Draws with replacement: each trial picks one row independently, so rows can repeat between
// trials.
R Resample(C call) {
  if (StructureStep(call)) return Slot(call);
  const TypedValue& data = call.arg(0);
  if (!DataRange(call, data)) return Slot(call);
  const int32_t rows = data.Rows(), columns = data.Columns(), m = TrialsOf(call);
  if (!PrepareRange(call, 1, columns, m)) return Slot(call);
  DistributionSampler& sampler = call.library.Sampler();
  // With 5 rows the pick is a whole number from 0 to 4, and the clamp keeps the index inside the
  // data.
  for (int32_t k = 1; k <= m; ++k) {
    // One row has only itself to give.
    const int32_t r = rows == 1 ? 0 : std::clamp(Truncate32(sampler.UniformBetween(0, rows - 1, true, -1, 0)), 0, rows - 1);
    // The whole row comes from one pick, so values that stood side by side stay together in a
    // trial.
    for (int32_t c = 0; c < columns; ++c) Place(call, m, k, 0, c, data.Element(r, c));
  }
  return Slot(call);
}

// Each trial places every cell exactly once, in a new order across rows and columns alike.
R Shuffle(C call) {
  if (StructureStep(call)) return Slot(call);
  const TypedValue& data = call.arg(0);
  if (!DataRange(call, data)) return Slot(call);
  const int32_t rows = data.Rows(), columns = data.Columns(), m = TrialsOf(call);
  const int32_t cells = rows * columns;
  if (!PrepareRange(call, rows, columns, m)) return Slot(call);
  DistributionSampler& sampler = call.library.Sampler();
  // One element more than there are cells, because the permutation is read from index 1.
  std::vector<int> order(static_cast<size_t>(cells) + 1);
  for (int32_t k = 1; k <= m; ++k) {
    if (!sampler.RandomPermutation(cells, order.data())) return Fail(call, kSheetErrorValue);
    for (int32_t q = 1; q <= cells; ++q) {
      // The permutation holds numbers from 1, the range positions count from 0 along the rows. In
      // a 2 x 3 range, q = 4 fills row 1, column 0; if order[4] is 6, from is 5 and the value
      // comes from row 1, column 2.
      const int32_t from = order[static_cast<size_t>(q)] - 1;
      Place(call, m, k, (q - 1) / columns, (q - 1) % columns, data.Element(from / columns, from % columns));
    }
  }
  return Slot(call);
}

// The result is one row with a column for each mean.
R Multivariate(C call, bool logNormal) {
  if (StructureStep(call)) return Slot(call);
  NumberArray means;
  // Empty cells count as a mean of 0, so they keep their place against the matrix columns.
  const TypedValue& status = FlattenNumbers(call.arg(0), kFlattenEmptyAsZero, means, call.context, false);
  if (status.kind() == kKindError) return Slot(call);
  std::optional<MatrixOwner> covariance;
  int32_t rows = 0, columns = 0;
  if (!ArgumentToMatrix(call.arg(1), covariance, rows, columns, call.context)) return Fail(call, kSheetErrorValue);
  const int n = static_cast<int>(means.size()) - 1;
  // The matrix must be square with one row for each mean: 3 means need 3 x 3. No means at all is
  // refused too.
  if (n < 1 || n != rows || n != columns) return Fail(call, kSheetErrorValue);
  const int32_t m = TrialsOf(call);
  if (!PrepareRange(call, 1, n, m)) return Slot(call);
  DistributionSampler& sampler = call.library.Sampler();
  std::vector<double> out(static_cast<size_t>(n) + 1);
  for (int32_t k = 1; k <= m; ++k) {
    // One call draws all n components together, which is what carries the covariance; drawing them
    // column by column would lose it.
    const bool ok = logNormal ? sampler.SampleMultivariateLognormal(n, out.data(), means.data(), covariance->get(), false)
                              : sampler.SampleMultivariateNormal(n, out.data(), means.data(), covariance->get(), false);
    // A failed draw in any trial replaces the whole result, including trials already stored.
    if (!ok) return Fail(call, kSheetErrorValue);
    for (int c = 0; c < n; ++c) {
      TypedValue& e = Slot(call).Element(0, c);
      if (m == 1)
        e.SetReal(out[static_cast<size_t>(c) + 1]);
      else
        e.PayloadAs<TrialVector>().Fill(out[static_cast<size_t>(c) + 1], k);
    }
  }
  return Slot(call);
}

}  // namespace

R EvalGenFunction(C call) {
  // The table is tried first; the switch handles the ids that have no row there.
  for (const GenMember& member : kGenMembers)
    if (member.id == call.id) return EvalGenMember(call, member);
  switch (call.id) {
    case 1114:
      return Multivariate(call, true);
    case 1115:
      return Multivariate(call, false);
    case 1116:
      return Resample(call);
    case 1117:
      return Shuffle(call);
    case 1150:
      return EvalSimulationParameter(call);
    default:
      return call.library.CallUnsupported();
  }
}

}  // namespace interp::simulation
