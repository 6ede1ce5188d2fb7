// Functions of a workbook's own code that its formulas call by name: names no worksheet function
// has. The object model installs the resolver that finds and runs them (the macro language is
// its part); without one, or when the workbook's code has no such function, the call is #NAME?.
#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "sheet/functions.h"

namespace sheet {

class UserFunctionResolver {
 public:
  virtual ~UserFunctionResolver() = default;
  // Whether a formula of `book` finds a function of that name; its volatility when it does.
  virtual bool Find(const Workbook& book, std::wstring_view name, bool& isVolatile) = 0;
  // Runs it for the formula of `book` with the computed arguments (references stay references);
  // a failure inside the function is #VALUE!.
  virtual Operand Call(Workbook& book, std::wstring_view name, std::span<const Operand> arguments) = 0;
};

// Gives the application its resolver (null removes it).
void SetUserFunctionResolver(Application& app, std::unique_ptr<UserFunctionResolver> resolver);
UserFunctionResolver* GetUserFunctionResolver(const Application& app);

}  // namespace sheet
