// The interpreter bridge: builds the interpreter model of the solve's problem from the workbook
// (the variable cells, then one problem function per function row in the order of the rows) and
// serves the engines' evaluation callbacks from it, so that no trial point recalculates the sheet.
// A model whose objective row the interpreter cannot form (scenarios, penalty rows) or whose
// formulas include an array formula is left unbuilt, and the callbacks then evaluate through the cells;
// so is, for a solve run, a model over a circular chain that the workbook iterates.
// With the transformation the model grows: its added variables and rows follow the problem's own
// (the engines see the added rows before the objective row, which stays last).
#pragma once
#include <memory>
#include <vector>

#include "solve/interpreter_stores.h"
#include "solve/solve_services.h"

struct SolveContext;

namespace interp {

class InterpreterBridge : public InterpreterService, public InterpreterModelBuilder {
 public:
  InterpreterBridge();
  ~InterpreterBridge() override;

  // InterpreterModelBuilder
  int32_t Build(SolveContext* context, IDispatch* application, int32_t solve, int32_t transform,
                int32_t showTransformed, int32_t analysisOnly, int32_t sparse, int32_t activeOnly) override;
  int32_t Diagnose(SolveContext* context, IDispatch* application, int32_t noSolve, int32_t deep,
                   int32_t showExceptions) override;
  int32_t StructureClass(SolveContext* context, IDispatch* application) override;
  int32_t Free(SolveContext* context, IDispatch* application) override;

  // InterpreterService
  bool Built() const override;
  int32_t EvalReal(const double* x, double* f) override;
  int32_t EvalRealChecked(const double* x, double* f, double bound, int32_t* flags) override;
  int32_t EvalOneVariable(double* f, int32_t i, double a) override;
  int32_t EvalTwoVariables(double* f, int32_t i, double a, int32_t j, double b) override;
  int32_t EvalObjectiveGradient(const double* x, double* f, double* gradient) override;
  int32_t Jacobian(void* user, void* callback, intptr_t word, const double* x, int32_t flags) override;
  int32_t Hessian(void* user, void* callback, intptr_t word, const double* x, int32_t row, intptr_t last) override;
  int32_t EnumerateDependencies(void* user, void* callback, void* data, intptr_t word) override;
  int32_t ModelInfo(int32_t code) override;
  bool IntegerVector(int32_t* values) override;
  int32_t JacobianFull(void* user, EngineCoefficientSink sink, intptr_t extra) override;
  int32_t ObjectiveHessian(void* user, EngineCoefficientSink sink, intptr_t extra) override;
  int32_t AddedVariables() const override;
  int32_t AddedRows() const override;
  bool AddedBounds(double* lower, double* upper, double* rowLower, double* rowUpper, double minusInfinity,
                   double plusInfinity) override;
  bool AddedIntegerTypes(int32_t* types) override;
  bool AddedInitialValues(double* x) override;

  // The first interpreter error of the last build or evaluation (code 0 for none).
  int32_t FirstErrorCode() const;
  // The last diagnosis's summary; null before a diagnosis of the model built.
  const DiagnosisRecord* Diagnosis() const;

  struct Model;

 private:
  // Every row at the point held in model_->point.
  bool EvaluateRows(double* f);

  std::unique_ptr<Model> model_;
};

// Installs one bridge per solve context as its interpreter and model builder.
void InstallInterpreterBridge(SolveContext& context);

}  // namespace interp
