/*
 * Turns names into ids through a growing list that lookups only append to, while calls and powers
 * ignore their operands and set an error in the context's result.
 */
#include "interp/frontend/function_catalogue.h"

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

void UnknownNamesCatalogue::LookupFunction(std::wstring_view name, CatalogueRecord& out) {
  out = CatalogueRecord();
  out.name.assign(name);
  size_t k = 0;
  while (k < names_.size() && names_[k] != name) ++k;
  if (k == names_.size()) names_.emplace_back(name);
  // Counting from one keeps ids clear of 0, the unsupported-function mark: the first name gets -1,
  // the second -2, a repeated first -1 again.
  out.id = static_cast<int16_t>(-static_cast<int32_t>(k + 1));
}

const TypedValue& UnknownNamesCatalogue::CallWithTrials(int32_t, int32_t, const TypedValue* const*, int32_t,
                                                        InterpreterContext* context) {
  return context->Result().SetError(kSheetErrorNA);
}

const TypedValue& UnknownNamesCatalogue::Power(const TypedValue&, const TypedValue&, InterpreterContext* context) {
  return context->Result().SetError(kSheetErrorNA);
}

}  // namespace interp
