// NETWORKDAYS and WORKDAY: Monday to Friday are working days, less the holidays given as a number
// or a range of numbers (a date listed twice counts once).
#include <cmath>
#include <cstdlib>
#include <set>

#include "interp/functions/date/date_functions.h"
#include "interp/functions/date/date_serial.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

// An error element of the holidays, already copied into the result slot.
constexpr int32_t kHolidayError = -1;

const TypedValue& Fail(const FunctionCall& call, int32_t error) {
  return error == kHolidayError ? call.context->Result() : call.context->Result().SetError(error);
}

bool IsWorkday(int64_t s) { return WeekdayIndex(s) >= 2; }

// The holidays argument: a number or a range whose elements are numbers or empty (an error
// element is the answer; any other element #VALUE!). Answers 0 or the sheet error number.
int32_t ReadHolidays(const FunctionCall& call, int32_t i, std::set<int64_t>& out) {
  if (call.count <= i || call.arg(i).kind() == kKindOmitted) return 0;
  const TypedValue& h = call.arg(i);
  auto add = [&](const TypedValue& v) -> int32_t {
    if (v.kind() == kKindError) {
      call.context->Result().Assign(v);
      return kHolidayError;
    }
    if (v.kind() == kKindEmpty) return 0;
    double x = 0;
    if (const int32_t e = DateNumber(v, false, x)) return e;
    if (x < 0 || x >= kLastSerial + 1) return kSheetErrorNum;
    out.insert(static_cast<int64_t>(std::floor(x)));
    return 0;
  };
  if (h.kind() != kKindRange) return add(h);
  for (int32_t r = 0; r < h.Rows(); ++r)
    for (int32_t c = 0; c < h.Columns(); ++c)
      if (const int32_t e = add(h.Element(r, c))) return e;
  return 0;
}

}  // namespace

const TypedValue& EvalNetworkDays(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double a = 0, b = 0;
  if (const int32_t e = DateNumber(call.arg(0), false, a)) return Fail(call, e);
  if (const int32_t e = DateNumber(call.arg(1), false, b)) return Fail(call, e);
  if (a < 0 || b < 0 || a >= kLastSerial + 1 || b >= kLastSerial + 1) return Fail(call, kSheetErrorNum);
  std::set<int64_t> holidays;
  if (const int32_t e = ReadHolidays(call, 2, holidays)) return Fail(call, e);
  const int64_t j = static_cast<int64_t>(std::floor(a)), k = static_cast<int64_t>(std::floor(b));
  const int64_t lo = std::min(j, k), hi = std::max(j, k);
  // Whole weeks at once, then the days left over, less the working-day holidays inside.
  const int64_t weeks = (hi - lo + 1) / 7;
  int64_t n = weeks * 5;
  for (int64_t s = lo + weeks * 7; s <= hi; ++s) n += IsWorkday(s);
  for (int64_t h : holidays)
    if (h >= lo && h <= hi && IsWorkday(h)) --n;
  return call.context->Result().SetInteger(static_cast<int32_t>(j <= k ? n : -n));
}

const TypedValue& EvalWorkDay(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double a = 0, d = 0;
  if (const int32_t e = DateNumber(call.arg(0), false, a)) return Fail(call, e);
  if (const int32_t e = DateNumber(call.arg(1), false, d)) return Fail(call, e);
  if (a < 0 || a >= kLastSerial + 1 || std::fabs(d) > kLastSerial) return Fail(call, kSheetErrorNum);
  std::set<int64_t> holidays;
  if (const int32_t e = ReadHolidays(call, 2, holidays)) return Fail(call, e);
  int64_t s = static_cast<int64_t>(std::floor(a));
  int64_t left = static_cast<int64_t>(std::trunc(d));
  if (left == 0) return call.context->Result().SetInteger(static_cast<int32_t>(s));
  const int64_t step = left < 0 ? -1 : 1;
  while (left != 0) {
    s += step;
    if (s < 0 || s > kLastSerial) return Fail(call, kSheetErrorNum);
    if (IsWorkday(s) && !holidays.count(s)) left -= step;
  }
  return call.context->Result().SetReal(static_cast<double>(s));
}

}  // namespace interp
