// Implementations of the built-in worksheet functions and operators; their declarations (arity,
// argument kinds, volatility) are in the core table of builtin_table.cpp and in the family tables
// at the end of each family's file (builtin_date.cpp and so on).
#pragma once
#include <optional>

#include "sheet/functions.h"

namespace sheet::builtin {

// A number result, or #NUM! when it is not finite.
Operand Num(double v);
Operand Err(ErrorCode e);
// a ^ b of two numbers, with the operator's error values.
Operand PowNumbers(double a, double b);

// The whole day of a serial argument (a number argument), or nullopt outside the calendar of the
// workbook's date system.
std::optional<int64_t> DayArgument(const CallContext& c, size_t i);

// The longest text a cell holds; a function whose text would be longer gives #VALUE! without
// building it.
inline constexpr size_t kMaxTextLength = 32767;

// The break key, asked once per stride of a long loop's steps, so that a user can break off a
// function that would run for minutes; a broken function gives #VALUE!.
class BreakPoll {
 public:
  explicit BreakPoll(const CallContext& c) : c_(c) {}
  bool Pressed(size_t steps = 1) {
    count_ += steps;
    if (count_ < kStride) return false;
    count_ = 0;
    return c_.BreakPressed();
  }

 private:
  static constexpr size_t kStride = size_t(1) << 20;
  const CallContext& c_;
  size_t count_ = 0;
};

#define SHEET_BUILTIN(name) Operand name(CallContext& c);
// operators
SHEET_BUILTIN(Add) SHEET_BUILTIN(Sub) SHEET_BUILTIN(Mul) SHEET_BUILTIN(Div) SHEET_BUILTIN(Pow)
SHEET_BUILTIN(Concat) SHEET_BUILTIN(Eq) SHEET_BUILTIN(Ne) SHEET_BUILTIN(Lt) SHEET_BUILTIN(Le) SHEET_BUILTIN(Gt)
SHEET_BUILTIN(Ge) SHEET_BUILTIN(Neg) SHEET_BUILTIN(Plus) SHEET_BUILTIN(Percent)
// math
SHEET_BUILTIN(Sum) SHEET_BUILTIN(SumProduct) SHEET_BUILTIN(SumSq) SHEET_BUILTIN(Product) SHEET_BUILTIN(MMult)
SHEET_BUILTIN(Transpose) SHEET_BUILTIN(Min) SHEET_BUILTIN(Max) SHEET_BUILTIN(Average) SHEET_BUILTIN(Count)
SHEET_BUILTIN(CountA) SHEET_BUILTIN(CountBlank) SHEET_BUILTIN(Abs) SHEET_BUILTIN(Sign) SHEET_BUILTIN(Sqrt)
SHEET_BUILTIN(Exp) SHEET_BUILTIN(Ln) SHEET_BUILTIN(Log) SHEET_BUILTIN(Log10) SHEET_BUILTIN(Sin) SHEET_BUILTIN(Cos)
SHEET_BUILTIN(Tan) SHEET_BUILTIN(Asin) SHEET_BUILTIN(Acos) SHEET_BUILTIN(Atan) SHEET_BUILTIN(Atan2) SHEET_BUILTIN(Pi)
SHEET_BUILTIN(Int) SHEET_BUILTIN(Trunc) SHEET_BUILTIN(Round) SHEET_BUILTIN(RoundUp) SHEET_BUILTIN(RoundDown)
SHEET_BUILTIN(Mod) SHEET_BUILTIN(Rand) SHEET_BUILTIN(Ceiling) SHEET_BUILTIN(Floor) SHEET_BUILTIN(Fact) SHEET_BUILTIN(Combin)
SHEET_BUILTIN(Even) SHEET_BUILTIN(Odd)
// conditional aggregates
SHEET_BUILTIN(SumIf) SHEET_BUILTIN(CountIf) SHEET_BUILTIN(AverageIf)
// logic and information
SHEET_BUILTIN(If) SHEET_BUILTIN(IfError) SHEET_BUILTIN(And) SHEET_BUILTIN(Or) SHEET_BUILTIN(Not) SHEET_BUILTIN(True)
SHEET_BUILTIN(False) SHEET_BUILTIN(IsBlank) SHEET_BUILTIN(IsError) SHEET_BUILTIN(IsNumber) SHEET_BUILTIN(IsText)
SHEET_BUILTIN(Na) SHEET_BUILTIN(IsNa) SHEET_BUILTIN(IsErr) SHEET_BUILTIN(IsLogical) SHEET_BUILTIN(IsNonText) SHEET_BUILTIN(NFn)
SHEET_BUILTIN(TFn) SHEET_BUILTIN(Xor)
// lookup and reference
SHEET_BUILTIN(Index) SHEET_BUILTIN(Match) SHEET_BUILTIN(VLookup) SHEET_BUILTIN(HLookup) SHEET_BUILTIN(Choose)
SHEET_BUILTIN(Row) SHEET_BUILTIN(Column) SHEET_BUILTIN(Rows) SHEET_BUILTIN(Columns)
// text
SHEET_BUILTIN(Len) SHEET_BUILTIN(Left) SHEET_BUILTIN(Right) SHEET_BUILTIN(Mid)
SHEET_BUILTIN(ValueFn) SHEET_BUILTIN(Text) SHEET_BUILTIN(Upper) SHEET_BUILTIN(Lower) SHEET_BUILTIN(Proper) SHEET_BUILTIN(Trim)
SHEET_BUILTIN(Rept) SHEET_BUILTIN(Exact) SHEET_BUILTIN(Char) SHEET_BUILTIN(Code) SHEET_BUILTIN(Find) SHEET_BUILTIN(Search)
SHEET_BUILTIN(Substitute)
#undef SHEET_BUILTIN

// The tables of the function families kept beside their implementations, one file each; the
// registry takes them after the core table above.
std::span<const BuiltinDef> DateFunctions();
std::span<const BuiltinDef> MathFunctions();
std::span<const BuiltinDef> TextFunctions();
std::span<const BuiltinDef> InfoFunctions();
std::span<const BuiltinDef> ReferenceFunctions();
std::span<const BuiltinDef> DatabaseFunctions();
std::span<const BuiltinDef> FinancialFunctions();
std::span<const BuiltinDef> SecuritiesFunctions();
std::span<const BuiltinDef> EngineeringFunctions();
std::span<const BuiltinDef> ComplexFunctions();
std::span<const BuiltinDef> StatisticalFunctions();

}  // namespace sheet::builtin
