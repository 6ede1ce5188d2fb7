// CSolveEvaluator: the add-in's own evaluator object, put in front of whatever a program registered
// while the dialog or the macro interface solves; its begin check refuses a model larger than the
// selected engine allows (status 8), or one whose sizes cannot be counted (status 13).
#pragma once

#include <cstdint>

#include "solve/solve_services.h"

class CSolveEvaluator : public UserEvaluatorObject {
 public:
  CSolveEvaluator();
  virtual ~CSolveEvaluator();
  CSolveEvaluator(const CSolveEvaluator&) = delete;
  CSolveEvaluator& operator=(const CSolveEvaluator&) = delete;

  int32_t Begin(SolveContext* context) override;
  int32_t End(SolveContext* context) override;
  int32_t Status() const { return m_status; }

 private:
  UserIterationCallback* m_iteration = nullptr;
  UserFunctionCallback* m_function = nullptr;
  UserJacobianCallback* m_jacobian = nullptr;
  UserHessianCallback* m_hessian = nullptr;
  void* m_evaluator = nullptr;
  int32_t m_status = 0;
};

struct EngineSlot;

// Whether the engine counts the objective row against its constraint limit. An engine whose
// capability word gives no level to nonlinear or non-smooth problems (a linear/quadratic engine)
// keeps the objective outside its constraint rows; the others evaluate it as one more row.
bool EngineCountsObjectiveRow(int32_t capabilities);

// Whether a model of these counts fits the engine's slot limits, counting constraint rows as that
// engine's set-up does (rows: constraint rows plus the objective row).
bool ModelFitsEngine(const EngineSlot& slot, int32_t variables, int32_t rows, int32_t integers);
