// The built-in function table: name, arity, argument kinds (the last repeats), volatility and
// implementation. Operators are entries too, under names no formula can spell ("+", "u-", "%").
#include "functions/builtins.h"
#include "functions/statistics.h"

namespace sheet {

namespace {

using K = ArgKind;

// Collects the definitions of the built-in worksheet functions and operators into one list. The
// core ones stand in a constant table here; the other families come from their own functions, each
// of which hands back a span over its rows. BuiltinFunctions walks the families once, on its first
// call, and keeps the address of every row, so the rows must live in static storage. A row ties a
// name to its implementation and states the argument counts and kinds that the implementation
// relies on when it reads its CallContext.
std::span<const BuiltinDef> CoreFunctions() {
  using namespace builtin;
  // The two numbers are the least and the most arguments. With one kind listed it holds for all of
  // them: both arguments of LOG are numbers. INDEX takes its first argument raw and the other one
  // to three as numbers. The counts and kinds must agree with the code behind the row: Mid reads
  // Number(1) and Number(2) without asking IsMissing, because MID requires three arguments, while
  // Left asks IsMissing(1), because its count may be left out. Some rows share an implementation
  // ("^" and POWER, "&" and CONCATENATE), so changing it changes both. RAND is the one volatile
  // row here.
  static constexpr BuiltinDef table[] = {
      // operators
      {L"+", 2, 2, {K::Number}, false, Add},
      {L"-", 2, 2, {K::Number}, false, Sub},
      {L"*", 2, 2, {K::Number}, false, Mul},
      {L"/", 2, 2, {K::Number}, false, Div},
      {L"^", 2, 2, {K::Number}, false, Pow},
      {L"&", 2, 2, {K::Scalar}, false, Concat},
      {L"=", 2, 2, {K::Scalar}, false, Eq},
      {L"<>", 2, 2, {K::Scalar}, false, Ne},
      {L"<", 2, 2, {K::Scalar}, false, Lt},
      {L"<=", 2, 2, {K::Scalar}, false, Le},
      {L">", 2, 2, {K::Scalar}, false, Gt},
      {L">=", 2, 2, {K::Scalar}, false, Ge},
      {L"u-", 1, 1, {K::Number}, false, Neg},
      {L"u+", 1, 1, {K::Raw}, false, Plus},
      {L"%", 1, 1, {K::Number}, false, Percent},
      // math and statistics
      {L"SUM", 1, 255, {K::Numbers}, false, Sum},
      {L"SUMPRODUCT", 1, 255, {K::NumberArray}, false, SumProduct},
      {L"SUMSQ", 1, 255, {K::Numbers}, false, SumSq},
      {L"PRODUCT", 1, 255, {K::Numbers}, false, Product},
      {L"MMULT", 2, 2, {K::NumberArray}, false, MMult},
      {L"TRANSPOSE", 1, 1, {K::Raw}, false, Transpose},
      {L"MIN", 1, 255, {K::Numbers}, false, Min},
      {L"MAX", 1, 255, {K::Numbers}, false, Max},
      {L"AVERAGE", 1, 255, {K::Numbers}, false, Average},
      {L"COUNT", 1, 255, {K::Raw}, false, Count},
      {L"COUNTA", 1, 255, {K::Raw}, false, CountA},
      {L"COUNTBLANK", 1, 1, {K::Reference}, false, CountBlank},
      {L"ABS", 1, 1, {K::Number}, false, Abs},
      {L"SIGN", 1, 1, {K::Number}, false, Sign},
      {L"SQRT", 1, 1, {K::Number}, false, Sqrt},
      {L"EXP", 1, 1, {K::Number}, false, Exp},
      {L"LN", 1, 1, {K::Number}, false, Ln},
      {L"LOG", 1, 2, {K::Number}, false, Log},
      {L"LOG10", 1, 1, {K::Number}, false, Log10},
      {L"POWER", 2, 2, {K::Number}, false, Pow},
      {L"SIN", 1, 1, {K::Number}, false, Sin},
      {L"COS", 1, 1, {K::Number}, false, Cos},
      {L"TAN", 1, 1, {K::Number}, false, Tan},
      {L"ASIN", 1, 1, {K::Number}, false, Asin},
      {L"ACOS", 1, 1, {K::Number}, false, Acos},
      {L"ATAN", 1, 1, {K::Number}, false, Atan},
      {L"ATAN2", 2, 2, {K::Number}, false, Atan2},
      {L"PI", 0, 0, {}, false, Pi},
      {L"INT", 1, 1, {K::Number}, false, Int},
      {L"TRUNC", 1, 2, {K::Number}, false, Trunc},
      {L"ROUND", 2, 2, {K::Number}, false, Round},
      {L"ROUNDUP", 2, 2, {K::Number}, false, RoundUp},
      {L"ROUNDDOWN", 2, 2, {K::Number}, false, RoundDown},
      {L"MOD", 2, 2, {K::Number}, false, Mod},
      {L"RAND", 0, 0, {}, true, Rand},
      {L"CEILING", 2, 2, {K::Number}, false, Ceiling},
      {L"FLOOR", 2, 2, {K::Number}, false, Floor},
      {L"FACT", 1, 1, {K::Number}, false, Fact},
      {L"COMBIN", 2, 2, {K::Number}, false, Combin},
      {L"EVEN", 1, 1, {K::Number}, false, Even},
      {L"ODD", 1, 1, {K::Number}, false, Odd},
      // conditional aggregates: range, criterion, range to add up
      {L"SUMIF", 2, 3, {K::Reference, K::Scalar, K::Reference}, false, SumIf},
      {L"COUNTIF", 2, 2, {K::Reference, K::Scalar}, false, CountIf},
      {L"AVERAGEIF", 2, 3, {K::Reference, K::Scalar, K::Reference}, false, AverageIf},
      // logic and information
      {L"IF", 2, 3, {K::Boolean, K::Scalar}, false, If},
      {L"IFERROR", 2, 2, {K::Scalar}, false, IfError},
      // AND() and OR() are entered and give #VALUE!, as a list without a logical value does
      {L"AND", 0, 255, {K::Raw}, false, And},
      {L"OR", 0, 255, {K::Raw}, false, Or},
      {L"XOR", 1, 254, {K::Raw}, false, Xor},
      {L"NOT", 1, 1, {K::Boolean}, false, Not},
      {L"TRUE", 0, 0, {}, false, True},
      {L"FALSE", 0, 0, {}, false, False},
      {L"ISBLANK", 1, 1, {K::Scalar}, false, IsBlank},
      {L"ISERROR", 1, 1, {K::Scalar}, false, IsError},
      {L"ISNUMBER", 1, 1, {K::Scalar}, false, IsNumber},
      {L"ISTEXT", 1, 1, {K::Scalar}, false, IsText},
      {L"NA", 0, 0, {}, false, Na},
      {L"ISNA", 1, 1, {K::Scalar}, false, IsNa},
      {L"ISERR", 1, 1, {K::Scalar}, false, IsErr},
      {L"ISLOGICAL", 1, 1, {K::Scalar}, false, IsLogical},
      {L"ISNONTEXT", 1, 1, {K::Scalar}, false, IsNonText},
      {L"N", 1, 1, {K::Scalar}, false, NFn},
      {L"T", 1, 1, {K::Scalar}, false, TFn},
      // lookup and reference
      {L"INDEX", 2, 4, {K::Raw, K::Number}, false, Index},
      {L"MATCH", 2, 3, {K::Scalar, K::Raw, K::Number}, false, Match},
      {L"VLOOKUP", 3, 4, {K::Scalar, K::Raw, K::Number, K::Boolean}, false, VLookup},
      {L"HLOOKUP", 3, 4, {K::Scalar, K::Raw, K::Number, K::Boolean}, false, HLookup},
      {L"CHOOSE", 2, 255, {K::Number, K::Raw}, false, Choose},
      {L"ROW", 0, 1, {K::Reference}, false, Row},
      {L"COLUMN", 0, 1, {K::Reference}, false, Column},
      {L"ROWS", 1, 1, {K::Raw}, false, Rows},
      {L"COLUMNS", 1, 1, {K::Raw}, false, Columns},
      // text
      {L"LEN", 1, 1, {K::Text}, false, Len},
      {L"LEFT", 1, 2, {K::Text, K::Number}, false, Left},
      {L"RIGHT", 1, 2, {K::Text, K::Number}, false, Right},
      {L"MID", 3, 3, {K::Text, K::Number}, false, Mid},
      {L"CONCATENATE", 1, 255, {K::Scalar}, false, Concat},
      {L"VALUE", 1, 1, {K::Scalar}, false, ValueFn},
      {L"TEXT", 2, 2, {K::Scalar, K::Text}, false, Text},
      {L"UPPER", 1, 1, {K::Text}, false, Upper},
      {L"LOWER", 1, 1, {K::Text}, false, Lower},
      {L"PROPER", 1, 1, {K::Text}, false, Proper},
      {L"TRIM", 1, 1, {K::Text}, false, Trim},
      {L"REPT", 2, 2, {K::Text, K::Number}, false, Rept},
      {L"EXACT", 2, 2, {K::Text}, false, Exact},
      {L"CHAR", 1, 1, {K::Number}, false, Char},
      {L"CODE", 1, 1, {K::Text}, false, Code},
      {L"FIND", 2, 3, {K::Text, K::Text, K::Number}, false, Find},
      {L"SEARCH", 2, 3, {K::Text, K::Text, K::Number}, false, Search},
      {L"SUBSTITUTE", 3, 4, {K::Text, K::Text, K::Text, K::Number}, false, Substitute},
  };
  // The span owns nothing and only points at the table. That is valid after the return because the
  // table is static; a plain local array would leave the callers with dangling pointers.
  return table;
}

}  // namespace

// Returns pointers to the rows of all families, in the order in which the families are listed
// below and, within a family, in table order. Names are not compared here, so a name present in
// two families would be in the list twice, the core row first. A new family has to be added to the
// list below to be found through this function.
std::span<const BuiltinDef* const> BuiltinFunctions() {
  using namespace builtin;
  // Filled by the lambda on the first call and kept for later ones. The language guarantees that
  // this happens once even when several threads arrive together, and const keeps the vector from
  // growing afterwards, which would move its storage under spans already given out.
  static const std::vector<const BuiltinDef*> all = [] {
    std::vector<const BuiltinDef*> out;
    // Only room set aside to avoid regrowth while filling; more rows than this still fit.
    out.reserve(640);
    // The braced list compiles because the family functions all have the same type, so a new one
    // must also take no arguments and return a span of const BuiltinDef. The inner loop has to
    // bind each row by reference: with a copy, &s would be the address of a loop variable that is
    // gone after the step.
    for (auto family : {CoreFunctions, DateFunctions, MathFunctions, TextFunctions, InfoFunctions, ReferenceFunctions,
                        DatabaseFunctions, FinancialFunctions, EngineeringFunctions, ComplexFunctions,
                        SecuritiesFunctions, StatisticalFunctions, stats::DistributionFunctions,
                        stats::RegressionFunctions})
      for (const BuiltinDef& s : family()) out.push_back(&s);
    return out;
  }();
  // Converts to a span over the static vector, so callers get a view and copy nothing.
  return all;
}

}  // namespace sheet
