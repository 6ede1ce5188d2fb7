// Aggregates shared by the function families: the eleven of SUBTOTAL and the database functions
// (average, counts, extremes, product, sum, sample and population deviation and variance) over a
// list of numbers, and the multi-criteria selection of SUMIFS.
#pragma once
#include <span>

#include "sheet/functions.h"

namespace sheet {

enum class AggregateKind { Average, Count, CountA, Max, Min, Product, StDev, StDevP, Sum, Var, VarP };

// The aggregate of `numbers`; `filled` is the count of non-blank values (for CountA).
Value Aggregate(AggregateKind kind, std::span<const double> numbers, double filled);

// Calls f(row, col) for each stored cell of `target` whose corresponding cells (same offset) in
// every criteria range meet their criterion. Every range must have the target's shape.
// Returns false (#VALUE!) when a range is not a single area of that shape.
bool ForEachSelected(const RangeRef& target, std::span<const RangeRef> ranges, std::span<const Value> criteria,
                     const std::function<void(int32_t row, int32_t col)>& f);

}  // namespace sheet
