// SUBTOTAL: the aggregate of the code (1 to 11, or 101 to 111) runs with its skip flag set.
#include "interp/functions/math/subtotal.h"

#include <cmath>
#include <string>
#include <vector>

#include "interp/functions/math/sums.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/error_codes.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

namespace {

// Computes SUBTOTAL by marking nested subtotals first and then handing the arguments after the
// code to an ordinary aggregate. The marks are kept in the function library under each cell
// reference, where IsMarkedCell looks them up while an aggregate walks its elements. They must
// therefore be made before the aggregate runs, since a reference without a mask counts as
// unmarked. A cell is marked when its formula text holds the word anywhere, in either case of the
// ASCII letters.
bool HoldsSubtotal(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& ch : lower)
    if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch - L'A' + L'a');
  return lower.find(L"subtotal") != std::wstring::npos;
}

}  // namespace

bool PrepareSubtotalMask(const TypedValue& value, FunctionLibrary& library) {
  const CellRange* reference = value.cellReference();
  if (!reference) return true;
  bool existed = false;
  // The entry exists in the library from here on, before the texts are read. A failed read must
  // drop it, or the next call would take the empty mask as finished and leave nothing out.
  std::vector<uint8_t>& mask = library.MakeSubtotalMask(*reference, existed);
  if (existed) return true;
  // The cells a range holds: a tail's (a whole column's rows past the used range) are blank.
  CellRange held = *reference;
  if (value.kind() == kKindRange && value.HasTail()) {
    held.lastRow = held.firstRow + value.HeldRows() - 1;
    held.lastColumn = static_cast<int16_t>(held.firstColumn + value.HeldColumns() - 1);
  }
  // Both bounds are inclusive, so rows 3 to 7 count as 5; widening first keeps the subtraction and
  // the later product from overflowing 32 bits.
  const int64_t rows = static_cast<int64_t>(held.lastRow) - held.firstRow + 1;
  const int64_t columns = static_cast<int64_t>(held.lastColumn) - held.firstColumn + 1;
  std::vector<std::wstring> texts;
  if (rows <= 0 || columns <= 0 || !library.host || !library.host->ReadFormulas(held, texts) ||
      static_cast<int64_t>(texts.size()) != rows * columns) {
    // Unreadable: no marks are kept, so the next call tries again.
    library.DropSubtotalMask(*reference);
    return false;
  }
  mask.assign(texts.size(), 0);
  // Marks keep the order of the texts, and IsMarkedCell reads them at r * columns + c over the
  // held columns, which is why the text count has to match the held cells exactly.
  for (size_t i = 0; i < texts.size(); ++i) mask[i] = HoldsSubtotal(texts[i]) ? 1 : 0;
  return true;
}

const TypedValue& EvalSubtotal(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  if (call.count < 1) return slot.SetError(kSheetErrorValue);
  const TypedValue& codeArgument = call.arg(0);
  if (codeArgument.kind() == kKindError) return slot.Assign(codeArgument);
  const TypedValue* code = &codeArgument;
  if (code->kind() == kKindRange) {
    if (code->Rows() < 1 || code->Columns() < 1) return slot.SetError(kSheetErrorValue);
    // A code given as a range is read from its top left cell, whose own error is passed on below
    // like a direct one.
    code = &code->Element(0, 0);
  }
  if (code->kind() == kKindError) return slot.Assign(*code);
  if (!IsScalarKind(code->kind())) return slot.SetError(kSheetErrorValue);
  int32_t n = 0;
  if (!TruncateToInt32(code->real(), n)) return slot.SetError(kSheetErrorValue);
  // Each argument is marked before anything is summed; one unreadable reference fails the whole
  // call rather than letting nested subtotals count twice.
  for (int32_t i = 1; i < call.count; ++i)
    if (!PrepareSubtotalMask(call.arg(i), call.library)) return slot.SetError(kSheetErrorValue);
  // The aggregate sees the arguments without the code, but the same library, where the marks are.
  const FunctionCall rest{static_cast<int16_t>(call.count - 1), call.arguments + 1, call.callSite, call.library,
                          context};
  // 109 becomes 9 and runs the sum, while 0, 12, 100 and 112 match no case and end in #VALUE!.
  switch (n > 100 ? n - 100 : n) {
    case 1:
      return EvalAverage(rest, true);
    case 2:
      return EvalCount(rest, true);
    case 3:
      return EvalCountA(rest, true);
    case 4:
      return EvalMax(rest, true);
    case 5:
      return EvalMin(rest, true);
    case 6:
      return EvalProduct(rest, true);
    case 7:
      return EvalStdev(rest, true);
    case 8:
      return EvalStdevP(rest, true);
    case 9:
      return EvalSum(rest, true);
    case 10:
      return EvalVar(rest, true);
    case 11:
      return EvalVarP(rest, true);
  }
  return slot.SetError(kSheetErrorValue);
}

}  // namespace interp
