// Worksheet functions: the operand a formula computes with (a value or a reference), the declared
// argument kinds from which arguments are coerced in one place, and the registry through which
// built-in and added functions (for example an add-in's) are found by name.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/grid.h"
#include "sheet/value.h"

namespace sheet {

class Sheet;
class Application;
class Workbook;

// One rectangular area on a sheet.
struct RangeRef {
  Sheet* sheet = nullptr;
  Area area;
};

// What an expression yields: a value (scalar or array) or a reference of one or more areas.
class Operand {
 public:
  Operand() = default;
  Operand(Value v) : value(std::move(v)) {}  // NOLINT: values convert implicitly
  static Operand Ref(Sheet* sheet, const Area& area) {
    Operand o;
    o.first_ = {sheet, area};
    o.count_ = 1;
    return o;
  }
  static Operand Refs(std::span<const RangeRef> areas);

  bool IsRef() const { return count_ > 0; }
  size_t AreaCount() const { return count_; }
  const RangeRef& area(size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  void AddArea(const RangeRef& r);

  Value value;           // meaningful when !IsRef()
  bool missing = false;  // an omitted argument

 private:
  RangeRef first_;
  std::vector<RangeRef> more_;
  uint32_t count_ = 0;
};

// How an argument reaches the function. Coercion and error propagation follow from the kind:
//  Number/Text/Boolean: a scalar coerced to that type (a text becomes a number when it reads as a
//    number, a date or a time: "1e3", "2024-01-31", "9:30 PM") (references are implicitly intersected;
//    an error is the function's result without calling it). Arrays lift the function element-wise.
//  Scalar: a scalar as it is, errors included (IF branches, IFERROR, IS* tests). Lifts like above.
//  Numbers: a list of numbers, SUM style: direct scalars coerced, numbers only from references and
//    arrays; the first error is the result.
//  NumberArray: a matrix of numbers (texts, booleans and blanks read as 0 and counted); errors propagate.
//  Array: a matrix of values, errors kept in place.
//  Reference: a reference (anything else is #VALUE!).
//  Raw: the operand as evaluated.
enum class ArgKind : uint8_t { Number, Text, Boolean, Scalar, Numbers, NumberArray, Array, Reference, Raw };

struct NumberMatrix {
  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<double> values;  // row by row
  size_t nonNumeric = 0;       // elements that were not numbers
};

// One prepared argument; filled by the evaluator from the declared kind.
struct ArgSlot {
  ArgKind kind = ArgKind::Scalar;
  bool missing = false;
  double number = 0;
  bool logical = false;  // a Number argument given as a logical value (TRUE read as 1)
  bool boolean = false;
  std::wstring text;
  Value scalar;
  std::vector<double> numbers;
  NumberMatrix matrix;
  std::shared_ptr<const ValueArray> array;
  Operand raw;
};

struct EvalState;

// What a function implementation sees: its prepared arguments and the calling cell.
class CallContext {
 public:
  CallContext(EvalState& state, std::span<ArgSlot> args) : state_(state), args_(args) {}

  size_t ArgCount() const { return args_.size(); }
  bool IsMissing(size_t i) const { return i >= args_.size() || args_[i].missing; }
  double Number(size_t i) const { return args_[i].number; }
  const std::wstring& Text(size_t i) const { return args_[i].text; }
  bool Boolean(size_t i) const { return args_[i].boolean; }
  bool IsLogical(size_t i) const { return i < args_.size() && args_[i].logical; }
  const Value& Scalar(size_t i) const { return args_[i].scalar; }
  std::span<const double> Numbers(size_t i) const { return args_[i].numbers; }
  const NumberMatrix& Matrix(size_t i) const { return args_[i].matrix; }
  const ValueArray& Array(size_t i) const { return *args_[i].array; }
  const Operand& Raw(size_t i) const { return args_[i].raw; }

  // The cell whose formula is being computed, and its sheet.
  CellPos Caller() const;
  Sheet* CallerSheet() const;
  Application& app() const;
  bool InArrayFormula() const;
  // The date system of the workbook computing the formula: serial 0 is 1904-01-01, not 1900-01-00.
  bool Date1904() const;
  // The workbook computing the formula.
  Workbook* Book() const;
  // Uniform in [0, 1), from the application's generator.
  double Random() const;
  // The stored value of a cell.
  Value CellValue(Sheet* sheet, int32_t row, int32_t col) const;
  // Whether the user pressed the break key (the C API's xlAbort condition, left for it to clear).
  bool BreakPressed() const;

 private:
  EvalState& state_;
  std::span<ArgSlot> args_;
};

using FunctionImpl = std::function<Operand(CallContext&)>;

// A worksheet function's declaration. `args` gives the kind of each argument; when a call has more
// arguments than kinds, the last `repeat` kinds repeat as a group (SUMIFS: range, criterion, ...).
struct FunctionDef {
  std::wstring name;        // the canonical spelling formulas show
  int minArgs = 0;
  int maxArgs = 0;          // at most 255
  std::vector<ArgKind> args;
  bool isVolatile = false;  // recomputed on every recalculation
  FunctionImpl impl;
  int repeat = 1;
  // Raw arguments computed in array context all the same (bit i: argument i), as AGGREGATE's
  // array form takes an expression over ranges without being entered as an array formula.
  uint32_t arrayRaw = 0;

  ArgKind KindOf(size_t i) const {
    if (args.empty()) return ArgKind::Scalar;
    if (i < args.size()) return args[i];
    const size_t group = std::clamp<size_t>(size_t(std::max(repeat, 1)), 1, args.size());
    return args[args.size() - group + (i - args.size()) % group];
  }
};

// A built-in function's declaration as constant data: the same fields as FunctionDef, with the
// argument kinds inline and a plain implementation, so that the tables cost nothing at start-up.
struct BuiltinDef {
  struct Kinds {
    static constexpr size_t kMax = 6;
    constexpr Kinds() = default;
    constexpr Kinds(std::initializer_list<ArgKind> list) : count(uint8_t(list.size())) {
      if (list.size() > kMax) throw "too many argument kinds";  // not a constant: fails to compile
      std::copy(list.begin(), list.end(), kinds);
    }
    ArgKind kinds[kMax] = {};
    uint8_t count = 0;
  };

  // The name with its length and its hash, FNV-1a over the upper-case characters, both computed
  // when the table is compiled (the names are ASCII).
  struct Name {
    static constexpr uint32_t kSeed = 2166136261u;
    static constexpr uint32_t Mix(uint32_t hash, wchar_t folded) { return (hash ^ uint32_t(folded)) * 16777619u; }

    constexpr Name(const wchar_t* name) : text(name), hash(kSeed) {  // NOLINT: entries name functions by literals
      for (; name[size] != 0; ++size) {
        const wchar_t c = name[size];
        if (c < 0 || c >= 0x80) throw "function names are ASCII";  // not a constant: fails to compile
        hash = Mix(hash, c >= L'a' && c <= L'z' ? wchar_t(c - 32) : c);
      }
    }
    constexpr std::wstring_view view() const { return {text, size}; }

    const wchar_t* text;
    uint32_t size = 0;
    uint32_t hash;
  };

  Name name;
  int minArgs;
  int maxArgs;
  Kinds args;
  bool isVolatile;
  Operand (*impl)(CallContext&);
  int repeat = 1;
  uint32_t arrayRaw = 0;
};

// Functions by name (case-insensitive). Built-in functions are present from the start; others are
// added and removed at run time. Ids stay valid for the registry's life: a removed function's id
// answers nullptr, and registering the name again reuses its id. A built-in function's id is its
// place in BuiltinFunctions(); added names take the ids after them.
class FunctionRegistry {
 public:
  using Id = int32_t;
  static constexpr Id kNone = -1;

  FunctionRegistry() = default;  // with the built-in functions
  Id Register(FunctionDef decl);  // replaces a function of the same name
  bool Unregister(std::wstring_view name);
  Id Lookup(std::wstring_view name) const;
  const FunctionDef* Get(Id id) const;
  const FunctionDef* Find(std::wstring_view name) const { return Get(Lookup(name)); }
  std::vector<std::wstring> Names() const;

 private:
  // The built-in functions are shared by every registry (one per workbook session): their names are
  // indexed and their definitions made when first asked for. What a registry holds is its own: the
  // built-ins it replaced or removed, and the functions it added (ids from the built-ins' count on).
  std::vector<std::pair<Id, const FunctionDef*>> replaced_;
  std::vector<const FunctionDef*> definitions_;  // added ids, in order
  std::vector<std::unique_ptr<FunctionDef>> added_;
  std::unordered_map<std::wstring, Id> byName_;  // added names, upper-case keys
  const FunctionDef*& Own(Id id);  // the registry's own slot for a known id
  void Release(const FunctionDef* definition);  // frees it when it is an added one
};

// The built-in function table (name, arity, kinds, volatility, implementation) in its order, each
// entry in the constant table of its family.
std::span<const BuiltinDef* const> BuiltinFunctions();

}  // namespace sheet
