// The begin-of-solve check of the add-in's own evaluator object.
#include "solve/solve_evaluator.h"

#include "solve/engine_callbacks.h"
#include "solve/engine_table.h"
#include "solve/problem_sizes.h"
#include "solve/solve_context.h"

// Saves the callbacks registered so far and registers them again with this object in the
// evaluator's place, so Begin can check the model's size before passing the call on to the
// evaluator it displaced.
CSolveEvaluator::CSolveEvaluator() {
  GetEvaluatorCallbacks(&m_iteration, &m_function, &m_jacobian, &m_hessian, &m_evaluator);
  RegisterEvaluatorCallbacks(m_iteration, m_function, m_jacobian, m_hessian, this);
}

// Puts the saved set back, overwriting whatever was registered during this object's lifetime.
CSolveEvaluator::~CSolveEvaluator() {
  RegisterEvaluatorCallbacks(m_iteration, m_function, m_jacobian, m_hessian, m_evaluator);
}

bool EngineCountsObjectiveRow(int32_t capabilities) {
  constexpr int32_t kNonlinearLevels = 0x30000, kNonSmoothLevels = 0x300000;
  return (capabilities & (kNonlinearLevels | kNonSmoothLevels)) != 0;
}

bool ModelFitsEngine(const EngineSlot& slot, int32_t variables, int32_t rows, int32_t integers) {
  // With maxConstraints 100, an engine that counts the objective takes 100 rows in all; any other
  // takes 101, the objective being the extra one.
  const int32_t allowedRows = EngineCountsObjectiveRow(slot.capabilities) ? slot.maxConstraints : slot.maxConstraints + 1;
  return variables <= slot.maxVariables && rows <= allowedRows && integers <= slot.maxIntegers;
}

int32_t CSolveEvaluator::Begin(SolveContext* context) {
  if (!context || StoreProblemSizes(context) != 0 || !GetSolveBuffer(0)) {
    m_status = 13;
    return 0;
  }
  const auto* sizes = static_cast<const ProblemSizeRecord*>(GetSolveBuffer(0));
  int32_t engine = HostGetEngineIndex(context);  // solver_eng 0: the automatic choice
  if (engine < 0 || engine >= kBuiltinEngineCount) engine = 0;
  EngineSlot& slot = context->slots[static_cast<size_t>(engine)];
  // A zero variable limit means the slot is not filled yet; a failing call is tolerated if it
  // filled the limit anyway.
  if (slot.maxVariables == 0 && LoadAndRunEngine(*context, engine, false) != 0 && slot.maxVariables == 0) {
    m_status = 13;
    return 0;
  }
  const int32_t rows = HostGetIntInfo(context, 1);
  if (!ModelFitsEngine(slot, sizes->variables, rows, sizes->integers)) {
    m_status = 8;
    return 0;
  }
  auto* kept = static_cast<UserEvaluatorObject*>(m_evaluator);
  return kept ? kept->Begin(context) : 1;
}

// The solve road calls End even after Begin answered 0, so the kept evaluator can get End without
// Begin.
int32_t CSolveEvaluator::End(SolveContext* context) {
  auto* kept = static_cast<UserEvaluatorObject*>(m_evaluator);
  return kept ? kept->End(context) : 1;
}
