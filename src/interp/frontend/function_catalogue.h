// How the front end reaches the worksheet-function catalogue and its calls: the lexer looks a name
// up once when it compiles a call, and the evaluator calls the function by id with the values on
// its stack. The function library implements this; UnknownNamesCatalogue stands in where no
// library is attached (every name becomes an external name, every call answers #N/A).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interp/values/typed_value.h"

namespace interp {

constexpr int32_t kArgumentTypeAny = 21;
constexpr int32_t kMaxCallArguments = 256;

// The catalogue's record of one function as the parser reads it.
struct CatalogueRecord {
  int16_t id = 0;              // 0 an unsupported spreadsheet function; negative an external name
  std::wstring name;           // canonical, lower case
  int32_t resultType = kArgumentTypeAny;
  int16_t argumentCount = -1;  // -1 any number
  int16_t optionalCount = 0;   // trailing arguments that may be left out
  int32_t flags = 0;           // a non-zero low byte makes the calling cell volatile
  std::array<int32_t, kMaxCallArguments> argumentTypes;
  CatalogueRecord() { argumentTypes.fill(kArgumentTypeAny); }
};

// Function ids the front end tests.
enum FrontendFunctionId : int16_t {
  kFunctionSumIf = 52,
  kFunctionIf = 703,
  kFunctionAverageIf = 979,
  kFunctionOffset = 812,
  kFunctionTable = 818,
};

class FunctionCatalogue {
 public:
  virtual ~FunctionCatalogue() = default;
  // Fills the record of a lower-case name; a name the catalogue does not know becomes an external
  // name with a negative id. Never fails.
  virtual void LookupFunction(std::wstring_view name, CatalogueRecord& out) = 0;
  // Runs function id with the arguments (source order) and answers its result, which stays valid
  // until the next operation on the context; it is scratch, whose contents the caller may take.
  virtual const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments,
                                           int32_t callSite, InterpreterContext* context) = 0;
  // Whether the function takes each argument as one value, so that a range argument is reduced
  // (implicit intersection) or the call is applied element by element.
  virtual bool IsScalarFunction(int32_t id) const = 0;
  // Calls that sample random values: each gets a node of its own.
  virtual bool IsRandomFunction(int32_t) const { return false; }
  // Calls that make their cell depend on the model (samples, the clock).
  virtual bool IsVolatileFunction(int32_t) const { return false; }
  // Functions whose arguments are taken element by element (SUMPRODUCT and its relatives).
  virtual bool IsSumProductFamily(int32_t) const { return false; }
  // Functions that resolve references when evaluated (INDIRECT, OFFSET).
  virtual bool IsIndirectOrOffset(int32_t) const { return false; }
  // base ^ exponent on every value kind (the power operator).
  virtual const TypedValue& Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context) = 0;
  // Rebuilds the index of external names after a parse; false when memory runs out.
  virtual bool BuildIndex() { return true; }
  // Restarts the sampler the random functions draw from: seed and generator type, no extra streams.
  virtual void ResetSampler(int32_t /*seed*/, uint32_t /*generator*/) {}
  // Tells the calls that follow whether the cell being evaluated holds an array formula (ROW,
  // COLUMN and TRANSPOSE then answer whole arrays).
  virtual void MarkCallingCell(bool /*arrayFormula*/) {}
};

// Knows no function: every name is an external name, numbered in order of first use; every call
// answers #N/A.
class UnknownNamesCatalogue : public FunctionCatalogue {
 public:
  void LookupFunction(std::wstring_view name, CatalogueRecord& out) override;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override;
  bool IsScalarFunction(int32_t) const override { return false; }
  // No library: the power operator answers #N/A like every call.
  const TypedValue& Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context) override;
  const std::vector<std::wstring>& externalNames() const { return names_; }

 private:
  std::vector<std::wstring> names_;
};

}  // namespace interp
