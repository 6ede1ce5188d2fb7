// The function library of the interpreter behind the front end's catalogue interface: names are
// looked up in the worksheet-function catalogue (with the parser's model-conventions mask), calls
// go through its call wrapper, and the power operator through its power on every value kind.
#pragma once
#include "interp/frontend/function_catalogue.h"
#include "interp/functions/core/function_library.h"

namespace interp {

class LibraryCatalogue : public FunctionCatalogue {
 public:
  explicit LibraryCatalogue(FunctionLibrary& library) : library_(library), result_(library.context) {}

  void LookupFunction(std::wstring_view name, CatalogueRecord& out) override;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override;
  bool IsScalarFunction(int32_t id) const override;
  bool IsRandomFunction(int32_t id) const override;
  bool IsVolatileFunction(int32_t id) const override;
  bool IsSumProductFamily(int32_t id) const override;
  bool IsIndirectOrOffset(int32_t id) const override;
  const TypedValue& Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context) override;
  bool BuildIndex() override { return library_.externals.BuildIndex(); }

 private:
  FunctionLibrary& library_;
  TypedValue result_;
};

}  // namespace interp
