// The financial worksheet functions (ids 501 to 553). Each takes the call, builds its value in
// the context's result slot and returns it; functions that serve several ids take a selector.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

// Annuities, compounding and rate conversion.
const TypedValue& EvalFv(const FunctionCall& call);
const TypedValue& EvalPv(const FunctionCall& call);
const TypedValue& EvalPmt(const FunctionCall& call);
const TypedValue& EvalNper(const FunctionCall& call);
const TypedValue& EvalIpmtPpmt(const FunctionCall& call, bool interest);
const TypedValue& EvalCumulative(const FunctionCall& call, bool interest);
const TypedValue& EvalIspmt(const FunctionCall& call);
const TypedValue& EvalFvSchedule(const FunctionCall& call);
const TypedValue& EvalEffect(const FunctionCall& call);
const TypedValue& EvalNominal(const FunctionCall& call);

// Cash-flow values and rates of return.
const TypedValue& EvalNpv(const FunctionCall& call);
const TypedValue& EvalXnpv(const FunctionCall& call);
const TypedValue& EvalIrr(const FunctionCall& call);
const TypedValue& EvalXirr(const FunctionCall& call);
const TypedValue& EvalMirr(const FunctionCall& call);
const TypedValue& EvalRate(const FunctionCall& call);

// Depreciation.
const TypedValue& EvalSln(const FunctionCall& call);
const TypedValue& EvalSyd(const FunctionCall& call);
const TypedValue& EvalDb(const FunctionCall& call);
const TypedValue& EvalDdb(const FunctionCall& call);
const TypedValue& EvalVdb(const FunctionCall& call);
const TypedValue& EvalAmortisation(const FunctionCall& call, bool degressive);

// Coupon schedule faces and coupon bonds.
enum class CouponResult { DaysBeforeSettlement = 1, DaysInPeriod, DaysToNext, NextDate, Count, PreviousDate };
const TypedValue& EvalCoupon(const FunctionCall& call, CouponResult selector);
const TypedValue& EvalAccrInt(const FunctionCall& call);
const TypedValue& EvalAccrIntM(const FunctionCall& call);
const TypedValue& EvalPrice(const FunctionCall& call);
const TypedValue& EvalYield(const FunctionCall& call);
const TypedValue& EvalDuration(const FunctionCall& call, bool modified);

// Odd-period bonds.
const TypedValue& EvalOddFPrice(const FunctionCall& call);
const TypedValue& EvalOddFYield(const FunctionCall& call);
const TypedValue& EvalOddLPrice(const FunctionCall& call);
const TypedValue& EvalOddLYield(const FunctionCall& call);

// Discount securities, Treasury bills and fractional prices.
enum class DiscountFunction { Disc, IntRate, Received, PriceDisc, YieldDisc };
const TypedValue& EvalDiscountSecurity(const FunctionCall& call, DiscountFunction which);
const TypedValue& EvalPriceMat(const FunctionCall& call);
const TypedValue& EvalYieldMat(const FunctionCall& call);
enum class TreasuryBill { Price, Yield, Equivalent };
const TypedValue& EvalTBill(const FunctionCall& call, TreasuryBill which);
const TypedValue& EvalDollar(const FunctionCall& call, bool toDecimal);

}  // namespace interp
