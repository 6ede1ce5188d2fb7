// Calls: the per-trial wrapper, the dispatch by id, refused ids and user-defined functions.
#include "interp/functions/core/function_library.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "interp/frontend/workbook_reader.h"
#include "interp/uncertainty/distribution_sampler.h"
#include "interp/uncertainty/random_stream.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"

namespace interp {

FunctionLibrary::FunctionLibrary(InterpreterContext* ctx) : context(ctx) {}
FunctionLibrary::~FunctionLibrary() = default;

bool FunctionLibrary::Lookup(std::wstring_view name, FunctionInfo& info) {
  if (!LookupFunction(name, conventionsMask, externals, reader, info)) return false;
  if (info.id == kFnUnsupported && !name.empty()) {
    // A function of the spreadsheet the interpreter refuses is #NAME? in its cell, as a name no one
    // knows is, so that IFERROR and ISERROR see an error value; it fails the build only where it
    // reaches the model, and the message names it.
    const int16_t id = externals.Lookup(name, false, false, true);
    if (ExternalNameEntry* entry = externals.Entry(id)) entry->sheetFunction = 2;
    info.Fill(id, name, -1, 0, 0);
  }
  return true;
}

const TypedValue& FunctionLibrary::CallUnsupported() {
  RecordError(context, kInterpUnsupportedSheetFunction, L"", nullptr);
  return context->Result().SetError(kSheetErrorNA);
}

namespace {

const TypedValue& GiveError(InterpreterContext* context, int32_t error) {
  TypedValue& slot = context->Result();
  if (slot.kind() != kKindError) slot.Destroy();
  return slot.SetError(error);
}

const TypedValue& GiveNA(InterpreterContext* context) { return GiveError(context, kSheetErrorNA); }

}  // namespace

const TypedValue& FunctionLibrary::CallExternal(int16_t id, int16_t count, const TypedValue* const* arguments) {
  RecordDiagnostic(context, kDiagUnknownFunction, L"", context->currentCell);
  ExternalNameEntry* entry = externals.Entry(id);
  const std::wstring_view name = entry ? std::wstring_view(entry->name) : std::wstring_view();
  // A worksheet function of the spreadsheet that the interpreter lacks is the spreadsheet's to
  // compute, before any macro of that name, as in a cell.
  if (entry && host && entry->sheetFunction == 0) entry->sheetFunction = host->KnowsSheetFunction(name) ? 1 : 2;
  const bool sheetFunction = entry && entry->sheetFunction == 1;
  // A name that the readable macro project does not declare as a function is no function at all:
  // the spreadsheet shows #NAME? for it, a constant whatever the arguments and the mode.
  if (!sheetFunction && entry && entry->searched && !entry->found) {
    NoteErrorValueFunction(context, name);
    return GiveError(context, kSheetErrorName);
  }
  if (context->mode == 15 || context->mode == 16) {
    const bool linear = MergeLinearityArgsUnknown(count, arguments, context);
    const bool dependency = MergeDependencyArgsUnknown(count, arguments, context);
    if (linear || dependency) return context->Result();
  }
  // No derivative, interval or other payload crosses to the spreadsheet: a row that needs one is
  // differenced instead.
  if (context->mode != 4 && context->mode != 5) {
    RecordFunctionError(context, kInterpUnknownFunction, name, context->currentCell);
    return GiveNA(context);
  }
  if (sheetFunction) {
    TypedValue& slot = context->Result();
    if (!host->EvaluateSheetFunction(name, count, arguments, slot)) {
      RecordFunctionError(context, kInterpUnknownFunction, name, context->currentCell);
      return GiveNA(context);
    }
    return slot;
  }
  if (!reader) {
    RecordFunctionError(context, kInterpUnknownFunction, name, context->currentCell);
    return GiveNA(context);
  }
  if (host && !host->VbaProjectAccessible()) {
    for (int16_t i = 0; i < count; ++i)
      if (arguments[i]->kind() == kKindRange) {
        RecordFunctionError(context, kInterpVbaProjectDenied, name, context->currentCell);
        return GiveNA(context);
      }
  }
  TypedValue& slot = context->Result();
  const int32_t book = context->currentCell ? context->currentCell->book : 0;
  if (!reader->RunVbaFunction(book, id, count, arguments, slot)) {
    // No macro of that name ran: in a cell the spreadsheet shows #NAME? for a name it does not
    // know and #VALUE! for a function of the project that failed, either of which IFERROR may
    // catch; only where it reaches the model does the build stop, naming the function.
    NoteErrorValueFunction(context, name);
    return GiveError(context, entry && entry->found && entry->searched ? kSheetErrorValue : kSheetErrorName);
  }
  return slot;
}

namespace {

// Hands the array built in the result slot over to result where a move gives what Assign copies:
// a range of no cell, bound to none, none of whose elements is bound to a model cell (Assign turns
// those into the mode's variables). Out of line: calls that answer single values pass it by.
[[gnu::noinline]] bool HandOverArray(TypedValue& slot, TypedValue& result) {
  if (slot.binding() || slot.cellReference()) return false;
  for (int32_t i = slot.UnsharedRowFrom(0); i < slot.HeldRows(); i = slot.UnsharedRowFrom(i + 1))
    for (int32_t j = 0; j < slot.HeldColumns(); ++j)
      if (std::as_const(slot).HeldElement(i, j).binding()) return false;
  InterpreterContext* own = result.context();
  result = std::move(slot);
  result.SetContext(own);
  return true;
}

}  // namespace

void FunctionLibrary::CallFunction(int16_t id, int16_t count, const TypedValue* const* arguments, int32_t callSite,
                                   TypedValue& result) {
  // A result reads as a value written in the formula (no cell of its own), whatever reference the
  // holder kept from an earlier call; only IF, CHOOSE and INDEX hand one on below.
  result.ResetCellReference();
  if (IsExternalId(id)) {
    result.Assign(CallExternal(id, count, arguments));
    return;
  }
  if (id == kFnFalse || id == kFnTrue) {
    result.SetBool(id == kFnTrue ? 1 : 0);
    return;
  }
  const FunctionBody body = FindFunctionBody(id);
  if (!body) {
    result.Assign(CallUnsupported());
    return;
  }
  // A call outside the function's argument counts (the parser refuses those) is #VALUE!, so that
  // no body reads an argument that is not there.
  const auto [least, most] = ArgumentCountRange(id);
  if (count < least || (most >= 0 && count > most)) {
    result.SetError(kSheetErrorValue);
    return;
  }
  // The financial functions read a number or a date typed in the call as text as that number, as
  // the spreadsheet does (PRICE(..., "2"), TBILLPRICE("2008-03-31", ...)); a text from a cell stays.
  std::vector<TypedValue> converted;
  std::vector<const TypedValue*> convertedArguments;
  if (IsFinancialId(id) && std::any_of(arguments, arguments + count, [](const TypedValue* a) {
        return a->kind() == kKindString && !a->cellReference();
      })) {
    converted.reserve(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
      const TypedValue& a = *arguments[i];
      converted.emplace_back(context);
      if (a.kind() != kKindString || a.cellReference() || !ConvertText(a, converted.back())) {
        convertedArguments.push_back(&a);
        continue;
      }
      convertedArguments.push_back(&converted.back());
    }
    arguments = convertedArguments.data();
  }
  const FunctionCall call{count, arguments, callSite, *this, context, id};
  const TypedValue& value = body(call);
  // An array built in the result slot (TRANSPOSE, MMULT, ...) is handed over, not copied: a
  // transposed whole column is millions of elements. The slot is the functions' scratch.
  if (value.kind() == kKindRange && &value == &context->Result() && id != kFnIf && id != kFnChoose &&
      id != kFnIndex && HandOverArray(context->Result(), result))
    return;
  result.Assign(value);
  // IF and CHOOSE hand on the reference of the argument they took, and INDEX that of the cells it
  // picked, so that they can stand where a reference goes and a cell intersects them.
  if (id == kFnIf || id == kFnChoose || id == kFnIndex) {
    result.ResetCellReference();
    if (const CellRange* reference = value.cellReference()) result.SetCellReference(*reference);
    // The operators that next write the shared result slot must not hand this reference on.
    context->Result().ResetCellReference();
  }
}

void FunctionLibrary::CallWithTrials(int16_t id, int16_t count, const TypedValue* const* arguments, int32_t callSite,
                                     TypedValue& result) {
  if (count < 0 || count > kMaxFunctionArguments) {
    RecordError(context, kInterpWrongParameterCount, L"", context->currentCell);
    result.SetError(kSheetErrorValue);
    return;
  }
  if (callSite > 0) {
    UncertainEntry* entry = uncertainty ? uncertainty->GetEntry(callSite) : nullptr;
    if (!entry) {
      RecordError(context, kInterpInvalidVariableIndex, L"", context->currentCell);
      return;
    }
    if (entry->role == 0) {
      result.SetReal(entry->value);
      return;
    }
    if (entry->itemNumber > 0) {
      result.SetVariable(entry->itemNumber, entry->valueRecord[0], entry->bounds[0], entry->bounds[1]);
      return;
    }
  }
  bool loop = false;
  if (context->mode == 5) {
    if (AnyArgumentHasKind(count, arguments, kKindTrialVector))
      loop = MustRunPerTrial(id);
    else
      loop = IsExternalId(id) && cell.perTrial;
  }
  if (!loop) {
    CallFunction(id, count, arguments, callSite, result);
    RecordTrials(callSite, result);
    return;
  }

  const int32_t n = std::max(context->trialCount, 0);
  if (!result.ChangeKind(kKindTrialVector) || !result.PayloadAs<TrialVector>().Resize(n, context)) return;
  TypedValue temporary(context);
  if (pool_.empty())
    for (int32_t i = 0; i < kMaxFunctionArguments; ++i) pool_.push_back(std::make_unique<TypedValue>(context));
  const TypedValue* pool[kMaxFunctionArguments];
  for (int16_t i = 0; i < count; ++i) {
    pool_[i]->Assign(*arguments[i]);
    if (arguments[i]->cellReference())
      pool_[i]->SetCellReference(*arguments[i]->cellReference());
    else
      pool_[i]->ResetCellReference();
    pool[i] = pool_[i].get();
  }
  for (int32_t t = 1; t <= n; ++t) {
    for (int16_t i = 0; i < count; ++i) {
      const TypedValue& a = *arguments[i];
      if (a.kind() == kKindTrialVector) {
        const TrialVector& v = a.PayloadAs<TrialVector>();
        pool_[i]->SetReal(t <= v.count() ? v.at(t) : kNotANumber);
      } else if (a.kind() == kKindRange) {
        for (int32_t r = 0; r < a.HeldRows(); ++r)
          for (int32_t c = 0; c < a.HeldColumns(); ++c) {
            const TypedValue& e = a.HeldElement(r, c);
            if (e.kind() != kKindTrialVector) continue;
            const TrialVector& v = e.PayloadAs<TrialVector>();
            pool_[i]->HeldElement(r, c).SetReal(t <= v.count() ? v.at(t) : kNotANumber);
          }
      }
    }
    CallFunction(id, count, pool, callSite, temporary);
    double x;
    if (temporary.kind() <= kKindReal) {
      x = temporary.real();
    } else if (temporary.kind() == kKindError) {
      x = kNotANumber;
    } else {
      RecordError(context, kInterpUnsupportedVector, L"", context->currentCell);
      result.SetInteger(0);
      return;
    }
    result.PayloadAs<TrialVector>().Fill(x, t);
  }
  RecordTrials(callSite, result);
}

void FunctionLibrary::RecordTrials(int32_t callSite, const TypedValue& result) {
  if (callSite <= 0 || !uncertainty) return;
  const int32_t n = uncertainty->trialCount;
  if (n <= 0 || context->currentTrial > n) return;
  UncertainEntry* entry = uncertainty->GetEntry(callSite);
  if (!entry) {
    RecordError(context, kInterpInvalidVariableIndex, L"", context->currentCell);
    return;
  }
  if (entry->resultCount != n) {
    entry->results.assign(static_cast<size_t>(n) + 1, 0.0);
    entry->resultCount = n;
  }
  const int32_t at = std::max(context->currentTrial, 1);
  if (result.kind() == kKindTrialVector) {
    const TrialVector& v = result.PayloadAs<TrialVector>();
    if (v.count() == n)
      for (int32_t t = 1; t <= n; ++t) entry->results[t] = v.at(t);
  } else if (result.kind() <= kKindReal) {
    entry->results[at] = result.real();
  } else {
    entry->results[at] = kNotANumber;
  }
}

const std::vector<uint8_t>* FunctionLibrary::SubtotalMask(const CellRange& range) const {
  auto it = subtotalMasks_.find(range);
  return it == subtotalMasks_.end() ? nullptr : &it->second;
}

std::vector<uint8_t>& FunctionLibrary::MakeSubtotalMask(const CellRange& range, bool& existed) {
  auto [it, inserted] = subtotalMasks_.try_emplace(range);
  existed = !inserted;
  return it->second;
}

DistributionSampler& FunctionLibrary::Sampler() {
  if (sampler) return *sampler;
  if (!ownSampler_) {
    ownSampler_ = std::make_unique<DistributionSampler>();
    ownSampler_->Reset(0, Mrg32k3a, 0);
  }
  return *ownSampler_;
}

bool MergeStructureOrTakeError(const FunctionCall& call) {
  TypedValue& slot = call.context->Result();
  if (MergeLinearityArgsNonsmooth(call.count, call.arguments) ||
      MergeDependencyArgsNonsmooth(call.count, call.arguments))
    return true;
  for (int32_t i = 0; i < call.count; ++i) {
    if (call.arg(i).kind() == kKindError) {
      slot.Assign(call.arg(i));
      return true;
    }
  }
  return false;
}

}  // namespace interp
