// The problem grown by the interpreter's build (see grown_model.h).
#include "solve/grown_model.h"

#include <vector>

#include "solve/evaluation.h"
#include "solve/model_reader.h"
#include "solve/solve_context.h"
#include "solve/solve_services.h"

namespace {

// Requires slack mode 0 as well as a built interpreter, so in a slack mode both counts below are 0
// and the append functions leave their arrays untouched.
bool Grows(const SolveContext& c) { return c.interpreter && c.interpreter->Built() && c.slack.mode == 0; }

}  // namespace

int32_t AddedVariableCount(const SolveContext& c) { return Grows(c) ? c.interpreter->AddedVariables() : 0; }
int32_t AddedRowCount(const SolveContext& c) { return Grows(c) ? c.interpreter->AddedRows() : 0; }
bool ModelGrew(const SolveContext& c) { return AddedVariableCount(c) > 0 || AddedRowCount(c) > 0; }

// The arrays need room for the own and the added entries together. Nothing added counts as
// success.
bool AppendAddedBounds(SolveContext& c, double* lower, double* upper, double* rowLower, double* rowUpper,
                       double minusInfinity, double plusInfinity) {
  if (!ModelGrew(c)) return true;
  const int32_t n = GetVariableCount(c), rows = GetRowCount(c), added = AddedRowCount(c);
  // The own constraint rows keep their places; the objective row goes behind the added rows.
  const int32_t first = rows - (HasObjectiveRow(c) ? 1 : 0);
  // The objective row must move before AddedBounds writes, since the added rows start at its old
  // place. With 4 rows including the objective and 2 added, first is 3: the objective's bounds go
  // from index 3 to 5 and the added rows fill 3 and 4.
  if (first < rows) {
    rowLower[first + added] = rowLower[first];
    rowUpper[first + added] = rowUpper[first];
  }
  return c.interpreter->AddedBounds(lower + n, upper + n, rowLower + first, rowUpper + first, minusInfinity,
                                    plusInfinity);
}

bool AppendAddedTypes(SolveContext& c, int32_t* types) {
  return AddedVariableCount(c) == 0 || c.interpreter->AddedIntegerTypes(types + GetVariableCount(c));
}

bool AppendAddedInitialValues(SolveContext& c, double* x) {
  return AddedVariableCount(c) == 0 || c.interpreter->AddedInitialValues(x + GetVariableCount(c));
}

int32_t AddedIntegerCount(SolveContext& c) {
  const int32_t added = AddedVariableCount(c);
  if (added == 0) return 0;
  std::vector<int32_t> types(static_cast<size_t>(added), 0);
  // A failed read counts as no added integers.
  if (!c.interpreter->AddedIntegerTypes(types.data())) return 0;
  int32_t count = 0;
  for (int32_t t : types) count += t != 0;
  return count;
}

// Meant for a grown problem: the interpreter is used without a null check.
int32_t EvaluateGrownAt(SolveContext& c, const double* x, double* f) {
  const int32_t rows = GetRowCount(c), added = AddedRowCount(c);
  std::vector<double> own(static_cast<size_t>(rows > 0 ? rows : 1));
  // The interpreter runs first because it fills f; the cells' values then replace its own-row
  // results. Its failure is reported only at the end, after the own rows have been copied.
  const bool interpreted = c.interpreter->EvalReal(x, f) != 0;
  if (!EvaluateAt(c, x, own.data())) return 0;
  const int32_t constraints = rows - (HasObjectiveRow(c) ? 1 : 0);
  for (int32_t i = 0; i < constraints; ++i) f[i] = own[static_cast<size_t>(i)];
  if (constraints < rows) f[constraints + added] = own[static_cast<size_t>(constraints)];
  return interpreted ? 1 : 0;
}
