// The function library of one interpreter model: the catalogue lookup with the model's external
// names, and the calls. CallWithTrials is the evaluator's one entry for a call: it honours call
// sites that the model fixed, runs functions that cannot take per-trial vectors once per trial,
// and records the per-trial results of random functions. CallFunction runs the body of an id;
// ids without a body are refused (interpreter error 39, #N/A), and names the catalogue does not
// know run as user-defined functions of the workbook.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "interp/functions/core/function_catalogue.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/typed_value.h"

namespace interp {

class UncertaintyModel;
class DistributionSampler;

// One argument handed to a worksheet function of the spreadsheet itself.
struct SheetArgument {
  enum class Type { Number, Boolean, Text, Missing } type = Type::Missing;
  double number = 0;
  std::wstring text;
};

// What the library needs of the workbook beyond the workbook reader: whether the macro project may
// be read, the formula texts of a range (SUBTOTAL) and the spreadsheet's own worksheet functions
// (ROMAN).
class FunctionHost {
 public:
  virtual ~FunctionHost() = default;
  // Whether the macro project may be read; when not, a user-defined function is run only without
  // range arguments.
  virtual bool VbaProjectAccessible() = 0;
  // The formula (or constant) text of every cell of the range, row by row; false when unreadable.
  virtual bool ReadFormulas(const CellRange& range, std::vector<std::wstring>& texts) = 0;
  // The spreadsheet's worksheet function of that name on the arguments (in order); false when the
  // call failed.
  virtual bool CallWorksheetFunction(std::wstring_view name, std::span<const SheetArgument> arguments,
                                     TypedValue& result) = 0;
  // Whether the spreadsheet has a worksheet function of that name (one the interpreter lacks).
  virtual bool KnowsSheetFunction(std::wstring_view /*name*/) { return false; }
  // The spreadsheet's own value of that function on the arguments (values; ranges and arrays as
  // arrays of their values), its error values included; false when the call cannot be made.
  virtual bool EvaluateSheetFunction(std::wstring_view /*name*/, int32_t /*count*/,
                                     const TypedValue* const* /*arguments*/, TypedValue& /*result*/) {
    return false;
  }
};

// The cells that INDIRECT and OFFSET name while the model is evaluated. The front end implements it
// over its node table (lookup/run_time_references.h); without one both functions give #REF!.
class ReferenceResolver {
 public:
  enum class Outcome {
    Value,    // value holds the cell's or range's current value, with its reference
    Pending,  // the cell was new: the calling cell is evaluated again once it has a value
    Refused,  // the text names no cell seen from here: #REF!, nothing recorded
    Failed,   // no node could be made or compiled: #REF!, an interpreter error is recorded
  };
  virtual ~ReferenceResolver() = default;
  // A reference text in A1 style, lower case, as written in a formula of the cell being evaluated
  // (a cell, a range, either with a sheet, or a defined name).
  virtual Outcome ResolveText(std::wstring_view text, TypedValue& value) = 0;
  virtual Outcome ResolveRange(const CellRange& range, TypedValue& value) = 0;
};

// The marks of the cell being evaluated that the calls read.
struct CallingCell {
  bool arrayFormula = false;  // the cell holds an array formula
  bool perTrial = false;      // the catalogue's per-trial flag of one of its calls
};

class FunctionLibrary;

// One call as a function body sees it.
struct FunctionCall {
  int16_t count;
  const TypedValue* const* arguments;
  int32_t callSite;
  FunctionLibrary& library;
  InterpreterContext* context;
  int16_t id = 0;  // the function called, for bodies that serve several ids

  const TypedValue& arg(int32_t i) const { return *arguments[i]; }
};

// Whether argument i was given (present and not an omitted argument).
inline bool ArgumentGiven(const FunctionCall& call, int32_t i) {
  return call.count > i && call.arg(i).kind() != kKindOmitted;
}

// The first steps of the functions whose arguments all count as nonsmooth: the structure merges
// over every argument, then the first error argument. True when the answer is thereby in the
// context's result slot.
bool MergeStructureOrTakeError(const FunctionCall& call);

// A function body: builds its value (usually in the context's result slot) and returns it.
using FunctionBody = const TypedValue& (*)(const FunctionCall& call);

// The body of an id, null when the id has none.
FunctionBody FindFunctionBody(int16_t id);

class FunctionLibrary {
 public:
  explicit FunctionLibrary(InterpreterContext* context);
  ~FunctionLibrary();
  FunctionLibrary(const FunctionLibrary&) = delete;
  FunctionLibrary& operator=(const FunctionLibrary&) = delete;

  // The catalogue record of a lower-cased name (see LookupFunction).
  bool Lookup(std::wstring_view name, FunctionInfo& info);

  void CallWithTrials(int16_t id, int16_t count, const TypedValue* const* arguments, int32_t callSite,
                      TypedValue& result);
  void CallFunction(int16_t id, int16_t count, const TypedValue* const* arguments, int32_t callSite,
                    TypedValue& result);
  // Records error 39 and gives #N/A; the arguments are not looked at.
  const TypedValue& CallUnsupported();
  const TypedValue& CallExternal(int16_t id, int16_t count, const TypedValue* const* arguments);

  // The per-cell skip marks of SUBTOTAL for a range: one byte per cell, row by row; null when
  // none were made.
  const std::vector<uint8_t>* SubtotalMask(const CellRange& range) const;
  std::vector<uint8_t>& MakeSubtotalMask(const CellRange& range, bool& existed);
  void DropSubtotalMask(const CellRange& range) { subtotalMasks_.erase(range); }
  // The sampler RAND and RANDBETWEEN draw from: the one given, else one of the library's own.
  DistributionSampler& Sampler();

  InterpreterContext* context;
  uint32_t conventionsMask = 0;  // bits 0x40 to 0x200 make the simulation families known
  ExternalNameTable externals;
  WorkbookReader* reader = nullptr;  // finds and runs user-defined functions
  FunctionHost* host = nullptr;
  UncertaintyModel* uncertainty = nullptr;
  DistributionSampler* sampler = nullptr;
  bool dependencyPass = false;  // the structure pass registers the uncertain functions
  int32_t currentSimulation = 1;  // the simulation of a multi-simulation run, from 1
  ReferenceResolver* references = nullptr;
  CallingCell cell;

 private:
  struct RangeKey {
    bool operator()(const CellRange& a, const CellRange& b) const {
      return std::tie(a.book, a.sheet, a.firstRow, a.firstColumn, a.lastRow, a.lastColumn) <
             std::tie(b.book, b.sheet, b.firstRow, b.firstColumn, b.lastRow, b.lastColumn);
    }
  };
  void RecordTrials(int32_t callSite, const TypedValue& result);

  std::vector<std::unique_ptr<TypedValue>> pool_;  // the per-trial argument pool
  std::map<CellRange, std::vector<uint8_t>, RangeKey> subtotalMasks_;
  std::unique_ptr<DistributionSampler> ownSampler_;
};

}  // namespace interp
