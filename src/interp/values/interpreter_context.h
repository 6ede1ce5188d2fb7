// The interpreter's per-model state as far as the value layer reads it: the error record and the
// diagnostics summary, the evaluation mode and its flags, the result slot and the trial-vector
// scratch record, the dependency-value counters, the current cell, and the services the values
// reach outside themselves (text coercion, uncertain samples, the model diagnosis).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interp/values/cell_ref.h"
#include "interp/values/typed_value.h"

namespace interp {

class TrialVector;
class LinearityTape;
struct DerivativeState;
struct IntervalState;

// Per decision variable: the highest structure class seen so far and the cell where it first
// appeared.
struct VariableFirstCell {
  CellRef cell;
  int32_t highestClass = 0;
};

// Text coercion as the workbook reader does it. Modes: 1 zero, 2 number, 3 date, 4 number else
// date. Texts met at run time (cell values, operands) follow the spreadsheet's International
// settings; texts written inside formula text (array-constant elements) are read with "."
// whatever the locale, by the formula reader and not through this interface.
enum CoerceMode : int32_t { kCoerceZero = 1, kCoerceNumber = 2, kCoerceDate = 3, kCoerceNumberElseDate = 4 };

class TextConverter {
 public:
  virtual ~TextConverter() = default;
  // Puts the number the text stands for into out (Integer when whole, else Real) and answers
  // true; false when the text is no number (nor date, as the mode asks). A cell on a sheet with
  // transition formula evaluation makes every text the Integer 0.
  virtual bool CoerceText(int32_t mode, std::wstring_view text, TypedValue& out, const CellRef* cell) = 0;
  // Whether a sheet is evaluated with transition formula evaluation.
  virtual bool IsTransitionEvalSheet(uint8_t book, uint8_t sheet) = 0;
};

// The per-trial samples of the uncertain variables (1-based arrays of trialCount values).
class UncertainSamples {
 public:
  virtual ~UncertainSamples() = default;
  virtual const double* SampleArray(int32_t uncertainNumber) const = 0;
};

struct DiagnosticsSummary {
  int32_t count = 0;
  int32_t firstType = 0;
  CellRef firstCell;
  std::array<int32_t, 7> perType{};  // types 1 to 7
};

// The log of the diagnosis that the operators feed: the significance-loss check.
class ModelDiagnosis {
 public:
  explicit ModelDiagnosis(InterpreterContext& context);
  // Adding or subtracting two numbers whose binary exponents differ by more than the threshold
  // records diagnostic 3 with the cell and keeps the cell.
  void CheckSignificanceLoss(double a, double b, const CellRef& cell);
  void ClearCells() { cells_.clear(); }
  const std::vector<CellRef>& SignificanceCells() const { return cells_; }
  int8_t threshold() const { return threshold_; }

 private:
  InterpreterContext& context_;
  int8_t threshold_ = 24;
  std::vector<CellRef> cells_;
};

struct InterpreterContext {
  InterpreterContext();
  ~InterpreterContext();
  InterpreterContext(const InterpreterContext&) = delete;
  InterpreterContext& operator=(const InterpreterContext&) = delete;

  // Error record: the first code and cell are kept, later errors only counted.
  int32_t errorCount = 0;
  uint8_t firstErrorCode = 0;
  CellRef firstErrorCell;
  // The worksheet function the first error is about (a call that could not be run), else the first
  // function that answered an error value in its stead (a name the interpreter refuses or does not
  // know): the message of an error that reaches the model names it.
  std::wstring firstErrorFunction;
  DiagnosticsSummary diagnostics;

  int32_t sparseDerivatives = 0;
  int32_t nodeValueCaching = 1;
  int32_t tapeRecording = 0;
  int32_t dependencyCounting = 0;
  int32_t nonsmoothComparisonsAllowed = 1;
  int32_t checkEvaluation = 0;
  int32_t mode = 0;  // evaluation mode: 4 reals, 5 trial vectors, 6 to 16 the derivative, interval and structure kinds
  int32_t currentFunction = 0;

  std::unique_ptr<TrialVector> trialScratch;
  int32_t trialCount = 0;
  int32_t currentTrial = 0;
  int32_t tapeLength = 0;

  // Variables of the derivative kinds: the derivative length of the variable table, and with
  // sparse derivatives the variables of the function being differentiated (1-based indices).
  int32_t derivativeLength = 0;
  std::vector<int32_t> sparseIndexList;
  std::vector<int32_t> dependencyCounts;  // per variable, 1-based, while counting in mode 16

  double liveDependencyValues = 0.0;
  double peakDependencyValues = 0.0;

  // The structure analyses (dependency and linearity classes): the per-variable first-cell table
  // (1-based; set by their entry points while they run, null otherwise), the operation count that
  // the counting pass measured (-1 until it has run) and the linearity tape.
  std::vector<VariableFirstCell>* variableFirstCells = nullptr;
  int32_t measuredOperationCount = -1;
  std::unique_ptr<LinearityTape> linearityTape;

  // The cell of the node being evaluated; null when there is none.
  const CellRef* currentCell = nullptr;
  TextConverter* textConverter = nullptr;
  const UncertainSamples* samples = nullptr;
  std::unique_ptr<ModelDiagnosis> diagnosis;
  // The derivative kinds' scratch records, tapes and text mode, made on first use.
  std::unique_ptr<DerivativeState> derivatives;
  // The interval kinds' scratch records and tapes, made on first use.
  std::unique_ptr<IntervalState> intervals;

  // The result slot of operators and functions; declared last so that it goes first.
  std::unique_ptr<TypedValue> result;

  TypedValue& Result() { return *result; }
};

// Error and diagnostic recorders (none fails; a null cell leaves the stored cell as it is).
void RecordError(InterpreterContext* context, int32_t code, std::wstring_view detail, const CellRef* cell);
// RecordError for a call of the named worksheet function that could not be run.
void RecordFunctionError(InterpreterContext* context, int32_t code, std::wstring_view function, const CellRef* cell);
// Notes the named function as one that answered an error value in place of its own value, unless a
// function is noted already.
void NoteErrorValueFunction(InterpreterContext* context, std::wstring_view function);
void RecordErrorAtCell(InterpreterContext* context, int32_t code, std::wstring_view detail, uint8_t sheet, int32_t row,
                       int16_t column, uint8_t book);
// Completes an incomplete first-error cell once an error was recorded.
void SetFirstErrorCell(InterpreterContext* context, const CellRef* cell);
void ResetFirstError(InterpreterContext* context);
void RecordDiagnostic(InterpreterContext* context, int32_t type, std::wstring_view detail, const CellRef* cell);

}  // namespace interp
