// The table from function id to body, each body adapting the call to its function's arguments.
// Ids without a row reach CallUnsupported.
#include <unordered_map>

#include "interp/functions/core/function_library.h"
#include "interp/functions/database/database.h"
#include "interp/functions/date/date_functions.h"
#include "interp/functions/engineering/engineering.h"
#include "interp/functions/finance/finance.h"
#include "interp/functions/information/information.h"
#include "interp/functions/logic/logical.h"
#include "interp/functions/lookup/indirect.h"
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
#include "interp/functions/statistics/statistics.h"
#include "interp/functions/text/text_functions.h"
#include "interp/uncertainty/functions/simulation_functions.h"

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
template <DatabaseAggregate K>
R Database(C c) {
  return EvalDatabase(c, K);
}
template <TextFunction K>
R TextBody(C c) {
  return EvalText(c, K);
}
template <R (*F)(C, bool)>
R NoSkip(C c) {
  return F(c, false);
}
// Bodies that serve several ids with a selector.
template <auto F, auto S>
R Selected(C c) {
  return F(c, S);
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
    {kFnAddress, Whole<EvalAddress>},
    {kFnIndirect, Whole<EvalIndirect>},
    {kFnOffset, Whole<EvalOffset>},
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
    {kFnDAverage, Database<DatabaseAggregate::Average>},
    {kFnDCount, Database<DatabaseAggregate::Count>},
    {kFnDCountA, Database<DatabaseAggregate::CountA>},
    {kFnDGet, Database<DatabaseAggregate::Get>},
    {kFnDMax, Database<DatabaseAggregate::Max>},
    {kFnDMin, Database<DatabaseAggregate::Min>},
    {kFnDProduct, Database<DatabaseAggregate::Product>},
    {kFnDStDev, Database<DatabaseAggregate::StDev>},
    {kFnDStDevP, Database<DatabaseAggregate::StDevP>},
    {kFnDSum, Database<DatabaseAggregate::Sum>},
    {kFnDVar, Database<DatabaseAggregate::Var>},
    {kFnDVarP, Database<DatabaseAggregate::VarP>},
    {kFnDate, Whole<EvalDate>},
    {kFnDateValue, Whole<EvalDateValue>},
    {kFnDay, Whole<EvalDay>},
    {kFnDays360, Whole<EvalDays360>},
    {kFnEDate, Whole<EvalEDate>},
    {kFnEOMonth, Whole<EvalEOMonth>},
    {kFnHour, Whole<EvalHour>},
    {kFnMinute, Whole<EvalMinute>},
    {kFnMonth, Whole<EvalMonth>},
    {kFnNetworkDays, Whole<EvalNetworkDays>},
    {kFnNow, Whole<EvalNow>},
    {kFnSecond, Whole<EvalSecond>},
    {kFnTime, Whole<EvalTime>},
    {kFnTimeValue, Whole<EvalTimeValue>},
    {kFnToday, Whole<EvalToday>},
    {kFnWeekday, Whole<EvalWeekday>},
    {kFnWeekNum, Whole<EvalWeekNum>},
    {kFnWorkDay, Whole<EvalWorkDay>},
    {kFnYear, Whole<EvalYear>},
    {kFnYearFrac, Whole<EvalYearFrac>},
    {kFnTextChar, TextBody<TextFunction::Char>},
    {kFnTextClean, TextBody<TextFunction::Clean>},
    {kFnTextCode, TextBody<TextFunction::Code>},
    {kFnTextConcatenate, TextBody<TextFunction::Concatenate>},
    {kFnTextDollar, TextBody<TextFunction::Dollar>},
    {kFnTextExact, TextBody<TextFunction::Exact>},
    {kFnTextFind, TextBody<TextFunction::Find>},
    {kFnTextFixed, TextBody<TextFunction::Fixed>},
    {kFnTextLeft, TextBody<TextFunction::Left>},
    {kFnTextLen, TextBody<TextFunction::Len>},
    {kFnTextLower, TextBody<TextFunction::Lower>},
    {kFnTextMid, TextBody<TextFunction::Mid>},
    {kFnTextProper, TextBody<TextFunction::Proper>},
    {kFnTextReplace, TextBody<TextFunction::Replace>},
    {kFnTextRept, TextBody<TextFunction::Rept>},
    {kFnTextRight, TextBody<TextFunction::Right>},
    {kFnTextSearch, TextBody<TextFunction::Search>},
    {kFnTextSubstitute, TextBody<TextFunction::Substitute>},
    {kFnTextT, TextBody<TextFunction::T>},
    {kFnTextText, TextBody<TextFunction::Text>},
    {kFnTextTrim, TextBody<TextFunction::Trim>},
    {kFnTextUpper, TextBody<TextFunction::Upper>},
    {kFnTextValue, TextBody<TextFunction::Value>},
    {kFnPoly3, [](C c) -> R { return EvalPoly3(c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)); }},
    {401, Selected<EvalBessel, 'I'>},
    {402, Selected<EvalBessel, 'J'>},
    {403, Selected<EvalBessel, 'K'>},
    {404, Selected<EvalBessel, 'Y'>},
    {405, [](C c) -> R { return EvalBaseConversion(c, 2, 10); }},
    {406, [](C c) -> R { return EvalBaseConversion(c, 2, 16); }},
    {407, [](C c) -> R { return EvalBaseConversion(c, 2, 8); }},
    {408, Whole<EvalComplex>},
    {409, Whole<EvalConvert>},
    {410, [](C c) -> R { return EvalBaseConversion(c, 10, 2); }},
    {411, [](C c) -> R { return EvalBaseConversion(c, 10, 16); }},
    {412, [](C c) -> R { return EvalBaseConversion(c, 10, 8); }},
    {413, Whole<EvalDelta>},
    {414, Whole<EvalErf>},
    {415, Whole<EvalErfc>},
    {416, Whole<EvalGeStep>},
    {417, [](C c) -> R { return EvalBaseConversion(c, 16, 2); }},
    {418, [](C c) -> R { return EvalBaseConversion(c, 16, 10); }},
    {419, [](C c) -> R { return EvalBaseConversion(c, 16, 8); }},
    {420, Whole<EvalImAbs>},
    {421, Whole<EvalImaginary>},
    {422, Whole<EvalImArgument>},
    {423, Whole<EvalImConjugate>},
    {424, Selected<EvalComplexUnary, ComplexFunction::Cos>},
    {425, Selected<EvalComplexBinary, ComplexOperation::Div>},
    {426, Selected<EvalComplexUnary, ComplexFunction::Exp>},
    {427, Selected<EvalComplexUnary, ComplexFunction::Ln>},
    {428, Selected<EvalComplexUnary, ComplexFunction::Log10>},
    {429, Selected<EvalComplexUnary, ComplexFunction::Log2>},
    {430, Selected<EvalComplexBinary, ComplexOperation::Power>},
    {431, Selected<EvalComplexList, true>},
    {432, Whole<EvalImReal>},
    {433, Selected<EvalComplexUnary, ComplexFunction::Sin>},
    {434, Selected<EvalComplexUnary, ComplexFunction::Sqrt>},
    {435, Selected<EvalComplexBinary, ComplexOperation::Sub>},
    {436, Selected<EvalComplexList, false>},
    {437, [](C c) -> R { return EvalBaseConversion(c, 8, 2); }},
    {438, [](C c) -> R { return EvalBaseConversion(c, 8, 10); }},
    {439, [](C c) -> R { return EvalBaseConversion(c, 8, 16); }},
    {501, Whole<EvalAccrInt>},
    {502, Whole<EvalAccrIntM>},
    {503, Selected<EvalAmortisation, true>},
    {504, Selected<EvalAmortisation, false>},
    {505, Selected<EvalCoupon, CouponResult::DaysBeforeSettlement>},
    {506, Selected<EvalCoupon, CouponResult::DaysInPeriod>},
    {507, Selected<EvalCoupon, CouponResult::DaysToNext>},
    {508, Selected<EvalCoupon, CouponResult::NextDate>},
    {509, Selected<EvalCoupon, CouponResult::Count>},
    {510, Selected<EvalCoupon, CouponResult::PreviousDate>},
    {511, Selected<EvalCumulative, true>},
    {512, Selected<EvalCumulative, false>},
    {513, Whole<EvalDb>},
    {514, Whole<EvalDdb>},
    {515, Selected<EvalDiscountSecurity, DiscountFunction::Disc>},
    {516, Selected<EvalDollar, true>},
    {517, Selected<EvalDollar, false>},
    {518, Selected<EvalDuration, false>},
    {519, Whole<EvalEffect>},
    {520, Whole<EvalFv>},
    {521, Whole<EvalFvSchedule>},
    {522, Selected<EvalDiscountSecurity, DiscountFunction::IntRate>},
    {523, Selected<EvalIpmtPpmt, true>},
    {524, Whole<EvalIrr>},
    {525, Selected<EvalDuration, true>},
    {526, Whole<EvalMirr>},
    {527, Whole<EvalNominal>},
    {528, Whole<EvalNper>},
    {529, Whole<EvalNpv>},
    {530, Whole<EvalOddFPrice>},
    {531, Whole<EvalOddFYield>},
    {532, Whole<EvalOddLPrice>},
    {533, Whole<EvalOddLYield>},
    {534, Whole<EvalPmt>},
    {535, Selected<EvalIpmtPpmt, false>},
    {536, Whole<EvalPrice>},
    {537, Selected<EvalDiscountSecurity, DiscountFunction::PriceDisc>},
    {538, Whole<EvalPriceMat>},
    {539, Whole<EvalPv>},
    {540, Whole<EvalRate>},
    {541, Selected<EvalDiscountSecurity, DiscountFunction::Received>},
    {542, Whole<EvalSln>},
    {543, Whole<EvalSyd>},
    {544, Selected<EvalTBill, TreasuryBill::Equivalent>},
    {545, Selected<EvalTBill, TreasuryBill::Price>},
    {546, Selected<EvalTBill, TreasuryBill::Yield>},
    {547, Whole<EvalVdb>},
    {548, Whole<EvalXirr>},
    {549, Whole<EvalXnpv>},
    {550, Whole<EvalYield>},
    {551, Selected<EvalDiscountSecurity, DiscountFunction::YieldDisc>},
    {552, Whole<EvalYieldMat>},
    {553, Whole<EvalIspmt>},
    {901, Whole<EvalAveDev>},
    {902, NoSkip<EvalAverage>},
    {903, Whole<EvalAverageA>},
    {904, Whole<EvalBetaDist>},
    {905, Whole<EvalBetaInv>},
    {906, Whole<EvalBinomDist>},
    {907, Whole<EvalChiDist>},
    {908, Whole<EvalChiInv>},
    {909, Whole<EvalChiTest>},
    {910, Whole<EvalConfidence>},
    {911, Whole<EvalCorrel>},
    {912, NoSkip<EvalCount>},
    {913, NoSkip<EvalCountA>},
    {914, Whole<EvalCovar>},
    {915, Whole<EvalCritBinom>},
    {916, Whole<EvalDevSq>},
    {917, Whole<EvalExponDist>},
    {918, Whole<EvalFDist>},
    {919, Whole<EvalFInv>},
    {920, Whole<EvalFisher>},
    {921, Whole<EvalFisherInv>},
    {922, Whole<EvalForecast>},
    {923, Whole<EvalFrequency>},
    {924, Whole<EvalFTest>},
    {925, Whole<EvalGammaDist>},
    {926, Whole<EvalGammaInv>},
    {927, Whole<EvalGammaLn>},
    {928, Whole<EvalGeoMean>},
    {929, Whole<EvalGrowth>},
    {930, Whole<EvalHarMean>},
    {931, Whole<EvalHypGeomDist>},
    {932, Whole<EvalIntercept>},
    {933, Whole<EvalKurt>},
    {934, Whole<EvalLarge>},
    {935, Whole<EvalLinest>},
    {936, Whole<EvalLogest>},
    {937, Whole<EvalLogInv>},
    {938, Whole<EvalLogNormDist>},
    {939, NoSkip<EvalMax>},
    {940, Whole<EvalMaxA>},
    {941, Whole<EvalMedian>},
    {942, NoSkip<EvalMin>},
    {943, Whole<EvalMinA>},
    {944, Whole<EvalMode>},
    {945, Whole<EvalNegBinomDist>},
    {946, Whole<EvalNormDist>},
    {947, Whole<EvalNormInv>},
    {948, Whole<EvalNormSDist>},
    {949, Whole<EvalNormSInv>},
    {950, Whole<EvalPearson>},
    {951, Whole<EvalPercentile>},
    {952, Whole<EvalPercentRank>},
    {953, Whole<EvalPermut>},
    {954, Whole<EvalPoisson>},
    {955, Whole<EvalProb>},
    {956, Whole<EvalQuartile>},
    {957, Whole<EvalRank>},
    {958, Whole<EvalRsq>},
    {959, Whole<EvalSkew>},
    {960, Whole<EvalSlope>},
    {961, Whole<EvalSmall>},
    {962, Whole<EvalStandardize>},
    {963, NoSkip<EvalStdev>},
    {964, Whole<EvalStdevA>},
    {965, NoSkip<EvalStdevP>},
    {966, Whole<EvalStdevPA>},
    {967, Whole<EvalSteyx>},
    {968, Whole<EvalTDist>},
    {969, Whole<EvalTInv>},
    {970, Whole<EvalTrend>},
    {971, Whole<EvalTrimMean>},
    {972, Whole<EvalTTest>},
    {973, NoSkip<EvalVar>},
    {974, Whole<EvalVarA>},
    {975, NoSkip<EvalVarP>},
    {976, Whole<EvalVarPA>},
    {977, Whole<EvalWeibull>},
    {978, Whole<EvalZTest>},
    {979, Whole<EvalAverageIf>},
    {980, Whole<EvalAverageIfs>},
    {981, Whole<EvalCountIf>},
    {982, Whole<EvalCountIfs>},
};

}  // namespace

FunctionBody FindFunctionBody(int16_t id) {
  static const auto table = [] {
    std::unordered_map<int16_t, FunctionBody> map;
    for (const BodyRow& row : kBodies) map.emplace(row.id, row.body);
    return map;
  }();
  auto it = table.find(id);
  if (it == table.end()) return FindSimulationBody(id);
  return it->second;
}

}  // namespace interp
