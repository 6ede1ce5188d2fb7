// The compiled form of a formula: instructions in evaluation order for the stack interpreter,
// with constant, reference, name and function tables, plus the source tokens the formula text is
// printed back from (so function names show in their canonical spelling and sheet names follow
// renames).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sheet/formula_text.h"
#include "sheet/functions.h"
#include "sheet/value.h"

namespace sheet {

class Sheet;
class Workbook;
class Application;

enum class Op : uint8_t {
  Const,      // push constants[index]
  Ref,        // push refs[index]
  Name,       // push the value or reference of names[index]
  Missing,    // an omitted argument
  Call,       // call calls[index] with argc operands
  Range,      // ":" between two references
  Union,      // "," inside parentheses, argc operands
  Intersect,  // blank between two references
  // Around an argument a function takes as an array (SUMPRODUCT's, MMULT's): operators and scalar
  // functions over ranges inside compute element by element, as in an array formula.
  ArrayContext,
  EndArrayContext,
};

struct Instr {
  Op op;
  uint16_t argc;
  uint32_t index;
};

struct CompiledRef {
  Sheet* sheet = nullptr;  // nullptr: the sheet the formula is computed on
  Sheet* lastSheet = nullptr;  // a 3-D reference: the area on every sheet from `sheet` to this one
  RefArea ref;
  bool invalid = false;    // a missing sheet or workbook: #REF!
  bool deleted = false;    // its sheet was deleted since: printed as #REF!
  // Another workbook known by its cached values (the reference is also `invalid`, so it is no
  // precedent): its index in the workbook's external books and the sheet's index there.
  int32_t externalBook = -1;
  int32_t externalSheet = -1;
};

struct CompiledName {
  std::wstring key;         // upper case
  Sheet* scope = nullptr;   // Sheet1!name: that sheet's scope only
  bool qualified = false;
  bool deleted = false;     // its sheet was deleted (or its workbook closed) since: #REF!
  int32_t token = -1;       // its source token, printed as #REF! once deleted
  // A name of another workbook known by its cached values: the book's index, and the sheet of
  // the name's scope there (-1: the workbook's scope).
  int32_t externalBook = -1;
  int32_t externalSheet = -1;
};

struct CompiledCall {
  FunctionRegistry::Id id = FunctionRegistry::kNone;
  std::wstring name;        // as found (upper case when unknown)
};

struct Formula {
  std::vector<Instr> code;
  std::vector<Value> constants;
  std::vector<CompiledRef> refs;
  std::vector<CompiledName> names;
  std::vector<CompiledCall> calls;
  std::vector<LexToken> tokens;     // source tokens, for printing
  std::vector<int32_t> tokenRef;    // per token: index in refs, or -1
  CellPos base;                     // the cell it was compiled for
  Workbook* book = nullptr;
  bool isVolatile = false;
  // A formula kept from a file that the engine could not read: its text as the file had it (with
  // "="). The compiled code then gives #NAME?.
  std::optional<std::wstring> unparsedText;
};

// The spreadsheet's own limits on formulas: their length (with the "=") and the nesting of
// functions, parentheses and array constants. Deeper formulas are refused when entered, which also
// keeps the compiler's recursion bounded.
inline constexpr size_t kMaxFormulaLength = 8192;
inline constexpr int kMaxNesting = 64;
// The most cells an array a formula computes may have (four whole columns); an array formula is
// entered over at most this many cells.
inline constexpr int64_t kMaxArrayCells = int64_t(4) * 1024 * 1024;

struct CompileError {
  size_t position = 0;  // in the text given to the tokenizer
  std::wstring reason;
};

// Compiles formula text (without "=") in `dialect` for cell `base` of `sheet` (the sheet may be
// nullptr for names of a workbook scope; unqualified references then mean the sheet of the cell
// computing them). With `topLevelUnion` (a name's refers-to text) a list of areas joined by the
// list separator needs no parentheses.
std::shared_ptr<Formula> CompileFormula(std::wstring_view text, const FormulaDialect& dialect, Workbook& book,
                                        Sheet* sheet, CellPos base, CompileError& error, bool topLevelUnion = false);

// The formula's English text (without "="), in A1 or R1C1, with current sheet names, as it reads
// on cell `at` (its own cell when not given): a formula shared by the copies of a fill is held once,
// and its relative references move with the cell it is read on.
std::wstring FormulaToText(const Formula& f, const FormulaDialect& dialect, Sheet* ownSheet,
                           std::optional<CellPos> at = std::nullopt);

// Whether one compiled formula may serve every cell it is copied to, each computing it relative to
// its own position: not when it reads a table, which is resolved for the cell it was compiled on.
bool Shareable(const Formula& f);

}  // namespace sheet
