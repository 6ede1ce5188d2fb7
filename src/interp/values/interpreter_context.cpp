/*
 * Keeps a context's error and diagnostic records and checks pairs of numbers for lost
 * significance. RecordError stores the code and cell of the first error and merely counts later
 * ones, until ResetFirstError starts the record afresh. The function-naming recorder relies on
 * that count, and CheckSignificanceLoss feeds the diagnostics. The free functions ignore a null
 * context.
 */
#include "interp/values/interpreter_context.h"

#include <cmath>
#include <cstdlib>

#include "interp/values/derivative_state.h"
#include "interp/values/derivative_text.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_state.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/trial_vector.h"

namespace interp {

InterpreterContext::InterpreterContext()
    : trialScratch(std::make_unique<TrialVector>(this)), result(std::make_unique<TypedValue>(this)) {}

// Defined here, where the types owned through the unique_ptr members are complete; the header only
// forward-declares several of them.
InterpreterContext::~InterpreterContext() = default;

void RecordError(InterpreterContext* context, int32_t code, std::wstring_view /*detail*/, const CellRef* cell) {
  if (!context) return;
  if (++context->errorCount != 1) return;
  context->firstErrorCode = static_cast<uint8_t>(code);
  if (cell) context->firstErrorCell = *cell;
}

void RecordFunctionError(InterpreterContext* context, int32_t code, std::wstring_view function, const CellRef* cell) {
  if (!context) return;
  RecordError(context, code, function, cell);
  // A count of 1 after RecordError means that this call made the first error. Its name then
  // replaces one noted earlier without an error, while later failures leave the name alone.
  if (context->errorCount == 1) context->firstErrorFunction.assign(function);
}

void NoteErrorValueFunction(InterpreterContext* context, std::wstring_view function) {
  if (context && context->firstErrorFunction.empty()) context->firstErrorFunction.assign(function);
}

void RecordErrorAtCell(InterpreterContext* context, int32_t code, std::wstring_view detail, uint8_t sheet, int32_t row,
                       int16_t column, uint8_t book) {
  const CellRef cell{book, sheet, row, column};
  RecordError(context, code, detail, &cell);
}

void SetFirstErrorCell(InterpreterContext* context, const CellRef* cell) {
  if (!context || !cell || context->errorCount < 1 || context->firstErrorCell.IsComplete()) return;
  context->firstErrorCell = *cell;
}

void ResetFirstError(InterpreterContext* context) {
  if (!context) return;
  context->errorCount = 0;
  context->firstErrorCode = 0;
  context->firstErrorFunction.clear();
  context->firstErrorCell = CellRef{};
}

void RecordDiagnostic(InterpreterContext* context, int32_t type, std::wstring_view /*detail*/, const CellRef* cell) {
  if (!context) return;
  DiagnosticsSummary& d = context->diagnostics;
  if (++d.count == 1) {
    d.firstType = type;
    if (cell) d.firstCell = *cell;
  }
  // Type 3 is counted in perType[2]; a type outside 1 to 7 raises only the total.
  if (type >= 1 && type <= static_cast<int32_t>(d.perType.size())) ++d.perType[static_cast<size_t>(type - 1)];
}

ModelDiagnosis::ModelDiagnosis(InterpreterContext& context) : context_(context) { context_.checkEvaluation = 0; }

void ModelDiagnosis::CheckSignificanceLoss(double a, double b, const CellRef& cell) {
  int ea = 0, eb = 0;
  std::frexp(a, &ea);
  std::frexp(b, &eb);
  // With the threshold 24, the numbers 1 and 2^-24 have exponents 1 and -23 and pass, while 1 and
  // 2^-25 differ by 25 and are recorded.
  if (std::abs(ea - eb) <= threshold_) return;
  RecordDiagnostic(&context_, kDiagSignificanceLoss, {}, &cell);
  try {
    cells_.push_back(cell);
  } catch (const std::exception&) {
    // The diagnostic is already counted by now, so only the kept cell is lost.
    RecordError(&context_, kInterpNoMemory, {}, nullptr);
  }
}

}  // namespace interp
