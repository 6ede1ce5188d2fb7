// The cb. compatibility distribution functions: another add-in's argument order and
// parameterisation mapped onto this system's samplers. Arguments: the parameters, then the
// truncation bounds, then a name; registered with class 3 during the dependency scan.
#include "interp/uncertainty/functions/cb_functions.h"

#include <cmath>
#include <optional>
#include <vector>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/kernels/dense_kernels.h"
#include "interp/uncertainty/functions/distribution_draws.h"

namespace interp::simulation {

namespace {

using namespace draw_table;

// Selects the path in EvalCbMember: kScalar calls the member's draw function, the two uniform
// forms narrow their range and call DrawUniform, and the two custom forms read a table and take no
// bounds.
enum class CbForm : uint8_t { kScalar, kUniform, kIntUniform, kCustom, kCustomCumulative };

// One row of the member table. The parameter count also fixes the layout of the call: the lower
// bound sits at that index, the upper bound one after it and the name two after it.
struct CbMember {
  int16_t id;
  int32_t code;
  int8_t parameters;  // positions before the bounds
  CbForm form;
  DrawFunction draw;
};

// The sampler works on the unscaled variable, so the bounds are standardised first: with location
// 10 and scale 2, a lower bound of 8 becomes -1. A scale of 0 returns before the division and
// before a uniform is drawn.
double StudentT(S s, P p, D d) {
  const double location = p[0], scale = p[1];
  if (scale == 0) return kNaN;
  return location + scale * s.SampleStudent(T(p[2]), (d.lower - location) / scale, (d.upper - location) / scale, 0, d.u);
}

// Looked up by id, not by code, since two ids may share a code and a draw (1208 and 1217 do). The
// lambdas put the arguments into the sampler's order or convert them: 1212 turns a probability
// into a count, so 0.5 of a population of 40 passes 20. A row may leave draw null only if its form
// is not kScalar, because that form calls it untested.
const CbMember kCbMembers[] = {
    {1201, 2, 3, CbForm::kScalar, [](S s, P p, D d) { return s.SampleBeta(p[0], p[1], d.lower, d.upper, 0, d.u) * p[2]; }},
    {1202, 3, 4, CbForm::kScalar,
     [](S s, P p, D d) { return p[0] + s.SampleBeta(p[2], p[3], d.lower, d.upper, 0, d.u) * (p[1] - p[0]); }},
    {1203, 6, 2, CbForm::kScalar,
     [](S s, P p, D d) { return s.SampleBinomial(p[0], T(p[1]), d.lower, d.upper, 0, d.u); }},
    {1204, 11, 1, CbForm::kCustom, nullptr},
    {1205, 12, 1, CbForm::kCustomCumulative, nullptr},
    {1206, 24, 2, CbForm::kIntUniform, nullptr},
    {1207, 17, 1, CbForm::kScalar, [](S s, P p, D d) { return s.SampleExponential(p[0], d.lower, d.upper, 0, d.u); }},
    {1208, 32, 2, CbForm::kScalar, DrawMaxExtreme},
    {1209, 33, 2, CbForm::kScalar, DrawMinExtreme},
    {1210, 18, 3, CbForm::kScalar,
     [](S s, P p, D d) { return p[0] + s.SampleGamma(p[2], p[1], d.lower, d.upper, 0, d.u); }},
    {1211, 20, 1, CbForm::kScalar, DrawGeometric},
    {1212, 22, 3, CbForm::kScalar,
     [](S s, P p, D d) { return s.SampleHypergeometric(T(p[1]), T(p[0] * p[2]), T(p[2]), d.lower, d.upper, 0, d.u); }},
    {1213, 23, 3, CbForm::kScalar,
     [](S s, P p, D d) { return s.SampleHypergeometric(T(p[1]), T(p[0]), T(p[2]), d.lower, d.upper, 0, d.u); }},
    {1214, 28, 2, CbForm::kScalar, DrawLogistic},
    {1215, 30, 2, CbForm::kScalar, DrawLognormal},
    {1216, 31, 2, CbForm::kScalar,
     [](S s, P p, D d) { return s.SampleLognormal(std::exp(p[0]), std::exp(p[1]), d.lower, d.upper, 0, d.u); }},
    {1217, 32, 2, CbForm::kScalar, DrawMaxExtreme},
    {1218, 33, 2, CbForm::kScalar, DrawMinExtreme},
    {1219, 35, 2, CbForm::kScalar,
     [](S s, P p, D d) { return s.SampleNegativeBinomial(p[0], T(p[1]), d.lower, d.upper, 0, d.u); }},
    {1220, 36, 2, CbForm::kScalar, DrawNormal},
    {1221, 37, 2, CbForm::kScalar, [](S s, P p, D d) { return s.SamplePareto(p[1], p[0], d.lower, d.upper, 0, d.u); }},
    {1222, 42, 1, CbForm::kScalar,
     [](S s, P p, D d) {
       // A rate of 0 is an infinite mean, which the sampler refuses.
       return s.SamplePoisson(p[0] == 0 ? kPlusInfinity : 1 / p[0], d.lower, d.upper, 0, d.u);
     }},
    {1223, 47, 3, CbForm::kScalar, StudentT},
    {1224, 48, 3, CbForm::kScalar, DrawTriangular},
    {1225, 50, 2, CbForm::kUniform, nullptr},
    {1226, 52, 3, CbForm::kScalar,
     [](S s, P p, D d) { return p[0] + s.SampleWeibull(p[2], p[1], d.lower, d.upper, 0, d.u); }},
    {1227, 1, 1, CbForm::kScalar, DrawBernoulli},
    {1228, 41, 3, CbForm::kScalar, [](S s, P p, D d) { return DrawPert(s, p[0], p[1], p[2], d); }},
};

// The custom table's columns as 1-based arrays, shared by the call's trials.
struct CustomTable {
  int count = 0;
  // A filled column carries an unused element 0, which matches the cleared zero-based flag passed
  // to SampleCustom. A column the table lacks stays empty and reaches the sampler as a null
  // pointer.
  std::vector<double> columns[5];
  const double* column(int i) const { return columns[i].empty() ? nullptr : columns[i].data(); }
};

// Reads the table; false when the slot holds the error to return.
bool ReadCustom(C call, CustomTable& t) {
  // An absent or omitted table is not an error at this point: count stays 0 and the draw goes
  // ahead with null columns.
  if (call.count < 1 || call.arg(0).kind() == kKindOmitted) return true;
  std::optional<MatrixOwner> matrix;
  int32_t rows = 0, width = 0;
  if (!ReadCustomTable(call.arg(0), matrix, rows, width, call.context)) {
    Fail(call, kSheetErrorValue);
    return false;
  }
  if (rows < 1 || width < 1) return true;
  const MatrixOwner& a = *matrix;
  if (width > 5) {
    // A wide table is one list of values, column after column.
    t.count = rows * width;
    t.columns[0].assign(1, 0.0);
    // Rows run in the inner loop, so a table of 2 rows and 6 columns gives 12 values, the second
    // of them a[2][1].
    for (int32_t c = 1; c <= width; ++c)
      for (int32_t r = 1; r <= rows; ++r) t.columns[0].push_back(a[r][c]);
    return true;
  }
  t.count = rows;
  // Which sampler array each of the table's columns becomes, by the table's width.
  static const int kTarget[6][5] = {{}, {0}, {0, 2}, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}};
  // In a table of width 2 the second column goes to index 2, the probabilities, and index 1 stays
  // empty; from width 3 on the columns keep their own order.
  for (int32_t c = 1; c <= width; ++c) {
    std::vector<double>& column = t.columns[kTarget[width][c - 1]];
    column.assign(1, 0.0);
    for (int32_t r = 1; r <= rows; ++r) column.push_back(a[r][c]);
  }
  return true;
}

// A bound position holds a bound when it is present with a kind of Boolean or above.
bool HoldsBound(C call, int32_t i) { return i < call.count && call.arg(i).kind() >= kKindBoolean; }

// Runs in three stages: the structure step and the dependency scan return early, and only a normal
// evaluation reads the arguments and draws. The scan records the entry under the member's code
// without checking the arguments.
R EvalCbMember(C call, const CbMember& member) {
  if (StructureStep(call)) return Slot(call);
  if (ScanRunning(call)) {
    SetUncertainEntry(call, member.code, kClassCb);
    return EmptyDependency(call);
  }
  const int32_t m = TrialsOf(call);
  const int32_t np = member.parameters;
  const bool custom = member.form == CbForm::kCustom || member.form == CbForm::kCustomCumulative;
  CustomTable table;
  if (custom) {
    if (!ReadCustom(call, table)) return Slot(call);
  } else {
    for (int32_t i = 0; i < call.count; ++i) {
      const TypedValue& a = call.arg(i);
      // Arguments are checked from left to right and the first offender decides the result. An
      // error value is passed on unchanged, while another unsuitable kind gives the number error.
      if (a.kind() == kKindError) return Pass(call, a);
      // Only the name position accepts text; the positions around it must hold parameters.
      const bool nameAt = i == np + 2;
      if (nameAt ? !(IsScalar(a) || a.kind() == kKindString) : !IsParameter(a)) return Fail(call, kSheetErrorNum);
    }
    // Every per-trial argument must cover the call's trials before any is read.
    if (!TrialLengthsFit(call, std::min<int32_t>(call.count, np + 2), m)) return Fail(call, kSheetErrorNum);
  }
  if (!PrepareTrials(call, m)) return Slot(call);
  const Uniforms uniforms = UniformsOf(call);
  DistributionSampler& sampler = call.library.Sampler();
  const bool hasLower = !custom && HoldsBound(call, np), hasUpper = !custom && HoldsBound(call, np + 1);
  // Sized for the longest parameter list in kCbMembers, the four of id 1202; a longer one needs a
  // larger array.
  double p[4] = {};
  for (int32_t k = 1; k <= m; ++k) {
    // Built anew for each trial, so that a bound given per trial does not carry over from the one
    // before.
    DrawSettings d{kMinusInfinity, kPlusInfinity, 0, uniforms(m, k)};
    double x = kNaN;
    if (custom) {
      x = sampler.SampleCustom(table.count, table.column(0), table.column(1), table.column(2), table.column(3),
                               table.column(4), kMinusInfinity, kPlusInfinity, 0, d.u,
                               member.form == CbForm::kCustomCumulative, false);
    } else {
      // A missing parameter is read as 0. The values are refilled on each trial, so the default
      // scale for id 1201 must be set after this loop.
      for (int32_t i = 0; i < np; ++i) p[i] = i < call.count ? TrialParameter{&call.arg(i)}(k) : 0.0;
      // The scale of cb.beta is 1 unless a third argument is given.
      if (member.id == 1201 && call.count < 3) p[2] = 1;
      if (hasLower) d.lower = TrialParameter{&call.arg(np)}(k);
      if (hasUpper) d.upper = TrialParameter{&call.arg(np + 1)}(k);
      if (member.form == CbForm::kScalar) {
        x = member.draw(sampler, p, d);
      } else {
        // A bound replaces an end only when it lies inside the range: for 0 to 10 with bounds 2
        // and 15 the draw runs from 2 to 10. An upper bound below p[0] leaves b under a, which
        // UniformBetween answers with NaN.
        const double a = p[0] < d.lower && d.lower < p[1] ? d.lower : p[0];
        const double b = d.lower < d.upper && d.upper < p[1] ? d.upper : p[1];
        // Stream number 0 matches no numbered stream, so a uniform that was not drawn beforehand
        // comes from the default stream.
        x = DrawUniform(sampler, a, b, member.form == CbForm::kIntUniform, d.u, 0);
      }
    }
    StoreTrial(call, m, k, x);
  }
  return Slot(call);
}

}  // namespace

// An id that is not in the table is handed to the library's answer for unsupported calls.
R EvalCbFunction(C call) {
  for (const CbMember& member : kCbMembers)
    if (member.id == call.id) return EvalCbMember(call, member);
  return call.library.CallUnsupported();
}

}  // namespace interp::simulation
