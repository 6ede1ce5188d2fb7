// What the interpreter hands the solve context after building and diagnosing its model: the text
// list of result buffer 0 (the model's cell count, the rows and variables a transformation added,
// and the cells where significance was lost) and the diagnosis record of result buffer 1 (the
// counts, the model class and the convexity the Solver Model dialog and SolvModelGet show).
// Each store copies everything it is given into its buffer, pointers included, so the records
// outlive the interpreter's model, which is freed when Solve returns.
#pragma once

#include <cstddef>
#include <cstdint>

struct SolveContext;

// Result buffer 0 after a model check. Word 2 is the cell count (the dialog's "Total Cells").
struct InterpreterTextList {
  int32_t addedVariables;
  int32_t count;  // texts
  int32_t cells;
  int32_t addedFunctions;
  const wchar_t* const* texts;  // count texts, or null
};

// Result buffer 0 after a diagnosis run (Solve action 6), tagged ScalingResults: the number of
// additions and subtractions that lost significance, the cells where they happened (a repeat of the
// previous cell listed once) and, in word 2 as above, the model's cell count.
struct ScalingResultList {
  int32_t problems;
  int32_t count;  // texts
  int32_t cells;
  int32_t reserved;
  const wchar_t* const* texts;  // count external references, or null
};
static_assert(sizeof(ScalingResultList) == sizeof(InterpreterTextList) &&
                  offsetof(ScalingResultList, cells) == offsetof(InterpreterTextList, cells),
              "both records of buffer 0 keep the cell count in word 2");

// The word of the diagnosis record that says the deep check proved the model infeasible.
constexpr int kDiagnosisInfeasibleWord = 22;

// Result buffer 1 after a diagnosis. The first eighteen words are read as an array of 32-bit words
// by the model queries (words 0 to 17 in this order).
struct DiagnosisRecord {
  int32_t variables = 0;
  int32_t functions = 0;
  int32_t finiteBounds = 0;  // a lower bound above -1e30 and an upper bound below 1e30 count one each
  int32_t integers = 0;
  int32_t linearVariables = 0;
  int32_t linearFunctions = 0;
  int32_t quadraticVariables = 0;
  int32_t quadraticFunctions = 0;
  int32_t smoothVariables = 0;  // not nonsmooth
  int32_t smoothFunctions = 0;
  int32_t linearOccurrences = 0;
  int32_t quadraticOccurrences = 0;
  int32_t smoothOccurrences = 0;  // linear + quadratic + smooth nonlinear
  int32_t constraintDependencies = 0;
  int32_t objectiveDependencies = 0;
  int32_t modelClass = 0;  // 1 LP, 2 QP, 3 quadratic constraints, 4 smooth NLP, 5 nonsmooth, 6 unknown functions
  int32_t desiredType = 0;
  int32_t convexity = 0;  // 1 convex, 2 proven non-convex, 3 not determined; 0 not tested
  int32_t beyondDesired = 0;  // occurrences beyond the desired model type
  int32_t rows = 0;           // entries of the per-row arrays
  int32_t objectiveRow = -1;  // the objective's row, -1 without one
  int32_t detailsPresent = 0;
  // 1 when the deep check proved that no point of the variables' box satisfies the rows.
  int32_t provenInfeasible = 0;
  const int32_t* convexityCodes = nullptr;  // per row: curvature sign class + 1 (7 not determined), or null
  const int32_t* detailCounts = nullptr;    // per row, with details
  // With details, one text per detail, the rows' details in row order: the variable's cell and the
  // cell where its dependence became worse than the desired model type allows.
  const wchar_t* const* variableTexts = nullptr;
  const wchar_t* const* formulaTexts = nullptr;
  // Added by the store with details: per row "Sheet!$A$1" of its cell, empty for the objective.
  const wchar_t* const* rowLabels = nullptr;
};
static_assert(offsetof(DiagnosisRecord, modelClass) == 15 * 4 && offsetof(DiagnosisRecord, convexity) == 17 * 4 &&
                  offsetof(DiagnosisRecord, provenInfeasible) == kDiagnosisInfeasibleWord * 4,
              "the model queries and the model dialog read the record's words by position");

// Both answer 1, or 0 when the buffer cannot be allocated (the buffer is then empty).
int32_t StoreStringList(SolveContext& context, int32_t cells, int32_t addedVariables, int32_t addedFunctions,
                        int32_t count, const wchar_t* const* texts);
int32_t StoreScalingList(SolveContext& context, int32_t problems, int32_t cells, int32_t count,
                         const wchar_t* const* texts);
int32_t StoreDiagnosis(SolveContext& context, const DiagnosisRecord& record, bool details);
