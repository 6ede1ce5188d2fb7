#include "interp/frontend/function_catalogue.h"

#include <cmath>

#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/interval_value.h"
#include "interp/values/operand_rules.h"

namespace interp {

const TypedValue& FunctionCatalogue::Power(const TypedValue& base, const TypedValue& exponent,
                                           InterpreterContext* context) {
  return ScalarPower(base, exponent, context);
}

void UnknownNamesCatalogue::LookupFunction(std::wstring_view name, CatalogueRecord& out) {
  out = CatalogueRecord();
  out.name.assign(name);
  size_t k = 0;
  while (k < names_.size() && names_[k] != name) ++k;
  if (k == names_.size()) names_.emplace_back(name);
  out.id = static_cast<int16_t>(-static_cast<int32_t>(k + 1));
}

const TypedValue& UnknownNamesCatalogue::CallWithTrials(int32_t, int32_t, const TypedValue* const*, int32_t,
                                                        InterpreterContext* context) {
  return context->Result().SetError(kSheetErrorNA);
}

namespace {

// A scalar operand as a number: Booleans, numbers and empty values as they are, a text that reads
// as a number converted; false with the error to give otherwise.
bool ScalarNumber(const TypedValue& v, double& x, int32_t& error) {
  if (IsScalarKind(v.kind())) {
    x = v.real();
    return true;
  }
  if (v.kind() == kKindError) {
    error = static_cast<int32_t>(static_cast<int64_t>(v.real()) - static_cast<int64_t>(ErrorValueCode(0)));
    return false;
  }
  if (v.kind() == kKindString) {
    TypedValue converted(v.context());
    if (ConvertText(v, converted) && IsScalarKind(converted.kind())) {
      x = converted.real();
      return true;
    }
  }
  error = kSheetErrorValue;
  return false;
}

double RealPower(double b, double e, int32_t& error) {
  error = -1;
  if (b == 0 && e == 0) error = kSheetErrorNum;
  else if (b == 0 && e < 0) error = kSheetErrorDiv0;
  else if (b < 0 && e != std::floor(e)) error = kSheetErrorNum;
  if (error >= 0) return 0;
  const double r = std::pow(b, e);
  if (!std::isfinite(r)) error = kSheetErrorNum;
  return r;
}

bool IsKind(const TypedValue& v, int32_t kind) { return v.kind() == kind; }

}  // namespace

const TypedValue& ScalarPower(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context) {
  TypedValue& slot = context->Result();
  double b = 0, e = 0;
  int32_t error = kSheetErrorValue;
  // Payload kinds first: the left operand decides the kind, a scalar on the other side is a constant.
  const bool baseScalar = IsScalarKind(base.kind()) || base.kind() == kKindString;
  const bool exponentScalar = IsScalarKind(exponent.kind()) || exponent.kind() == kKindString;
  if (base.kind() == kKindError) return slot.SetScalar(kKindError, base.real());
  if (exponent.kind() == kKindError && !(baseScalar || IsDerivativeKind(base.kind()) || IsIntervalKind(base.kind())))
    return slot.SetScalar(kKindError, exponent.real());
  if (baseScalar && exponentScalar) {
    if (!ScalarNumber(base, b, error) || !ScalarNumber(exponent, e, error)) return slot.SetError(error);
    const double r = RealPower(b, e, error);
    return error >= 0 ? slot.SetError(error) : slot.SetReal(r);
  }
  if (exponent.kind() == kKindError) return slot.SetScalar(kKindError, exponent.real());
  const bool baseNumber = baseScalar && ScalarNumber(base, b, error);
  const bool exponentNumber = exponentScalar && ScalarNumber(exponent, e, error);
  if ((baseScalar && !baseNumber) || (exponentScalar && !exponentNumber)) return slot.SetError(error);

  auto keepGradient = [&](const GradientValue& r) -> const TypedValue& {
    slot.SetPayload(kKindGradient, r);
    return slot;
  };
  auto keepHessian = [&](const HessianValue& r) -> const TypedValue& {
    slot.SetPayload(kKindHessian, r);
    return slot;
  };
  if (IsKind(base, kKindGradient) || IsKind(exponent, kKindGradient)) {
    if (baseNumber) return keepGradient(GradientRealPow(b, exponent.PayloadAs<GradientValue>()));
    if (exponentNumber) return keepGradient(GradientPowReal(base.PayloadAs<GradientValue>(), e));
    if (IsKind(base, kKindGradient) && IsKind(exponent, kKindGradient))
      return keepGradient(GradientPow(base.PayloadAs<GradientValue>(), exponent.PayloadAs<GradientValue>()));
  }
  if (IsKind(base, kKindHessian) || IsKind(exponent, kKindHessian)) {
    if (baseNumber) return keepHessian(HessianRealPow(b, exponent.PayloadAs<HessianValue>()));
    if (exponentNumber) return keepHessian(HessianPowReal(base.PayloadAs<HessianValue>(), e));
    if (IsKind(base, kKindHessian) && IsKind(exponent, kKindHessian))
      return keepHessian(HessianPow(base.PayloadAs<HessianValue>(), exponent.PayloadAs<HessianValue>()));
  }
  if (IsKind(base, kKindInterval) || IsKind(exponent, kKindInterval)) {
    IntervalValue r;
    if (baseNumber) {
      r.value = ScalarPowInterval(b, exponent.PayloadAs<IntervalValue>().value);
    } else if (exponentNumber) {
      Interval x = base.PayloadAs<IntervalValue>().value;
      int32_t n = 0;
      r.value = (e == std::floor(e) && std::fabs(e) < 2147483647.0 && (n = static_cast<int32_t>(e), true))
                    ? IntervalPowInt(x, n)
                    : IntervalPowReal(x, e);
    } else if (IsKind(base, kKindInterval) && IsKind(exponent, kKindInterval)) {
      Interval x = base.PayloadAs<IntervalValue>().value;
      r.value = IntervalPowInterval(x, exponent.PayloadAs<IntervalValue>().value);
    } else {
      return slot.SetError(kSheetErrorValue);
    }
    if (std::isnan(r.value.lower) || std::isnan(r.value.upper)) return slot.SetError(kSheetErrorNum);
    slot.SetPayload(kKindInterval, r);
    return slot;
  }
  if (IsKind(base, kKindDependency) || IsKind(exponent, kKindDependency)) {
    if (exponentNumber && e == 1) return slot.Assign(base);
    if (exponentNumber && e == 2) return DependencyQuadraticUnary(base);
    if (exponentNumber) return DependencySmoothUnary(base);
    if (baseNumber) return DependencySmoothUnary(exponent);
    return DependencySmoothBinary(base, exponent);
  }
  return slot.SetError(kSheetErrorValue);
}

}  // namespace interp
