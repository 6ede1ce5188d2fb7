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
  kFunctionRand = 38,
  kFunctionRandBetween = 39,
  kFunctionSumProduct = 53,
  kFunctionSumX2MY2 = 55,
  kFunctionSumX2PY2 = 56,
  kFunctionSumXMY2 = 57,
  kFunctionNow = 311,
  kFunctionToday = 315,
  kFunctionIf = 703,
  kFunctionIndirect = 809,
  kFunctionOffset = 812,
  kFunctionTable = 818,
};

// Ranges of ids that sample random values: every call gets its own node.
constexpr bool IsRandomSamplingId(int32_t id) {
  return (id >= 1101 && id <= 1113) || (id >= 1201 && id <= 1250) || (id >= 1301 && id <= 1338) ||
         (id >= 1380 && id <= 1387) || id == kFunctionRand || id == kFunctionRandBetween;
}
// Calls that make their cell depend on the model's variables (samples, the clock).
constexpr bool IsModelDependentCallId(int32_t id) {
  return (id >= 1101 && id <= 1399) || id == kFunctionRand || id == kFunctionRandBetween || id == kFunctionNow ||
         id == kFunctionToday;
}
constexpr bool IsArrayArgumentId(int32_t id) {
  return id == kFunctionSumProduct || id == kFunctionSumX2MY2 || id == kFunctionSumX2PY2 || id == kFunctionSumXMY2;
}
constexpr bool IsRunTimeReferenceId(int32_t id) { return id == kFunctionIndirect || id == kFunctionOffset; }

class FunctionCatalogue {
 public:
  virtual ~FunctionCatalogue() = default;
  // Fills the record of a lower-case name; a name the catalogue does not know becomes an external
  // name with a negative id. Never fails.
  virtual void LookupFunction(std::wstring_view name, CatalogueRecord& out) = 0;
  // Runs function id with the arguments (source order) and answers its result, which stays valid
  // until the next operation on the context.
  virtual const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments,
                                           int32_t callSite, InterpreterContext* context) = 0;
  // Whether the function takes each argument as one value, so that a range argument is reduced
  // (implicit intersection) or the call is applied element by element.
  virtual bool IsScalarFunction(int32_t id) const = 0;
  // base ^ exponent on every value kind (the power operator).
  virtual const TypedValue& Power(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context);
  // Rebuilds the index of external names after a parse; false when memory runs out.
  virtual bool BuildIndex() { return true; }
};

// Knows no function: every name is an external name, numbered in order of first use; every call
// answers #N/A.
class UnknownNamesCatalogue : public FunctionCatalogue {
 public:
  void LookupFunction(std::wstring_view name, CatalogueRecord& out) override;
  const TypedValue& CallWithTrials(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite,
                                   InterpreterContext* context) override;
  bool IsScalarFunction(int32_t) const override { return false; }
  const std::vector<std::wstring>& externalNames() const { return names_; }

 private:
  std::vector<std::wstring> names_;
};

// The spreadsheet's power rules for scalars (0^0 and a negative base with a fractional exponent
// #NUM!, 0 to a negative power #DIV/0!, an overflow #NUM!), and the derivative and interval kinds
// through their families. Other kinds give #VALUE!.
const TypedValue& ScalarPower(const TypedValue& base, const TypedValue& exponent, InterpreterContext* context);

}  // namespace interp
