// The table from function id to body, each body adapting the call to its function's arguments.
// Ids without a row reach CallUnsupported.
#include <unordered_map>

#include "interp/functions/core/function_library.h"
#include "interp/functions/information/information.h"
#include "interp/functions/logic/logical.h"
#include "interp/functions/lookup/lookup.h"
#include "interp/functions/lookup/reference.h"
#include "interp/functions/math/combinatorics.h"
#include "interp/functions/math/conditional_sums.h"
#include "interp/functions/math/derived.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/matrix.h"
#include "interp/functions/math/model_functions.h"
#include "interp/functions/math/power.h"
#include "interp/functions/math/random_roman.h"
#include "interp/functions/math/rounding.h"
#include "interp/functions/math/subtotal.h"
#include "interp/functions/math/sums.h"

namespace interp {

namespace {

struct BodyRow {
  int16_t id;
  FunctionBody body;
};

using C = const FunctionCall&;
using R = const TypedValue&;

// Bodies of functions with a fixed number of arguments take them one by one.
template <R (*F)(R)>
R Unary(C c) {
  return F(c.arg(0));
}
template <R (*F)(R, R)>
R Binary(C c) {
  return F(c.arg(0), c.arg(1));
}
template <R (*F)(C)>
R Whole(C c) {
  return F(c);
}
template <R (*F)(C, bool)>
R NoSkip(C c) {
  return F(c, false);
}

const BodyRow kBodies[] = {
    {kFnAbs, Unary<EvalAbs>},
    {kFnAcos, Unary<EvalAcos>},
    {kFnAcosh, Unary<EvalAcosh>},
    {kFnAsin, Unary<EvalAsin>},
    {kFnAsinh, Unary<EvalAsinh>},
    {kFnAtan, Unary<EvalAtan>},
    {kFnAtan2, Binary<EvalAtan2>},
    {kFnAtanh, Unary<EvalAtanh>},
    {kFnCeiling, Binary<EvalCeiling>},
    {kFnCombin, Binary<EvalCombin>},
    {kFnCos, Unary<EvalCos>},
    {kFnCosh, Unary<EvalCosh>},
    {kFnDegrees, Unary<EvalDegrees>},
    {kFnEven, Unary<EvalEven>},
    {kFnExp, Unary<EvalExp>},
    {kFnFact, Unary<EvalFact>},
    {kFnFactDouble, Unary<EvalFactDouble>},
    {kFnFloor, Binary<EvalFloor>},
    {kFnGcd, Whole<EvalGcd>},
    {kFnInt, Unary<EvalInt>},
    {kFnLcm, Whole<EvalLcm>},
    {kFnLn, Unary<EvalLn>},
    {kFnLog, [](C c) -> R { return EvalLog(c.count, c.arguments); }},
    {kFnLog10, Unary<EvalLog10>},
    {kFnMDeterm, Unary<EvalMDeterm>},
    {kFnMInverse, Unary<EvalMInverse>},
    {kFnMMult, Binary<EvalMMult>},
    {kFnMod, Binary<EvalMod>},
    {kFnMRound, Whole<EvalMRound>},
    {kFnMultinomial, Whole<EvalMultinomial>},
    {kFnOdd, Unary<EvalOdd>},
    {kFnPi, [](C c) -> R { return EvalPi(c.context); }},
    {kFnPower, Binary<EvalPower>},
    {kFnProduct, NoSkip<EvalProduct>},
    {kFnQuotient, Binary<EvalQuotient>},
    {kFnRadians, Unary<EvalRadians>},
    {kFnRand, Whole<EvalRand>},
    {kFnRandBetween, Whole<EvalRandBetween>},
    {kFnRoman, Whole<EvalRoman>},
    {kFnRound, Binary<EvalRound>},
    {kFnRoundDown, Binary<EvalRoundDown>},
    {kFnRoundUp, Binary<EvalRoundUp>},
    {kFnSeriesSum, [](C c) -> R { return EvalSeriesSum(c.arg(0), c.arg(1), c.arg(2), c.arg(3)); }},
    {kFnSign, Unary<EvalSign>},
    {kFnSin, Unary<EvalSin>},
    {kFnSinh, Unary<EvalSinh>},
    {kFnSqrt, Unary<EvalSqrt>},
    {kFnSqrtPi, Unary<EvalSqrtPi>},
    {kFnSubtotal, Whole<EvalSubtotal>},
    {kFnSum, NoSkip<EvalSum>},
    {kFnSumIf, Whole<EvalSumIf>},
    {kFnSumProduct, Whole<EvalSumProduct>},
    {kFnSumSq, Whole<EvalSumSq>},
    {kFnSumX2MY2, Binary<EvalSumX2MY2>},
    {kFnSumX2PY2, Binary<EvalSumX2PY2>},
    {kFnSumXMY2, Binary<EvalSumXMY2>},
    {kFnTan, Unary<EvalTan>},
    {kFnTanh, Unary<EvalTanh>},
    {kFnTrunc, Whole<EvalTrunc>},
    {kFnSumIfs, Whole<EvalSumIfs>},
    {kFnDotProduct, Whole<EvalDotProduct>},
    {kFnQuadProduct, Whole<EvalQuadProduct>},
    {kFnQuadTerm, Whole<EvalQuadTerm>},
    {kFnGexp, [](C c) -> R { return EvalGexp(c.arg(0), c.arg(1), c.arg(2), c.arg(3)); }},
    {kFnLx, Unary<EvalLx>},
    {kFnAnd, [](C c) -> R { return EvalAnd(c.count, c.arguments, c.context); }},
    {kFnOr, [](C c) -> R { return EvalOr(c.count, c.arguments, c.context); }},
    {kFnNot, Unary<EvalNot>},
    {kFnIf, [](C c) -> R { return EvalIf(c.count, c.arguments, c.context); }},
    {kFnIfError, Binary<EvalIfError>},
    {kFnCountBlank, Unary<EvalCountBlank>},
    {kFnErrorType, Unary<EvalErrorType>},
    {kFnIsBlank, Unary<EvalIsBlank>},
    {kFnIsErr, Unary<EvalIsErr>},
    {kFnIsError, Unary<EvalIsError>},
    {kFnIsEven, Unary<EvalIsEven>},
    {kFnIsLogical, Unary<EvalIsLogical>},
    {kFnIsNA, Unary<EvalIsNA>},
    {kFnIsNonText, Unary<EvalIsNonText>},
    {kFnIsNumber, Unary<EvalIsNumber>},
    {kFnIsOdd, Unary<EvalIsOdd>},
    {kFnIsRef, Unary<EvalIsRef>},
    {kFnIsText, Unary<EvalIsText>},
    {kFnN, Unary<EvalN>},
    {kFnNA, [](C c) -> R { return EvalNA(c.context); }},
    {kFnType, Unary<EvalType>},
    {kFnAreas, Whole<EvalAreas>},
    {kFnColumn, Whole<EvalColumn>},
    {kFnColumns, Whole<EvalColumns>},
    {kFnRow, Whole<EvalRow>},
    {kFnRows, Whole<EvalRows>},
    {kFnTranspose, Whole<EvalTranspose>},
    {kFnChoose, Whole<EvalChoose>},
    {kFnHLookup, Whole<EvalHLookup>},
    {kFnIndex, Whole<EvalIndex>},
    {kFnLookup, Whole<EvalLookup>},
    {kFnMatch, Whole<EvalMatch>},
    {kFnVLookup, Whole<EvalVLookup>},
    {kFnPoly3, [](C c) -> R { return EvalPoly3(c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)); }},
};

}  // namespace

FunctionBody FindFunctionBody(int16_t id) {
  static const auto table = [] {
    std::unordered_map<int16_t, FunctionBody> map;
    for (const BodyRow& row : kBodies) map.emplace(row.id, row.body);
    return map;
  }();
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace interp
