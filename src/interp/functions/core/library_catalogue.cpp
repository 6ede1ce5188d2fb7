#include "interp/functions/core/library_catalogue.h"

#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/values/error_codes.h"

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
  // A call run once per trial, or one whose value changes without its arguments changing (the
  // clock, random samples), makes its cell volatile.
  out.flags = (info.perTrial || (info.id > 0 && interp::IsVolatileFunction(info.id))) ? 1 : 0;
  out.argumentTypes = info.argumentTypes;
  if (info.argumentCount >= 0)
    for (int32_t i = info.argumentCount; i < kMaxCallArguments; ++i) out.argumentTypes[i] = kArgumentTypeAny;
}

const TypedValue& LibraryCatalogue::CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments,
                                                   int32_t callSite, InterpreterContext* context) {
  if (count < 0 || count > kMaxFunctionArguments) {
    RecordError(context, kInterpWrongParameterCount, L"", context->currentCell);
    return context->Result().SetError(kSheetErrorValue);
  }
  result_.SetContext(context);
  // Without an uncertainty model a random call draws directly rather than through its record.
  library_.CallWithTrials(static_cast<int16_t>(id), static_cast<int16_t>(count), arguments,
                          library_.uncertainty ? callSite : 0, result_);
  return result_;
}

const TypedValue& LibraryCatalogue::Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext*) {
  // The square and the square root have rules of their own in the derivative and interval kinds.
  if (IsScalarKind(exponent.kind()) && exponent.kind() != kKindBoolean) {
    if (exponent.real() == 2) return Square(base);
    if (exponent.real() == 0.5) return EvalSqrt(base);
  }
  return EvalPower(base, exponent);
}

}  // namespace interp
