// The distribution functions that compute through the value arithmetic, so that per-trial
// vectors, derivatives and intervals flow through their smooth arguments: EXPONDIST, FISHER,
// FISHERINV, NEGBINOMDIST, POISSON, WEIBULL, LOGINV and STANDARDIZE. Domain checks hold for an
// interval only when every point fails; a per-trial vector failing in some trial records
// interpreter error 42.
#include <boost/math/distributions/negative_binomial.hpp>
#include <cmath>
#include <vector>

#include "interp/functions/core/quiet_policy.h"
#include "interp/functions/math/derived.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/functions/statistics/distribution_math.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

// The structure passes: the nonsmooth arguments merged, then each smooth one merged smoothly
// into that class. False outside the passes or when no argument carries the pass's kind.
bool MergeMixed(std::initializer_list<const TypedValue*> nonsmooth, std::initializer_list<const TypedValue*> smooth,
                InterpreterContext* context) {
  const int32_t kind = context->mode == 15 ? kKindLinearity : context->mode == 16 ? kKindDependency : -1;
  if (kind < 0) return false;
  bool any = false;
  for (const TypedValue* a : nonsmooth) any = any || ValueHasKind(*a, kind);
  for (const TypedValue* a : smooth) any = any || ValueHasKind(*a, kind);
  if (!any) return false;
  std::vector<const TypedValue*> list(nonsmooth);
  if (kind == kKindLinearity)
    MergeLinearityArgsNonsmooth(static_cast<int32_t>(list.size()), list.data());
  else
    MergeDependencyArgsNonsmooth(static_cast<int32_t>(list.size()), list.data());
  TypedValue merged(context);
  for (const TypedValue* a : smooth) {
    merged.Assign(context->Result());
    if (kind == kKindLinearity)
      LinearitySmoothBinary(merged, *a);
    else
      DependencySmoothBinary(merged, *a);
  }
  return true;
}

// value op bound fails: #NUM! for a certain failure, error 42 and #NUM! when some trial fails.
bool Fails(const TypedValue& value, double bound, int32_t op, InterpreterContext* context) {
  if (CompareWithReal(value, bound, op)) {
    context->Result().SetError(kSheetErrorNum);
    return true;
  }
  if (value.kind() == kKindTrialVector && TrialVectorAnyCompare(value, bound, op)) {
    RecordError(context, kInterpUnsupportedVector, L"", context->currentCell);
    context->Result().SetError(kSheetErrorNum);
    return true;
  }
  return false;
}

bool FirstError(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context) {
  for (const TypedValue* a : arguments)
    if (a->kind() == kKindError) {
      context->Result().Assign(*a);
      return true;
    }
  return false;
}

// 1 - exp(-u), without the cancellation for a small plain u.
const TypedValue& OneMinusExpMinus(const TypedValue& u, InterpreterContext* context) {
  if (IsScalarKind(u.kind())) return FiniteResult(context, -std::expm1(-u.real()));
  TypedValue e(context);
  e.Assign(EvalExp(u.Negate()));
  return InResultSlot(context, SubRealValue(1.0, e));
}

}  // namespace

const TypedValue& EvalExponDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue &x = call.arg(0), &lambda = call.arg(1), &cumulative = call.arg(2);
  if (MergeMixed({&cumulative}, {&x, &lambda}, context)) return context->Result();
  double cum;
  if (!ReadNumberArgument(cumulative, cum, context)) return context->Result();
  if (Fails(x, 0, kCompareLess, context) || Fails(lambda, 0, kCompareLessEqual, context)) return context->Result();
  // A product beyond the doubles lies in the far tail: all of the mass, none of the density.
  double xv, lv;
  if (ScalarNumberOf(x, xv) && ScalarNumberOf(lambda, lv) && std::isinf(xv * lv))
    return context->Result().SetReal(cum != 0 ? 1.0 : 0.0);
  TypedValue u(context);
  u.Assign(MulValueValue(lambda, x));
  if (u.kind() == kKindError) return context->Result().Assign(u);
  if (cum != 0) return OneMinusExpMinus(u, context);
  TypedValue t(context);
  t.Assign(EvalExp(u.Negate()));
  return InResultSlot(context, MulValueValue(lambda, t));
}

const TypedValue& EvalFisher(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue& x = call.arg(0);
  if (Fails(x, -1, kCompareLessEqual, context) || Fails(x, 1, kCompareGreaterEqual, context)) return context->Result();
  // ln((1 + x) / (1 - x)) / 2 is the inverse hyperbolic tangent.
  return InResultSlot(context, EvalAtanh(x));
}

const TypedValue& EvalFisherInv(const FunctionCall& call) {
  // (e^2y - 1) / (e^2y + 1) is the hyperbolic tangent, which also stays at +-1 far out.
  return InResultSlot(call.context, EvalTanh(call.arg(0)));
}

const TypedValue& EvalNegBinomDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue &f = call.arg(0), &s = call.arg(1), &p = call.arg(2);
  if (MergeMixed({&f, &s}, {&p}, context)) return context->Result();
  if (FirstError({&f, &s, &p}, context)) return context->Result();
  double fv, sv;
  if (!ReadNumberArgument(f, fv, context) || !ReadNumberArgument(s, sv, context)) return context->Result();
  if (!(fv >= 0) || !(sv >= 1) || !std::isfinite(fv + sv)) return ErrorResult(context, kSheetErrorNum);
  if (Fails(p, 0, kCompareLessEqual, context) || Fails(p, 1, kCompareGreaterEqual, context)) return context->Result();
  const double fi = std::trunc(fv), si = std::trunc(sv);
  const double logC = LogBinomial(fi + si - 1, si - 1);
  // Plain numbers through Boost's mass, which keeps full precision near 1e9 failures.
  if (IsScalarKind(p.kind()))
    return FiniteResult(context, boost::math::pdf(boost::math::negative_binomial_distribution<double, QuietPolicy>(si, p.real()), fi));
  // exp(ln C + s ln p + f ln(1 - p)): no coefficient or power overflows.
  TypedValue a(context), b(context);
  a.Assign(MulRealValue(si, EvalLn(p)));
  b.Assign(SubRealValue(1.0, p));
  b.Assign(MulRealValue(fi, EvalLn(b)));
  a.Assign(AddValueValue(a, b));
  a.Assign(AddValueReal(a, logC));
  return InResultSlot(context, EvalExp(a));
}

namespace {

// e^-m m^k / k! in the value arithmetic, by logarithms.
const TypedValue& PoissonMass(double k, const TypedValue& mean, InterpreterContext* context) {
  TypedValue t(context);
  if (k == 0) {
    t.Assign(mean.Negate());
  } else {
    t.Assign(MulRealValue(k, EvalLn(mean)));
    t.Assign(SubValueValue(t, mean));
    t.Assign(SubValueReal(t, std::lgamma(k + 1)));
  }
  return InResultSlot(context, EvalExp(t));
}

double PoissonPlain(double k, double m, bool cumulative) {
  if (m == 0) return cumulative || k == 0 ? 1 : 0;
  if (cumulative) return GammaUpper(k + 1, m);
  return std::exp(k * std::log(m) - m - std::lgamma(k + 1));
}

// A cumulative sum in the value arithmetic walks every term; beyond this many it is refused.
constexpr double kPoissonTermLimit = 100000;

}  // namespace

const TypedValue& EvalPoisson(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue &x = call.arg(0), &mean = call.arg(1), &cumulative = call.arg(2);
  if (MergeMixed({&x, &cumulative}, {&mean}, context)) return context->Result();
  if (FirstError({&x, &mean, &cumulative}, context)) return context->Result();
  double xv, cum;
  if (!ReadNumberArgument(x, xv, context) || !ReadNumberArgument(cumulative, cum, context)) return context->Result();
  if (!(xv >= 0) || !std::isfinite(xv)) return ErrorResult(context, kSheetErrorNum);
  if (Fails(mean, 0, kCompareLess, context)) return context->Result();
  const double k = std::trunc(xv);
  double m;
  if (ScalarNumberOf(mean, m)) return FiniteResult(context, PoissonPlain(k, m, cum != 0));
  if (mean.kind() == kKindTrialVector) {
    const TrialVector& in = mean.PayloadAs<TrialVector>();
    TrialVector out(context);
    if (!out.Resize(in.count(), context)) return ErrorResult(context, kSheetErrorValue);
    for (int32_t i = 1; i <= in.count(); ++i) out.at(i) = PoissonPlain(k, in.at(i), cum != 0);
    if (!context->Result().SetTrialVector(out)) return ErrorResult(context, kSheetErrorValue);
    return context->Result();
  }
  if (cum == 0) return PoissonMass(k, mean, context);
  if (k > kPoissonTermLimit) return ErrorResult(context, kSheetErrorNum);
  TypedValue sum(context), term(context);
  sum.SetReal(0.0);
  for (double j = 0; j <= k; ++j) {
    term.Assign(PoissonMass(j, mean, context));
    sum.Assign(AddValueValue(sum, term));
    if (sum.kind() == kKindError) break;
  }
  return InResultSlot(context, sum);
}

const TypedValue& EvalWeibull(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue &x = call.arg(0), &alpha = call.arg(1), &beta = call.arg(2), &cumulative = call.arg(3);
  if (MergeMixed({&cumulative}, {&x, &alpha, &beta}, context)) return context->Result();
  if (FirstError({&x, &alpha, &beta, &cumulative}, context)) return context->Result();
  if (Fails(x, 0, kCompareLess, context) || Fails(alpha, 0, kCompareLessEqual, context) ||
      Fails(beta, 0, kCompareLessEqual, context))
    return context->Result();
  if (x.kind() == kKindTrialVector && TrialVectorAnyCompare(x, 0, kCompareLessEqual)) {
    RecordError(context, kInterpUnsupportedVector, L"", context->currentCell);
    return ErrorResult(context, kSheetErrorNum);
  }
  double cum;
  if (!ReadNumberArgument(cumulative, cum, context)) return context->Result();
  if (CompareWithReal(x, 0, kCompareEqual)) {
    if (cum != 0 || CompareWithReal(alpha, 1, kCompareGreater)) return context->Result().SetReal(0.0);
    // The density at 0 is 1 / beta at shape 1 and unbounded below it.
    if (CompareWithReal(alpha, 1, kCompareEqual)) return InResultSlot(context, DivRealValue(1.0, beta));
    return ErrorResult(context, kSheetErrorNum);
  }
  TypedValue u(context), xb(context);
  xb.Assign(DivValueValue(x, beta));
  u.Assign(EvalPower(xb, alpha));
  if (u.kind() == kKindError) return InResultSlot(context, u);
  if (cum != 0) return OneMinusExpMinus(u, context);
  // alpha / beta^alpha * x^(alpha - 1) * e^-u
  TypedValue a(context), b(context);
  a.Assign(EvalPower(beta, alpha));
  a.Assign(DivValueValue(alpha, a));
  b.Assign(SubValueReal(alpha, 1.0));
  b.Assign(EvalPower(x, b));
  u.Assign(EvalExp(u.Negate()));
  b.Assign(MulValueValue(b, u));
  return InResultSlot(context, MulValueValue(a, b));
}

const TypedValue& EvalLogInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue &p = call.arg(0), &mean = call.arg(1), &sd = call.arg(2);
  if (MergeMixed({&p}, {&mean, &sd}, context)) return context->Result();
  if (FirstError({&p, &mean, &sd}, context)) return context->Result();
  double pv;
  if (!ReadNumberArgument(p, pv, context)) return context->Result();
  if (!(pv > 0 && pv < 1)) return ErrorResult(context, kSheetErrorNum);
  if (Fails(sd, 0, kCompareLessEqual, context)) return context->Result();
  const double z = StandardNormalQuantile(pv);
  TypedValue t(context);
  t.Assign(MulValueReal(sd, z));
  t.Assign(AddValueValue(t, mean));
  return InResultSlot(context, EvalExp(t));
}

const TypedValue& EvalStandardize(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue &x = call.arg(0), &mean = call.arg(1), &sd = call.arg(2);
  if (FirstError({&x, &mean, &sd}, context)) return context->Result();
  if (Fails(sd, 0, kCompareLessEqual, context)) return context->Result();
  TypedValue d(context);
  d.Assign(SubValueValue(x, mean));
  return InResultSlot(context, DivValueValue(d, sd));
}

}  // namespace interp
