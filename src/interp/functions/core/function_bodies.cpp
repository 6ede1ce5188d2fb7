// From function id to body, each body adapting the call to its function's arguments. Ids without a
// case reach CallUnsupported.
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

using C = const FunctionCall&;
using R = const TypedValue&;

// Bodies of functions with a fixed number of arguments take them one by one.
template <R (*F)(R)>
R Unary(C c) {
  // F is a template argument, so each use makes a separate plain function with the one signature
  // that FunctionBody needs. The number of arguments is not looked at here.
  return F(c.arg(0));
}
template <R (*F)(R, R)>
R Binary(C c) {
  // The arguments go over in call order, so F must declare its parameters in the order in which
  // the sheet writes them.
  return F(c.arg(0), c.arg(1));
}
template <R (*F)(C)>
R Whole(C c) {
  // For functions that read the call themselves, which they need when arguments are optional or
  // unlimited in number: F then sees count, arguments and context together.
  return F(c);
}
template <DatabaseAggregate K>
R Database(C c) {
  // The aggregate is part of the type, not an argument, because a body has room for the call
  // alone.
  return EvalDatabase(c, K);
}
template <TextFunction K>
R TextBody(C c) {
  // As with the database functions, the selector is fixed when the template is instantiated, so a
  // new text function needs an enumerator, its handling in EvalText and a case in the switch
  // below.
  return EvalText(c, K);
}
template <R (*F)(C, bool)>
R NoSkip(C c) {
  // Fixes the second parameter at false. The eleven functions wrapped this way are the aggregates
  // that SUBTOTAL offers in the sheet, so a change to one of their signatures has to fit this
  // wrapper as well.
  return F(c, false);
}
// Bodies that serve several ids with a selector.
template <auto F, auto S>
R Selected(C c) {
  // S may be a character, a Boolean or an enumerator, since auto takes its type from the value
  // given. F has to accept the call first and the selector second; a function needing two
  // selectors, such as the base conversion, gets a lambda instead.
  return F(c, S);
}

}  // namespace

// A switch, not a table of pointers: its jump table holds offsets, so loading the add-in relocates
// nothing here, and no map is built at the first call.
FunctionBody FindFunctionBody(int16_t id) {
  // Choosing a body evaluates nothing: the result is a function pointer, to be called later with a
  // FunctionCall. Named constants and plain numbers share one id space, and two cases with the
  // same value do not compile, so an id taken twice shows up at build time.
  switch (id) {
    case kFnAbs:
      return Unary<EvalAbs>;
    case kFnAcos:
      return Unary<EvalAcos>;
    case kFnAcosh:
      return Unary<EvalAcosh>;
    case kFnAsin:
      return Unary<EvalAsin>;
    case kFnAsinh:
      return Unary<EvalAsinh>;
    case kFnAtan:
      return Unary<EvalAtan>;
    case kFnAtan2:
      // The sheet writes ATAN2 with x before y, the reverse of the C library's atan2. Binary keeps
      // the sheet's order, so any swap has to happen inside EvalAtan2.
      return Binary<EvalAtan2>;
    case kFnAtanh:
      return Unary<EvalAtanh>;
    case kFnCeiling:
      return Binary<EvalCeiling>;
    case kFnCombin:
      return Binary<EvalCombin>;
    case kFnCos:
      return Unary<EvalCos>;
    case kFnCosh:
      return Unary<EvalCosh>;
    case kFnDegrees:
      return Unary<EvalDegrees>;
    case kFnEven:
      return Unary<EvalEven>;
    case kFnExp:
      return Unary<EvalExp>;
    case kFnFact:
      return Unary<EvalFact>;
    case kFnFactDouble:
      return Unary<EvalFactDouble>;
    case kFnFloor:
      return Binary<EvalFloor>;
    case kFnGcd:
      // GCD and LCM take a list of any length, so no wrapper with fixed positions fits them.
      return Whole<EvalGcd>;
    case kFnInt:
      return Unary<EvalInt>;
    case kFnLcm:
      return Whole<EvalLcm>;
    case kFnLn:
      return Unary<EvalLn>;
    case kFnLog:
      // The base of LOG may be left out, so the count goes along to show whether it was given. The
      // lambda captures nothing, and only such a lambda converts to a plain function pointer.
      return [](C c) -> R { return EvalLog(c.count, c.arguments); };
    case kFnLog10:
      return Unary<EvalLog10>;
    case kFnMDeterm:
      return Unary<EvalMDeterm>;
    case kFnMInverse:
      return Unary<EvalMInverse>;
    case kFnMMult:
      return Binary<EvalMMult>;
    case kFnMod:
      return Binary<EvalMod>;
    case kFnMRound:
      return Whole<EvalMRound>;
    case kFnMultinomial:
      return Whole<EvalMultinomial>;
    case kFnOdd:
      return Unary<EvalOdd>;
    case kFnPi:
      // PI has no argument, so there is no value from which the body could reach the context; it
      // is passed directly. NA below is served the same way.
      return [](C c) -> R { return EvalPi(c.context); };
    case kFnPower:
      return Binary<EvalPower>;
    case kFnProduct:
      return NoSkip<EvalProduct>;
    case kFnQuotient:
      return Binary<EvalQuotient>;
    case kFnRadians:
      return Unary<EvalRadians>;
    case kFnRand:
      return Whole<EvalRand>;
    case kFnRandBetween:
      return Whole<EvalRandBetween>;
    case kFnRoman:
      return Whole<EvalRoman>;
    case kFnRound:
      return Binary<EvalRound>;
    case kFnRoundDown:
      return Binary<EvalRoundDown>;
    case kFnRoundUp:
      return Binary<EvalRoundUp>;
    case kFnSeriesSum:
      // No template covers four fixed arguments, so the lambda spells out their order: x, the
      // first power, the step between powers and the coefficients.
      return [](C c) -> R { return EvalSeriesSum(c.arg(0), c.arg(1), c.arg(2), c.arg(3)); };
    case kFnSign:
      return Unary<EvalSign>;
    case kFnSin:
      return Unary<EvalSin>;
    case kFnSinh:
      return Unary<EvalSinh>;
    case kFnSqrt:
      return Unary<EvalSqrt>;
    case kFnSqrtPi:
      return Unary<EvalSqrtPi>;
    case kFnSubtotal:
      // The first argument of SUBTOTAL is the number of the aggregate and the ranges follow, so
      // the body must see the whole list.
      return Whole<EvalSubtotal>;
    case kFnSum:
      return NoSkip<EvalSum>;
    case kFnSumIf:
      // The range to add up is optional in SUMIF and comes last; in SUMIFS it is required and
      // comes first, before the pairs of range and criterion. The two therefore cannot share a
      // reading of their arguments.
      return Whole<EvalSumIf>;
    case kFnSumProduct:
      return Whole<EvalSumProduct>;
    case kFnSumSq:
      return Whole<EvalSumSq>;
    case kFnSumX2MY2:
      // Order matters here, as the squares of the second array are subtracted: x = 3 and y = 2
      // give 9 - 4 = 5, while swapped arguments would give -5.
      return Binary<EvalSumX2MY2>;
    case kFnSumX2PY2:
      return Binary<EvalSumX2PY2>;
    case kFnSumXMY2:
      return Binary<EvalSumXMY2>;
    case kFnTan:
      return Unary<EvalTan>;
    case kFnTanh:
      return Unary<EvalTanh>;
    case kFnTrunc:
      // TRUNC may omit its digits and gets the whole call, unlike ROUND, whose two arguments are
      // both required and fit Binary.
      return Whole<EvalTrunc>;
    case kFnSumIfs:
      return Whole<EvalSumIfs>;
    case kFnDotProduct:
      return Whole<EvalDotProduct>;
    case kFnQuadProduct:
      return Whole<EvalQuadProduct>;
    case kFnQuadTerm:
      return Whole<EvalQuadTerm>;
    case kFnGexp:
      return [](C c) -> R { return EvalGexp(c.arg(0), c.arg(1), c.arg(2), c.arg(3)); };
    case kFnLx:
      return Unary<EvalLx>;
    case kFnAnd:
      // AND and OR take any number of conditions, hence the count with the argument list.
      return [](C c) -> R { return EvalAnd(c.count, c.arguments, c.context); };
    case kFnOr:
      return [](C c) -> R { return EvalOr(c.count, c.arguments, c.context); };
    case kFnNot:
      return Unary<EvalNot>;
    case kFnIf:
      // The count lets the body tell the two-argument form of IF, with no value for a false
      // condition, from the full form.
      return [](C c) -> R { return EvalIf(c.count, c.arguments, c.context); };
    case kFnIfError:
      return Binary<EvalIfError>;
    case kFnCountBlank:
      return Unary<EvalCountBlank>;
    case kFnErrorType:
      return Unary<EvalErrorType>;
    case kFnIsBlank:
      return Unary<EvalIsBlank>;
    case kFnIsErr:
      // ISERR leaves out #N/A, ISERROR includes it and ISNA accepts nothing else, so these three
      // look-alike cases must not be exchanged.
      return Unary<EvalIsErr>;
    case kFnIsError:
      return Unary<EvalIsError>;
    case kFnIsEven:
      return Unary<EvalIsEven>;
    case kFnIsLogical:
      return Unary<EvalIsLogical>;
    case kFnIsNA:
      return Unary<EvalIsNA>;
    case kFnIsNonText:
      return Unary<EvalIsNonText>;
    case kFnIsNumber:
      return Unary<EvalIsNumber>;
    case kFnIsOdd:
      return Unary<EvalIsOdd>;
    case kFnIsRef:
      return Unary<EvalIsRef>;
    case kFnIsText:
      return Unary<EvalIsText>;
    case kFnN:
      return Unary<EvalN>;
    case kFnNA:
      return [](C c) -> R { return EvalNA(c.context); };
    case kFnType:
      return Unary<EvalType>;
    case kFnAddress:
      return Whole<EvalAddress>;
    case kFnIndirect:
      return Whole<EvalIndirect>;
    case kFnOffset:
      return Whole<EvalOffset>;
    case kFnAreas:
      return Whole<EvalAreas>;
    case kFnColumn:
      // COLUMN and ROW may stand without an argument and then mean the cell of the formula. Unary
      // would read argument 0 regardless, so they get the whole call.
      return Whole<EvalColumn>;
    case kFnColumns:
      return Whole<EvalColumns>;
    case kFnRow:
      return Whole<EvalRow>;
    case kFnRows:
      return Whole<EvalRows>;
    case kFnTranspose:
      return Whole<EvalTranspose>;
    case kFnChoose:
      // CHOOSE has an index followed by any number of values; which one is taken depends on the
      // index, so the body needs the full list.
      return Whole<EvalChoose>;
    case kFnHLookup:
      return Whole<EvalHLookup>;
    case kFnIndex:
      return Whole<EvalIndex>;
    case kFnLookup:
      return Whole<EvalLookup>;
    case kFnMatch:
      return Whole<EvalMatch>;
    case kFnVLookup:
      // The last argument, which chooses between approximate and exact search, is optional in
      // VLOOKUP as in HLOOKUP.
      return Whole<EvalVLookup>;
    case kFnDAverage:
      // The twelve database functions take the same three arguments: the table, the field and the
      // criteria. Only the enumerator differs, so a change to how EvalDatabase selects records
      // reaches all of them.
      return Database<DatabaseAggregate::Average>;
    case kFnDCount:
      return Database<DatabaseAggregate::Count>;
    case kFnDCountA:
      return Database<DatabaseAggregate::CountA>;
    case kFnDGet:
      return Database<DatabaseAggregate::Get>;
    case kFnDMax:
      return Database<DatabaseAggregate::Max>;
    case kFnDMin:
      return Database<DatabaseAggregate::Min>;
    case kFnDProduct:
      return Database<DatabaseAggregate::Product>;
    case kFnDStDev:
      return Database<DatabaseAggregate::StDev>;
    case kFnDStDevP:
      return Database<DatabaseAggregate::StDevP>;
    case kFnDSum:
      return Database<DatabaseAggregate::Sum>;
    case kFnDVar:
      return Database<DatabaseAggregate::Var>;
    case kFnDVarP:
      return Database<DatabaseAggregate::VarP>;
    case kFnDate:
      // The date functions all get the whole call, as their argument counts vary: none for NOW and
      // TODAY, an optional return type for WEEKDAY, an optional holiday list for NETWORKDAYS and
      // WORKDAY.
      return Whole<EvalDate>;
    case kFnDateValue:
      return Whole<EvalDateValue>;
    case kFnDay:
      return Whole<EvalDay>;
    case kFnDays360:
      return Whole<EvalDays360>;
    case kFnEDate:
      return Whole<EvalEDate>;
    case kFnEOMonth:
      return Whole<EvalEOMonth>;
    case kFnHour:
      return Whole<EvalHour>;
    case kFnMinute:
      return Whole<EvalMinute>;
    case kFnMonth:
      return Whole<EvalMonth>;
    case kFnNetworkDays:
      return Whole<EvalNetworkDays>;
    case kFnNow:
      return Whole<EvalNow>;
    case kFnSecond:
      return Whole<EvalSecond>;
    case kFnTime:
      return Whole<EvalTime>;
    case kFnTimeValue:
      return Whole<EvalTimeValue>;
    case kFnToday:
      return Whole<EvalToday>;
    case kFnWeekday:
      return Whole<EvalWeekday>;
    case kFnWeekNum:
      return Whole<EvalWeekNum>;
    case kFnWorkDay:
      return Whole<EvalWorkDay>;
    case kFnYear:
      return Whole<EvalYear>;
    case kFnYearFrac:
      return Whole<EvalYearFrac>;
    case kFnTextChar:
      return TextBody<TextFunction::Char>;
    case kFnTextClean:
      return TextBody<TextFunction::Clean>;
    case kFnTextCode:
      return TextBody<TextFunction::Code>;
    case kFnTextConcatenate:
      return TextBody<TextFunction::Concatenate>;
    case kFnTextDollar:
      return TextBody<TextFunction::Dollar>;
    case kFnTextExact:
      return TextBody<TextFunction::Exact>;
    case kFnTextFind:
      // FIND minds case and takes its pattern literally, while SEARCH ignores case and knows
      // wildcards. They have separate enumerators for that reason and cannot stand in for each
      // other.
      return TextBody<TextFunction::Find>;
    case kFnTextFixed:
      return TextBody<TextFunction::Fixed>;
    case kFnTextLeft:
      return TextBody<TextFunction::Left>;
    case kFnTextLen:
      return TextBody<TextFunction::Len>;
    case kFnTextLower:
      return TextBody<TextFunction::Lower>;
    case kFnTextMid:
      return TextBody<TextFunction::Mid>;
    case kFnTextProper:
      return TextBody<TextFunction::Proper>;
    case kFnTextReplace:
      return TextBody<TextFunction::Replace>;
    case kFnTextRept:
      return TextBody<TextFunction::Rept>;
    case kFnTextRight:
      return TextBody<TextFunction::Right>;
    case kFnTextSearch:
      return TextBody<TextFunction::Search>;
    case kFnTextSubstitute:
      return TextBody<TextFunction::Substitute>;
    case kFnTextT:
      return TextBody<TextFunction::T>;
    case kFnTextText:
      return TextBody<TextFunction::Text>;
    case kFnTextTrim:
      return TextBody<TextFunction::Trim>;
    case kFnTextUpper:
      return TextBody<TextFunction::Upper>;
    case kFnTextValue:
      return TextBody<TextFunction::Value>;
    case kFnPoly3:
      // Five positions are passed unchanged and none is optional at this level; a new parameter of
      // EvalPoly3 has to be added here too.
      return [](C c) -> R { return EvalPoly3(c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)); };
    // From here on the ids are plain numbers in three runs without gaps: 401 to 439, 501 to 553
    // and 901 to 982. A number between two cases of a run is therefore never free for a new
    // function.
    case 401:
      return Selected<EvalBessel, 'I'>;
    case 402:
      return Selected<EvalBessel, 'J'>;
    case 403:
      return Selected<EvalBessel, 'K'>;
    case 404:
      return Selected<EvalBessel, 'Y'>;
    case 405:
      // The first number is the base read, the second the base written. From 2 to 10 the digits
      // 101 become 5; exchanging the two numbers would make it the opposite conversion.
      return [](C c) -> R { return EvalBaseConversion(c, 2, 10); };
    case 406:
      return [](C c) -> R { return EvalBaseConversion(c, 2, 16); };
    case 407:
      return [](C c) -> R { return EvalBaseConversion(c, 2, 8); };
    case 408:
      return Whole<EvalComplex>;
    case 409:
      return Whole<EvalConvert>;
    case 410:
      return [](C c) -> R { return EvalBaseConversion(c, 10, 2); };
    // Here 255 becomes FF. The twelve conversions cover each ordered pair of the bases 2, 8, 10
    // and 16, so every source base has three cases.
    case 411:
      return [](C c) -> R { return EvalBaseConversion(c, 10, 16); };
    case 412:
      return [](C c) -> R { return EvalBaseConversion(c, 10, 8); };
    case 413:
      return Whole<EvalDelta>;
    case 414:
      // ERF accepts one limit or two, so its body has to look at the count.
      return Whole<EvalErf>;
    case 415:
      return Whole<EvalErfc>;
    case 416:
      return Whole<EvalGeStep>;
    case 417:
      // A hexadecimal F becomes 1111 in this direction, four binary digits for each source digit.
      return [](C c) -> R { return EvalBaseConversion(c, 16, 2); };
    case 418:
      return [](C c) -> R { return EvalBaseConversion(c, 16, 10); };
    case 419:
      return [](C c) -> R { return EvalBaseConversion(c, 16, 8); };
    case 420:
      return Whole<EvalImAbs>;
    case 421:
      return Whole<EvalImaginary>;
    case 422:
      return Whole<EvalImArgument>;
    case 423:
      return Whole<EvalImConjugate>;
    case 424:
      // Functions of one complex number share a body and differ by enumerator, so the reading of
      // the argument is changed in one place for all of them.
      return Selected<EvalComplexUnary, ComplexFunction::Cos>;
    case 425:
      // Quotient, power and difference depend on which operand comes first, so EvalComplexBinary
      // must keep the order of the call.
      return Selected<EvalComplexBinary, ComplexOperation::Div>;
    case 426:
      return Selected<EvalComplexUnary, ComplexFunction::Exp>;
    case 427:
      return Selected<EvalComplexUnary, ComplexFunction::Ln>;
    case 428:
      return Selected<EvalComplexUnary, ComplexFunction::Log10>;
    case 429:
      return Selected<EvalComplexUnary, ComplexFunction::Log2>;
    case 430:
      return Selected<EvalComplexBinary, ComplexOperation::Power>;
    case 431:
      // Ids 431 and 436 share one body for lists of complex numbers and differ in this flag alone;
      // giving both the same value would make them the same function.
      return Selected<EvalComplexList, true>;
    case 432:
      return Whole<EvalImReal>;
    case 433:
      return Selected<EvalComplexUnary, ComplexFunction::Sin>;
    case 434:
      return Selected<EvalComplexUnary, ComplexFunction::Sqrt>;
    case 435:
      return Selected<EvalComplexBinary, ComplexOperation::Sub>;
    case 436:
      return Selected<EvalComplexList, false>;
    case 437:
      return [](C c) -> R { return EvalBaseConversion(c, 8, 2); };
    case 438:
      return [](C c) -> R { return EvalBaseConversion(c, 8, 10); };
    case 439:
      return [](C c) -> R { return EvalBaseConversion(c, 8, 16); };
    case 501:
      return Whole<EvalAccrInt>;
    case 502:
      return Whole<EvalAccrIntM>;
    case 503:
      // The neighbours 503 and 504 are told apart by the flag only, so their values have to stay
      // opposite. The cumulative pair 511 and 512 works the same way.
      return Selected<EvalAmortisation, true>;
    case 504:
      return Selected<EvalAmortisation, false>;
    case 505:
      // Ids 505 to 510 ask one coupon schedule for six different results, so a change to the
      // schedule in EvalCoupon shows in each of them.
      return Selected<EvalCoupon, CouponResult::DaysBeforeSettlement>;
    case 506:
      return Selected<EvalCoupon, CouponResult::DaysInPeriod>;
    case 507:
      return Selected<EvalCoupon, CouponResult::DaysToNext>;
    case 508:
      return Selected<EvalCoupon, CouponResult::NextDate>;
    case 509:
      return Selected<EvalCoupon, CouponResult::Count>;
    case 510:
      return Selected<EvalCoupon, CouponResult::PreviousDate>;
    case 511:
      return Selected<EvalCumulative, true>;
    case 512:
      return Selected<EvalCumulative, false>;
    case 513:
      return Whole<EvalDb>;
    case 514:
      return Whole<EvalDdb>;
    case 515:
      // The discounted securities are spread over the run: 515, 522, 537, 541 and 551 all end in
      // this body. Test the five together when it changes.
      return Selected<EvalDiscountSecurity, DiscountFunction::Disc>;
    case 516:
      return Selected<EvalDollar, true>;
    case 517:
      return Selected<EvalDollar, false>;
    case 518:
      // The partner of this case is 525, which passes true.
      return Selected<EvalDuration, false>;
    case 519:
      return Whole<EvalEffect>;
    case 520:
      return Whole<EvalFv>;
    case 521:
      return Whole<EvalFvSchedule>;
    case 522:
      return Selected<EvalDiscountSecurity, DiscountFunction::IntRate>;
    case 523:
      // A loan payment splits into an interest and a principal part; 523 and 535 give one part
      // each, so they need opposite flags although they stand far apart.
      return Selected<EvalIpmtPpmt, true>;
    case 524:
      return Whole<EvalIrr>;
    case 525:
      return Selected<EvalDuration, true>;
    case 526:
      return Whole<EvalMirr>;
    case 527:
      return Whole<EvalNominal>;
    case 528:
      return Whole<EvalNper>;
    case 529:
      // NPV takes a rate and then any number of cash flows, so its body works through the list
      // itself.
      return Whole<EvalNpv>;
    case 530:
      return Whole<EvalOddFPrice>;
    case 531:
      return Whole<EvalOddFYield>;
    case 532:
      return Whole<EvalOddLPrice>;
    case 533:
      return Whole<EvalOddLYield>;
    case 534:
      return Whole<EvalPmt>;
    case 535:
      return Selected<EvalIpmtPpmt, false>;
    case 536:
      return Whole<EvalPrice>;
    case 537:
      return Selected<EvalDiscountSecurity, DiscountFunction::PriceDisc>;
    case 538:
      return Whole<EvalPriceMat>;
    case 539:
      return Whole<EvalPv>;
    case 540:
      return Whole<EvalRate>;
    case 541:
      return Selected<EvalDiscountSecurity, DiscountFunction::Received>;
    case 542:
      return Whole<EvalSln>;
    case 543:
      return Whole<EvalSyd>;
    case 544:
      // The three Treasury bill functions share settlement, maturity and a third number, whose
      // meaning depends on the selector: a discount rate, or a price for the yield.
      return Selected<EvalTBill, TreasuryBill::Equivalent>;
    case 545:
      return Selected<EvalTBill, TreasuryBill::Price>;
    case 546:
      return Selected<EvalTBill, TreasuryBill::Yield>;
    case 547:
      return Whole<EvalVdb>;
    case 548:
      // XIRR and XNPV pair each cash flow with a date, so the body needs both lists at once; the
      // guess of XIRR is optional.
      return Whole<EvalXirr>;
    case 549:
      return Whole<EvalXnpv>;
    case 550:
      return Whole<EvalYield>;
    case 551:
      return Selected<EvalDiscountSecurity, DiscountFunction::YieldDisc>;
    case 552:
      return Whole<EvalYieldMat>;
    case 553:
      return Whole<EvalIspmt>;
    case 901:
      return Whole<EvalAveDev>;
    case 902:
      // AVERAGE ignores texts and Booleans inside a range, while AVERAGEA below counts them. The
      // variants ending in A are therefore bodies of their own, not the same body with another
      // selector.
      return NoSkip<EvalAverage>;
    case 903:
      return Whole<EvalAverageA>;
    case 904:
      return Whole<EvalBetaDist>;
    case 905:
      return Whole<EvalBetaInv>;
    case 906:
      return Whole<EvalBinomDist>;
    case 907:
      return Whole<EvalChiDist>;
    case 908:
      return Whole<EvalChiInv>;
    case 909:
      return Whole<EvalChiTest>;
    case 910:
      return Whole<EvalConfidence>;
    case 911:
      return Whole<EvalCorrel>;
    case 912:
      return NoSkip<EvalCount>;
    case 913:
      return NoSkip<EvalCountA>;
    case 914:
      return Whole<EvalCovar>;
    case 915:
      return Whole<EvalCritBinom>;
    case 916:
      return Whole<EvalDevSq>;
    case 917:
      return Whole<EvalExponDist>;
    case 918:
      return Whole<EvalFDist>;
    case 919:
      return Whole<EvalFInv>;
    case 920:
      return Whole<EvalFisher>;
    case 921:
      return Whole<EvalFisherInv>;
    case 922:
      return Whole<EvalForecast>;
    case 923:
      return Whole<EvalFrequency>;
    case 924:
      return Whole<EvalFTest>;
    case 925:
      return Whole<EvalGammaDist>;
    case 926:
      return Whole<EvalGammaInv>;
    case 927:
      return Whole<EvalGammaLn>;
    case 928:
      return Whole<EvalGeoMean>;
    case 929:
      return Whole<EvalGrowth>;
    case 930:
      return Whole<EvalHarMean>;
    case 931:
      return Whole<EvalHypGeomDist>;
    case 932:
      return Whole<EvalIntercept>;
    case 933:
      return Whole<EvalKurt>;
    case 934:
      return Whole<EvalLarge>;
    case 935:
      return Whole<EvalLinest>;
    case 936:
      return Whole<EvalLogest>;
    case 937:
      return Whole<EvalLogInv>;
    case 938:
      return Whole<EvalLogNormDist>;
    case 939:
      return NoSkip<EvalMax>;
    case 940:
      return Whole<EvalMaxA>;
    case 941:
      return Whole<EvalMedian>;
    case 942:
      return NoSkip<EvalMin>;
    case 943:
      return Whole<EvalMinA>;
    case 944:
      return Whole<EvalMode>;
    case 945:
      return Whole<EvalNegBinomDist>;
    case 946:
      return Whole<EvalNormDist>;
    case 947:
      return Whole<EvalNormInv>;
    case 948:
      return Whole<EvalNormSDist>;
    case 949:
      return Whole<EvalNormSInv>;
    case 950:
      return Whole<EvalPearson>;
    case 951:
      return Whole<EvalPercentile>;
    case 952:
      return Whole<EvalPercentRank>;
    case 953:
      return Whole<EvalPermut>;
    case 954:
      return Whole<EvalPoisson>;
    case 955:
      return Whole<EvalProb>;
    case 956:
      return Whole<EvalQuartile>;
    case 957:
      return Whole<EvalRank>;
    case 958:
      return Whole<EvalRsq>;
    case 959:
      return Whole<EvalSkew>;
    case 960:
      return Whole<EvalSlope>;
    case 961:
      return Whole<EvalSmall>;
    case 962:
      return Whole<EvalStandardize>;
    case 963:
      // STDEV and VAR treat the numbers as a sample and divide by n - 1, STDEVP and VARP as the
      // whole population and divide by n. For 1 and 3 the squared deviations add up to 2, so the
      // variances are 2 and 1.
      return NoSkip<EvalStdev>;
    case 964:
      return Whole<EvalStdevA>;
    case 965:
      return NoSkip<EvalStdevP>;
    case 966:
      return Whole<EvalStdevPA>;
    case 967:
      return Whole<EvalSteyx>;
    case 968:
      return Whole<EvalTDist>;
    case 969:
      return Whole<EvalTInv>;
    case 970:
      return Whole<EvalTrend>;
    case 971:
      return Whole<EvalTrimMean>;
    case 972:
      return Whole<EvalTTest>;
    case 973:
      return NoSkip<EvalVar>;
    case 974:
      return Whole<EvalVarA>;
    case 975:
      return NoSkip<EvalVarP>;
    case 976:
      return Whole<EvalVarPA>;
    case 977:
      return Whole<EvalWeibull>;
    case 978:
      return Whole<EvalZTest>;
    case 979:
      // AVERAGEIF takes one criterion and an optional range to average at the end; AVERAGEIFS
      // starts with that range and goes on with pairs of range and criterion. Both counts vary, as
      // does that of COUNTIFS.
      return Whole<EvalAverageIf>;
    case 980:
      return Whole<EvalAverageIfs>;
    case 981:
      return Whole<EvalCountIf>;
    case 982:
      return Whole<EvalCountIfs>;
    default:
      // The simulation functions are asked only for ids without a case above, so one of theirs
      // that repeats a number used here would never be reached. What the lookup returns is passed
      // on unchanged.
      return FindSimulationBody(id);
  }
}

}  // namespace interp
