// The function library as the front end reaches it: the catalogue records the parser reads and
// the calls the evaluator makes, through the front end's FunctionCatalogue interface.
#pragma once
#include "interp/frontend/function_catalogue.h"
#include "interp/functions/core/function_library.h"
#include "interp/uncertainty/distribution_sampler.h"

namespace interp {

class LibraryCatalogue : public FunctionCatalogue {
 public:
  explicit LibraryCatalogue(FunctionLibrary& library) : library_(library), result_(library.context) {}

  void LookupFunction(std::wstring_view name, CatalogueRecord& out) override;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override;
  bool IsScalarFunction(int32_t id) const override { return interp::IsScalarFunction(id); }
  bool IsRandomFunction(int32_t id) const override { return interp::IsRandomFunction(id); }
  bool IsVolatileFunction(int32_t id) const override { return interp::IsVolatileFunction(id); }
  bool IsSumProductFamily(int32_t id) const override { return interp::IsSumProductFamily(id); }
  bool IsIndirectOrOffset(int32_t id) const override { return interp::IsIndirectOrOffset(id); }
  const TypedValue& Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context) override;
  bool BuildIndex() override { return library_.externals.BuildIndex(); }
  void ResetSampler(int32_t seed, uint32_t generator) override { library_.Sampler().Reset(seed, generator, 0); }
  void MarkCallingCell(bool arrayFormula) override { library_.cell.arrayFormula = arrayFormula; }

  FunctionLibrary& library() { return library_; }

 private:
  FunctionLibrary& library_;
  TypedValue result_;  // the last call's result, valid until the next call
};

}  // namespace interp
