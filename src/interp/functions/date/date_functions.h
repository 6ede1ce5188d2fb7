// The date and time worksheet functions on the 1900 date system (date_serial.h), the working-day
// functions NETWORKDAYS and WORKDAY, and DAYS360 and WEEKDAY, which the spreadsheet computes
// through the library's host. The structure passes make every argument nonsmooth; the first error
// argument is the answer; a value out of the serial range or a code the function does not know is
// #NUM!, an argument of a kind that holds no date #VALUE!.
#pragma once

#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalDate(const FunctionCall& call);
const TypedValue& EvalDateValue(const FunctionCall& call);
const TypedValue& EvalDay(const FunctionCall& call);
const TypedValue& EvalMonth(const FunctionCall& call);
const TypedValue& EvalYear(const FunctionCall& call);
const TypedValue& EvalDays360(const FunctionCall& call);
const TypedValue& EvalEDate(const FunctionCall& call);
const TypedValue& EvalEOMonth(const FunctionCall& call);
const TypedValue& EvalHour(const FunctionCall& call);
const TypedValue& EvalMinute(const FunctionCall& call);
const TypedValue& EvalSecond(const FunctionCall& call);
const TypedValue& EvalNow(const FunctionCall& call);
const TypedValue& EvalToday(const FunctionCall& call);
const TypedValue& EvalTime(const FunctionCall& call);
const TypedValue& EvalTimeValue(const FunctionCall& call);
const TypedValue& EvalWeekday(const FunctionCall& call);
const TypedValue& EvalWeekNum(const FunctionCall& call);
const TypedValue& EvalYearFrac(const FunctionCall& call);
const TypedValue& EvalNetworkDays(const FunctionCall& call);
const TypedValue& EvalWorkDay(const FunctionCall& call);

// A number argument of a date function: plain kinds by their value (Booleans and omitted
// arguments only when allowed), a text converted as a number or date. Answers 0 with x set, or
// the sheet error number.
int32_t DateNumber(const TypedValue& v, bool allowBoolean, double& x);

}  // namespace interp
