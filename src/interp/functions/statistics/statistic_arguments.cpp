/*
 * Turns the arguments of statistical functions into plain numbers or weighted value lists, and
 * writes results and errors into the context's result slot. The scalar readers first let a
 * structure pass answer, then convert each argument through ScalarNumberOf. List functions go
 * through GatherValues, which selects elements and owns the converted ones, and GatherNumbers
 * reduces that list to doubles. A reader that returns false has already filled the slot, so its
 * caller must return the slot without overwriting it.
 */
#include "interp/functions/statistics/statistic_arguments.h"

#include <cmath>
#include <vector>

#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"

namespace interp {

// Modes 15 and 16 are the linearity and dependency passes. In other modes nothing is touched and
// the caller goes on to compute numbers.
bool MergeNonsmoothStructure(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  if (context->mode == 15) return MergeLinearityArgsNonsmooth(count, arguments);
  if (context->mode == 16) return MergeDependencyArgsNonsmooth(count, arguments);
  return false;
}

bool MergeNonsmoothStructure(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context) {
  std::vector<const TypedValue*> list(arguments);
  return MergeNonsmoothStructure(static_cast<int32_t>(list.size()), list.data(), context);
}

bool ReadFromCell(const TypedValue& value) {
  const CellRange* r = value.cellReference();
  // A reference with sheet 0 or no positive first row is an empty one, so its value counts as
  // written in the formula.
  return r && r->sheet != 0 && r->firstRow > 0;
}

bool ScalarNumberOf(const TypedValue& value, double& out) {
  if (IsScalarKind(value.kind())) {
    out = value.real();
    return true;
  }
  // Text from a cell is refused even when it looks like a number; only typed text goes on to
  // conversion.
  if (value.kind() != kKindString || ReadFromCell(value)) return false;
  TypedValue number(OperandContext(value));
  if (!ConvertText(value, number) || !IsScalarKind(number.kind())) return false;
  out = number.real();
  return true;
}

// False does not always mean an error: in a structure pass the slot holds the merged class. On
// failure, out may be partly filled.
bool ReadScalarArguments(std::initializer_list<const TypedValue*> arguments, double* out, InterpreterContext* context) {
  std::vector<const TypedValue*> list(arguments);
  if (MergeNonsmoothStructure(static_cast<int32_t>(list.size()), list.data(), context)) return false;
  TypedValue& slot = context->Result();
  // Errors are sought in a pass of their own, so for a non-numeric text followed by #N/A the
  // result is #N/A. The overload taking a call gives #VALUE! for the same arguments.
  for (const TypedValue* a : list)
    if (a->kind() == kKindError) {
      slot.Assign(*a);
      return false;
    }
  int32_t i = 0;
  for (const TypedValue* a : list)
    if (!ScalarNumberOf(*a, out[i++])) {
      slot.SetError(kSheetErrorValue);
      return false;
    }
  return true;
}

// The array out needs room for call.count numbers.
bool ReadScalarArguments(const FunctionCall& call, double* out) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return false;
  TypedValue& slot = context->Result();
  // The arguments are read in their order: the first that is an error or no number decides.
  for (int32_t i = 0; i < call.count; ++i) {
    if (call.arg(i).kind() == kKindError) {
      slot.Assign(call.arg(i));
      return false;
    }
    if (!ScalarNumberOf(call.arg(i), out[i])) {
      slot.SetError(kSheetErrorValue);
      return false;
    }
  }
  return true;
}

bool ReadNumberArgument(const TypedValue& a, double& out, InterpreterContext* context, int32_t badKind) {
  if (a.kind() == kKindError) {
    context->Result().Assign(a);
    return false;
  }
  if (!ScalarNumberOf(a, out)) {
    context->Result().SetError(badKind);
    return false;
  }
  return true;
}

// A value that is no range ignores r and c, so it acts as the same element at every position.
const TypedValue& ElementOf(const TypedValue& v, int32_t r, int32_t c) {
  return v.kind() == kKindRange ? v.Element(r, c) : v;
}
int32_t RowsOf(const TypedValue& v) {
  return v.kind() == kKindRange ? v.Rows() : 1;
}
int32_t ColumnsOf(const TypedValue& v) {
  return v.kind() == kKindRange ? v.Columns() : 1;
}

const TypedValue& FiniteResult(InterpreterContext* context, double v) {
  if (!std::isfinite(v)) return context->Result().SetError(kSheetErrorNum);
  return context->Result().SetReal(v);
}

const TypedValue& ErrorResult(InterpreterContext* context, int32_t error) {
  return context->Result().SetError(error);
}

int32_t ErrorNumberOf(const TypedValue& v) {
  // Going through 64 bits keeps the low 32 bits, so -1 and 4294967295 lead to the same number, and
  // the unsigned subtraction wraps without undefined behaviour.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v.real())) - kErrorValueBase);
}

}  // namespace interp

#include "interp/functions/math/sums.h"

namespace interp {

namespace {

// A written text as the number it reads as; null when it is none.
std::unique_ptr<TypedValue> WrittenNumber(const TypedValue& text, InterpreterContext* context) {
  auto number = std::make_unique<TypedValue>(context);
  if (!ConvertText(text, *number) || !IsScalarKind(number->kind())) return nullptr;
  // Stored again as a Real, whatever scalar kind the text converted to, because GatherNumbers
  // accepts only Integer and Real.
  number->SetReal(number->real());
  return number;
}

std::unique_ptr<TypedValue> MadeReal(double x, InterpreterContext* context) {
  auto v = std::make_unique<TypedValue>(context);
  v->SetReal(x);
  return v;
}

}  // namespace

// Errors are collected like other elements and do not make this return false, so callers must look
// for them in the list.
bool GatherValues(const FunctionCall& call, int32_t first, int32_t last, bool allValues, bool skipMarked,
                  ValueList& out) {
  InterpreterContext* context = call.context;
  // The list keeps a raw pointer while made takes ownership. Moving the unique_ptr leaves the
  // object at its address, so the pointer stays valid when made grows.
  auto keep = [&](std::unique_ptr<TypedValue> v, int64_t cells) {
    out.Add(v.get(), cells);
    out.made.push_back(std::move(v));
  };
  for (int32_t i = first; i <= last && i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    const int32_t k = a.kind();
    if (k == kKindRange) {
      ForEachHeld(a, [&](const TypedValue& e, int32_t r, int32_t c, int64_t cells) {
        const int32_t ek = e.kind();
        if (skipMarked && IsMarkedCell(call.library, a, r, c)) return true;
        // Range elements are pointed to in place, so the list must not outlive the call's
        // arguments. One element standing for 1000 cells is added once with weight 1000.
        if (IsStatisticElement(ek)) out.Add(&e, cells);
        else if (allValues && ek == kKindBoolean) keep(MadeReal(e.real(), context), cells);
        else if (allValues && ek == kKindString) keep(MadeReal(0, context), cells);
        return true;
      });
      continue;
    }
    if (skipMarked && IsMarkedCell(call.library, a, 0, 0)) continue;
    if (IsStatisticElement(k)) {
      out.Add(&a, 1);
    } else if (k == kKindOmitted) {
      keep(MadeReal(0, context), 1);
    } else if (k == kKindBoolean) {
      // TRUE typed in the formula counts as 1; read from a cell it is skipped unless all values
      // are selected.
      if (allValues || !ReadFromCell(a)) keep(MadeReal(a.real(), context), 1);
    } else if (k == kKindString) {
      if (ReadFromCell(a)) {
        if (allValues) keep(MadeReal(0, context), 1);
        continue;
      }
      std::unique_ptr<TypedValue> number = WrittenNumber(a, context);
      if (!number) {
        context->Result().SetError(kSheetErrorValue);
        return false;
      }
      keep(std::move(number), 1);
    } else if (k == kKindTextBlock) {
      // A text block is refused as a direct argument, while inside a range it is passed over.
      context->Result().SetError(kSheetErrorValue);
      return false;
    }
  }
  return true;
}

bool GatherNumbers(const FunctionCall& call, int32_t first, int32_t last, CountedNumbers& out) {
  // Cleared first and filled only after both checks, so a failed call leaves out empty.
  out = {};
  ValueList list;
  if (!GatherValues(call, first, last, false, false, list)) return false;
  // The whole list is searched for errors before kinds are checked, so an error wins over the
  // #VALUE! of an earlier payload kind.
  for (const TypedValue* v : list.values) {
    if (v->kind() == kKindError) {
      call.context->Result().Assign(*v);
      return false;
    }
  }
  for (const TypedValue* v : list.values)
    if (v->kind() != kKindInteger && v->kind() != kKindReal) {
      call.context->Result().SetError(kSheetErrorValue);
      return false;
    }
  out.values.reserve(list.values.size());
  for (const TypedValue* v : list.values) out.values.push_back(v->real());
  out.cells = std::move(list.cells);
  out.count = list.count;
  return true;
}

}  // namespace interp
