#include "interp/functions/text/text_functions.h"

#include <cmath>
#include <string>
#include <vector>

#include "interp/functions/text/code_page.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/letter_case.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/value_text.h"

namespace interp {

namespace {

using F = TextFunction;

// The text of an argument: scalars and Strings by the spreadsheet's rules; false for kinds that
// have no text (ranges, text blocks, payload kinds).
bool TextOf(const TypedValue& v, std::wstring& out) {
  out.clear();
  if (v.kind() == kKindEmpty || v.kind() == kKindOmitted) return true;
  return AppendValueText(v, out);
}

// A number argument: scalars by their value, a text read as a number or date; false otherwise.
bool NumberOf(const TypedValue& v, double& x) { return ScalarOrTextNumber(v, x); }

// A count or position: the number truncated toward zero, within the longest text.
bool CountOf(const TypedValue& v, int64_t& n) {
  double x = 0;
  if (!NumberOf(v, x)) return false;
  x = std::trunc(x);
  if (x < -1e15 || x > 1e15) return false;
  n = static_cast<int64_t>(x);
  return true;
}

// An argument handed to the spreadsheet as it is: numbers as numbers, Booleans as Booleans, texts
// as texts, an omitted argument as omitted.
bool SheetArgumentOf(const TypedValue& v, SheetArgument& a) {
  switch (v.kind()) {
    case kKindOmitted: a.type = SheetArgument::Type::Missing; return true;
    case kKindBoolean: a.type = SheetArgument::Type::Boolean; a.number = v.real(); return true;
    case kKindEmpty:
    case kKindInteger:
    case kKindReal: a.type = SheetArgument::Type::Number; a.number = v.real(); return std::isfinite(v.real());
    case kKindString: a.type = SheetArgument::Type::Text; a.text = v.text(); return true;
    default: return false;
  }
}

const TypedValue& Refuse(const FunctionCall& call) { return call.context->Result().SetError(kSheetErrorValue); }

const TypedValue& Text(const FunctionCall& call, std::wstring text) {
  if (text.size() > kMaxTextLength) return Refuse(call);
  return call.context->Result().SetString(text);
}

const wchar_t* SheetName(F f) {
  switch (f) {
    case F::Clean: return L"clean";
    case F::Dollar: return L"dollar";
    case F::Find: return L"find";
    case F::Fixed: return L"fixed";
    case F::Proper: return L"proper";
    case F::Rept: return L"rept";
    case F::Search: return L"search";
    case F::Substitute: return L"substitute";
    case F::Text: return L"text";
    case F::Trim: return L"trim";
    default: return nullptr;
  }
}

// The functions the spreadsheet computes: every argument handed over as it is.
const TypedValue& AskSpreadsheet(const FunctionCall& call, F f) {
  std::vector<SheetArgument> args(static_cast<size_t>(call.count));
  for (int32_t i = 0; i < call.count; ++i)
    if (!SheetArgumentOf(call.arg(i), args[static_cast<size_t>(i)])) return Refuse(call);
  // An omitted argument at the end is no argument.
  while (!args.empty() && args.back().type == SheetArgument::Type::Missing) args.pop_back();
  TypedValue answer(call.context);
  if (!call.library.host || !call.library.host->CallWorksheetFunction(SheetName(f), args, answer)) return Refuse(call);
  return call.context->Result().Assign(answer);
}

const TypedValue& Replace(const FunctionCall& call) {
  std::wstring old, fresh;
  int64_t start = 0, count = 0;
  if (!TextOf(call.arg(0), old) || !TextOf(call.arg(3), fresh) || !CountOf(call.arg(1), start) ||
      !CountOf(call.arg(2), count) || start < 1 || count < 0)
    return Refuse(call);
  const size_t from = static_cast<size_t>(std::min<int64_t>(start - 1, static_cast<int64_t>(old.size())));
  const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(old.size() - from)));
  return Text(call, old.substr(0, from) + fresh + old.substr(from + n));
}

}  // namespace

const TypedValue& EvalText(const FunctionCall& call, TextFunction f) {
  TypedValue& slot = call.context->Result();
  if (f == F::Concatenate) {
    // The join operator on each argument in turn (structure kinds merge there).
    TypedValue acc(call.context);
    acc.SetString(L"");
    for (int32_t i = 0; i < call.count; ++i) {
      acc.Assign(ConcatValues(acc, call.arg(i)));
      if (acc.kind() == kKindError) break;
    }
    if (acc.kind() == kKindString && acc.text().size() > kMaxTextLength) return Refuse(call);
    return slot.Assign(acc);
  }
  if (f == F::T) {
    const TypedValue& x = call.arg(0);
    if (x.kind() == kKindError) return slot.Assign(x);
    if (MergeStructureOrTakeError(call)) return slot;
    return slot.SetString(x.kind() == kKindString ? x.text() : std::wstring());
  }
  if (MergeStructureOrTakeError(call)) return slot;
  if (SheetName(f)) return AskSpreadsheet(call, f);
  std::wstring text;
  switch (f) {
    case F::Char: {
      int64_t n = 0;
      if (!IsScalarKind(call.arg(0).kind()) && call.arg(0).kind() != kKindString) return Refuse(call);
      if (!CountOf(call.arg(0), n) || n < 1 || n > 255) return Refuse(call);
      return slot.SetString(std::wstring(1, CharacterOfCode(static_cast<int>(n))));
    }
    case F::Code:
      if (!TextOf(call.arg(0), text) || text.empty()) return Refuse(call);
      return slot.SetInteger(CodeOfCharacter(text[0]));
    case F::Exact: {
      std::wstring other;
      if (!TextOf(call.arg(0), text) || !TextOf(call.arg(1), other)) return Refuse(call);
      return slot.SetBool(text == other);
    }
    case F::Left:
    case F::Right: {
      int64_t n = 1;
      if (!TextOf(call.arg(0), text) || (ArgumentGiven(call, 1) && !CountOf(call.arg(1), n)) || n < 0) return Refuse(call);
      const size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(text.size())));
      return slot.SetString(f == F::Left ? text.substr(0, k) : text.substr(text.size() - k));
    }
    case F::Mid: {
      int64_t start = 0, count = 0;
      if (!TextOf(call.arg(0), text) || !CountOf(call.arg(1), start) || !CountOf(call.arg(2), count) || start < 1 ||
          count < 0)
        return Refuse(call);
      // A start beyond the text or a count of 0 is the empty text.
      if (start > static_cast<int64_t>(text.size())) return slot.SetString(L"");
      const size_t from = static_cast<size_t>(start - 1);
      return slot.SetString(text.substr(from, static_cast<size_t>(std::min<int64_t>(count, text.size() - from))));
    }
    case F::Len:
      if (!TextOf(call.arg(0), text)) return Refuse(call);
      return slot.SetInteger(static_cast<int32_t>(text.size()));
    case F::Lower:
    case F::Upper:
      if (!TextOf(call.arg(0), text)) return Refuse(call);
      for (wchar_t& ch : text) ch = f == F::Lower ? LowerCaseLetter(ch) : UpperCaseLetter(ch);
      return slot.SetString(text);
    case F::Replace:
      return Replace(call);
    case F::Value: {
      const TypedValue& x = call.arg(0);
      if (x.kind() == kKindEmpty) return slot.SetInteger(0);
      if (x.kind() == kKindInteger || x.kind() == kKindReal) return slot.SetScalar(x.kind(), x.real());
      if (x.kind() != kKindString) return Refuse(call);
      // A text typed in the formula and a text read from a cell convert alike.
      TypedValue number(call.context);
      if (!ConvertText(x, number)) return Refuse(call);
      return slot.Assign(number);
    }
    default:
      break;
  }
  return Refuse(call);
}

}  // namespace interp
