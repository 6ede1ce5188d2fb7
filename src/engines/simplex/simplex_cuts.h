// Cutting planes added once per run at the root of the branch and bound: knapsack cover cuts
// from the model's all-binary rows, written into the set-up tableau so that every node starts
// with them, and Gomory mixed-integer cuts from the optimal tableau, carried to the children by
// the node snapshots.
#pragma once

#include <vector>

#include "engines/simplex/simplex_record.h"

namespace simplex {

// 0 when x is within 1e-7 (|round(x)| + 1) of an integer, else x - floor(x).
double FractionalPart(double x);
// 0/1 knapsack by dynamic programming: `out` gets 1 for the items left out of the knapsack (the
// cover) and 0 for those in it. Returns the total profit of the items left out; 1.0 when the
// capacity is not positive.
double KnapsackSelect(std::vector<int>& out, const std::vector<int>& weights, const std::vector<double>& profits,
                      int capacity, int items);
// Largest knapsack table (entries) a row may need; rows beyond it give no cover cut.
inline constexpr long long kMaxKnapsackTable = 1 << 22;

// Cover cut passes, each re-solved by the primal method. Returns the status of the last
// re-solve (0 when no cut was made). A pass that fails takes every cover cut back.
int SimplexCoverCuts(SimplexEngine& e);
// Row integrality flags in model units: rows 1..m0 plus the cover rows.
std::vector<char> SimplexRowIntegrality(SimplexEngine& e);
// Gomory cut passes, each re-solved by the dual method. 1, or 0 when a re-solve failed (the
// working state is then rolled back to the one before the failed pass).
int SimplexGomoryCuts(SimplexEngine& e, const std::vector<char>& rowIntegral);

}  // namespace simplex
