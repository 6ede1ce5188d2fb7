#include "interp/frontend/library_catalogue.h"

#include "interp/functions/core/function_catalogue.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"

namespace interp {

void LibraryCatalogue::LookupFunction(std::wstring_view name, CatalogueRecord& out) {
  FunctionInfo info;
  library_.Lookup(name, info);
  out = CatalogueRecord();
  out.id = info.id;
  out.name = info.name;
  out.resultType = info.resultType;
  out.argumentCount = info.argumentCount;
  out.optionalCount = info.optionalCount;
  out.argumentTypes = info.argumentTypes;
  // A call evaluated once per trial, or one whose value changes without its arguments changing,
  // makes its cell volatile.
  out.flags = (info.perTrial || (info.id > 0 && interp::IsVolatileFunction(info.id))) ? 1 : 0;
}

const TypedValue& LibraryCatalogue::CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments,
                                                   int32_t callSite, InterpreterContext* context) {
  result_.SetContext(context);
  // Without an uncertainty model a random call draws directly rather than through its record.
  library_.CallWithTrials(static_cast<int16_t>(id), static_cast<int16_t>(count), arguments,
                          library_.uncertainty ? callSite : 0, result_);
  return result_;
}

bool LibraryCatalogue::IsScalarFunction(int32_t id) const { return interp::IsScalarFunction(id); }
bool LibraryCatalogue::IsRandomFunction(int32_t id) const { return interp::IsRandomFunction(id); }
bool LibraryCatalogue::IsVolatileFunction(int32_t id) const { return interp::IsVolatileFunction(id); }
bool LibraryCatalogue::IsSumProductFamily(int32_t id) const { return interp::IsSumProductFamily(id); }
bool LibraryCatalogue::IsIndirectOrOffset(int32_t id) const { return interp::IsIndirectOrOffset(id); }

const TypedValue& LibraryCatalogue::Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext*) {
  // The square and the square root have rules of their own in the derivative and interval kinds.
  if (IsScalarKind(exponent.kind()) && exponent.kind() != kKindBoolean) {
    if (exponent.real() == 2) return Square(base);
    if (exponent.real() == 0.5) return EvalSqrt(base);
  }
  return EvalPower(base, exponent);
}

}  // namespace interp
