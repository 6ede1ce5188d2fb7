// The database functions DAVERAGE, DCOUNT, DCOUNTA, DGET, DMAX, DMIN, DPRODUCT, DSTDEV, DSTDEVP,
// DSUM, DVAR and DVARP: the records of a database range that meet a criteria range
// (criteria_table.h) give the values of one field, aggregated with the interpreter's value
// operators so that per-trial, derivative and interval values keep their kinds.
#pragma once
#include <cstdint>

#include "interp/functions/core/function_library.h"

namespace interp {

enum class DatabaseAggregate : int32_t { Average, Count, CountA, Get, Max, Min, Product, StDev, StDevP, Sum, Var, VarP };

const TypedValue& EvalDatabase(const FunctionCall& call, DatabaseAggregate kind);

}  // namespace interp
