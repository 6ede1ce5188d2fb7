// Hidden-name numbers read by one rule (see option_checks.h), and the table of the options the
// solve core reads by number with the range each one takes.
#include "solve/option_checks.h"

#include <cmath>
#include <iterator>

#include "modelformat/model_format.h"
#include "solve/hidden_options.h"

namespace {

constexpr double kMaxInt = 2147483647.0;
constexpr double kMinInt = -2147483648.0;
constexpr double kLargest = 1.7976931348623157e308;

// A switch or code: any whole number of 32 bits (the readers map codes they do not know to their
// default behaviour, which is what a stored code of a later version means).
constexpr OptionRange kCode{kMinInt, kMaxInt, true};
// A count or limit read as a double and truncated: 0 up to "no limit".
constexpr OptionRange kLimit{0, kMaxInt, false};
// The cut limits, where -1 asks the engine to choose.
constexpr OptionRange kCutLimit{-1, kMaxInt, false};
// A relative tolerance or a rate.
constexpr OptionRange kFraction{0, 1, false};
// An absolute tolerance or step.
constexpr OptionRange kTolerance{0, 1e30, false};
constexpr OptionRange kWeight{0, kLargest, false};

struct CheckedOption {
  int32_t code;
  OptionRange range;
};

constexpr CheckedOption kChecked[] = {
    {kOptTyp, kGoalRange},     {kOptNum, kConstraintCountRange},
    {kOptLin, kCode},          {kOptSho, kCode},         {kOptEst, kCode},       {kOptDrv, kCode},
    {kOptNwt, kCode},          {kOptScl, kCode},         {kOptTim, kLimit},      {kOptItr, kLimit},
    {kOptPre, kFraction},      {kOptTol, kFraction},     {kOptRep, kCode},       {kOptSol, kTolerance},
    {kOptPiv, kTolerance},     {kOptRed, kTolerance},    {kOptCvg, kFraction},   {kOptNeg, kCode},
    {kOptKiv, {-kLargest, kLargest, false}},             {kOptRlx, kCode},       {kOptNod, kLimit},
    {kOptMip, kLimit},         {kOptSim, kCode},         {kOptPro, kCode},       {kOptOfx, kCode},
    {kOptReo, kCode},          {kOptIbd, kCode},         {kOptDua, kCode},       {kOptDus, kCode},
    {kOptPhr, kCode},          {kOptWbr, kCode},         {kOptGct, kCutLimit},   {kOptGop, kCutLimit},
    {kOptCct, kCutLimit},      {kOptCgt, kCutLimit},     {kOptLva, kCode},       {kOptMsl, kCode},
    {kOptTms, kCode},          {kOptSsz, kLimit},        {kOptMrt, kFraction},   {kOptXtc, kFraction},
    {kOptRbv, kCode},          {kOptMni, kLimit},        {kOptLoc, kCode},       {kOptRsd, kLimit},
    {kOptFns, kCode},          {kOptStp, kTolerance},    {kOptDrf, kCode},       {kOptNtr, kCode},
    {kOptMtr, kCode},          {kOptRdp, kCode},         {kOptRsp, kCode},       {kOptRtr, kCode},
    {kOptMod, kCode},          {kOptMda, kCode},         {kOptDia, kCode},       {kOptSel, kCode},
    {kOptIrs, kCode},          {kOptIfs, kCode},         {kOptIsm, kCode},       {kOptIao, kCode},
    {kOptRes, kTolerance},     {kOptAcc, kTolerance},    {kOptArs, kCode},       {kOptSta, kCode},
    {kOptMet, kCode},          {kOptSoc, kCode},         {kOptLpt, kCode},       {kOptLpp, kCode},
    {kOptVol, kCode},          {kOptNso, kCode},         {kOptEng, kCode},
    {kOptScenNum, kConstraintCountRange},                {kOptRobustNum, {0, 2, true}},
    {kOptRobustExp, kWeight},  {kOptRobustStd, kWeight}, {kOptRobustPen, kWeight},
};

bool InRange(double v, const OptionRange& range) {
  return std::isfinite(v) && v >= range.lowest && v <= range.highest && (!range.whole || v == std::trunc(v));
}

}  // namespace

bool OptionNameDefined(int32_t code, uint32_t instance) {
  XlValuePtr key = BuildOptionKey(code, instance);
  if (!key) return false;
  XLOPER12 arg = *key;
  ExcelAnswer definition;
  return definition(xlfGetName, &arg) && definition.type() == xltypeStr;
}

OptionState ReadCheckedNumber(int32_t code, uint32_t instance, const OptionRange& range, double& value) {
  XlValuePtr key = BuildOptionKey(code, instance);
  if (!key) return OptionState::kMissing;
  XLOPER12 arg = *key;
  ExcelAnswer answer;
  if (!answer(xlfEvaluate, &arg) || answer.type() == xltypeErr)
    return OptionNameDefined(code, instance) ? OptionState::kInvalid : OptionState::kMissing;
  double v = 0;
  switch (answer.type()) {
    case xltypeNum: v = answer.value().val.num; break;
    case xltypeBool: v = answer.value().val.xbool ? 1 : 0; break;
    case xltypeInt: v = answer.value().val.w; break;
    case xltypeStr: {
      // Text the spreadsheet reads as a number ("5") counts as that number, as it always has.
      XlValuePtr number = CoerceXlValue(&answer.value(), xltypeNum);
      if (!number) return OptionState::kInvalid;
      v = number->val.num;
      break;
    }
    default: return OptionState::kInvalid;  // a reference, an array, nothing
  }
  if (!InRange(v, range)) return OptionState::kInvalid;
  value = v;
  return OptionState::kValid;
}

bool RecordNameFault(SolveContext& context, int32_t kind, int32_t code, uint32_t instance, const OptionRange* range) {
  context.modelFault.kind = kind;
  context.modelFault.subject = ModelFormat::Name(code, instance);
  context.modelFault.lowest = range ? range->lowest : 0;
  context.modelFault.highest = range ? range->highest : 0;
  return false;
}

bool CheckModelOptions(SolveContext& context) {
  for (const CheckedOption& option : kChecked) {
    double ignored = 0;
    if (ReadCheckedNumber(option.code, 0, option.range, ignored) == OptionState::kInvalid)
      return RecordNameFault(context, option.range.whole ? kModelFaultWhole : kModelFaultNumber, option.code, 0,
                             &option.range);
  }
  return true;
}
