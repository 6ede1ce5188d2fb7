// The stack interpreter that computes a compiled formula, and the evaluation state it runs in.
#pragma once
#include <cstdint>
#include <vector>

#include "formula/compiled.h"
#include "sheet/functions.h"
#include "sheet/grid.h"

namespace sheet {

class Application;
class Workbook;
class Sheet;

// How many names deep a formula's names may use names: the first name a formula uses is at depth
// 1. A name met deeper is #REF!, as is a name that uses itself; the dependency walk follows names
// exactly as deep, since nothing past that depth is read.
constexpr int kMaxNameDepth = 32;

class RangeResults;

struct EvalState {
  Application* app = nullptr;
  Workbook* book = nullptr;
  Sheet* sheet = nullptr;   // the sheet the formula is computed on
  CellPos cell;             // the cell it is computed for
  CellPos delta;            // shift of relative references (names compiled at A1)
  bool arrayMode = false;   // an array formula: ranges in scalar places give arrays
  int depth = 0;            // nesting of names
  bool volatileCall = false;  // a volatile user-defined function ran: the cell becomes volatile
  // The result may be an array with a computed tail (ValueArray), for a caller that reads it by
  // `at` alone; otherwise every element is stored.
  bool keepTails = false;
  // Inside a recalculation pass: results of aggregates over large areas, shared by the formulas
  // of the pass that read the same areas.
  RangeResults* results = nullptr;
};

class Evaluator {
 public:
  // Runs the formula; the result is a value or a reference.
  static Operand Run(const Formula& f, EvalState& st);
  // Calls a function on computed arguments as a formula's call of it does (scalar arguments given
  // arrays compute element by element); the caller has checked the argument count.
  static Operand CallFunction(const FunctionDef& decl, std::span<const Operand> args, EvalState& st);
  // The area of a compiled reference as computed in `st` (relative parts shifted).
  static RangeRef Resolve(const CompiledRef& r, const EvalState& st);
  // The areas of a compiled reference on each sheet it spans (one unless it is a 3-D reference).
  static std::vector<RangeRef> ResolveSheets(const CompiledRef& r, const EvalState& st);
  // A scalar from an operand: implicit intersection of references, the first element of arrays.
  static Value ToScalar(const Operand& o, const EvalState& st);
  // The values of a single-area reference or array as an array; with `tails`, for a caller that
  // reads it by `at` alone, rows below a reference's stored cells may stay one computed tail row.
  static std::shared_ptr<const ValueArray> ToArray(const Operand& o, ErrorCode& err, bool tails = false);
  // What a non-array formula cell shows for a result.
  static Value ToCellValue(const Operand& o, const EvalState& st);
};

}  // namespace sheet
