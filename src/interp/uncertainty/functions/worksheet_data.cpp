#include "interp/uncertainty/functions/worksheet_data.h"

#include <cwctype>

#include "interp/uncertainty/functions/distribution_functions.h"

namespace interp::simulation {

namespace {

constexpr int32_t kCodeSlurp = 53;
constexpr int32_t kCodeSip = 54;

// The structure step and the registration shared by zymslurp and zymsip; true when the slot holds
// the answer.
bool DataEntry(C call, int32_t code, int32_t firstProperty) {
  if (StructureStep(call)) {
    MarkUncertainFunction(call);
    return true;
  }
  if (ScanRunning(call)) {
    RecordUncertainFunction(call, code, firstProperty);
    return true;
  }
  return false;
}

// The trial a data walk reads in trial j of the call.
int32_t TrialRead(C call, int32_t j) { return call.context->currentTrial != 0 ? call.context->currentTrial : j; }

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Reads one data element as the value of trial j; false when the slot holds the error to return.
// A text that does not convert repeats the previous trial's value, or is #VALUE! when no value was
// read yet.
bool ReadElement(C call, const TypedValue& e, double& x, bool& haveValue) {
  if (e.kind() == kKindError) {
    Pass(call, e);
    return false;
  }
  if (IsScalar(e)) {
    x = e.real();
  } else if (e.kind() == kKindString) {
    TypedValue converted(call.context);
    TextConverter* converter = call.context->textConverter;
    if (converter && converter->CoerceText(kCoerceNumberElseDate, e.text(), converted, call.context->currentCell) &&
        IsScalar(converted)) {
      x = converted.real();
    } else if (!haveValue) {
      Fail(call, kSheetErrorValue);
      return false;
    }
  } else {
    Fail(call, kSheetErrorNum);
    return false;
  }
  haveValue = true;
  return true;
}

// The walk of m trials over a data element chosen per trial.
template <class Pick>
R Walk(C call, Pick pick) {
  const int32_t m = TrialsOf(call);
  double x = 0;
  bool haveValue = false;
  if (m > 1) {
    // The values go to a vector of their own until the walk ends without an error.
    TrialVector values(call.context);
    if (!values.Resize(m, call.context)) return Fail(call, kSheetErrorValue);
    for (int32_t j = 1; j <= m; ++j) {
      if (!ReadElement(call, pick(TrialRead(call, j)), x, haveValue)) return Slot(call);
      values.Fill(x, j);
    }
    TypedValue& slot = Slot(call);
    slot.Destroy();
    if (!slot.SetTrialVector(values)) return Fail(call, kSheetErrorValue);
    return slot;
  }
  if (!ReadElement(call, pick(TrialRead(call, 1)), x, haveValue)) return Slot(call);
  Slot(call).Destroy();
  return Slot(call).SetReal(x);
}

}  // namespace

R EvalSlurp(C call) {
  if (DataEntry(call, kCodeSlurp, 2)) return Slot(call);
  for (int32_t i = 0; i < call.count; ++i)
    if (call.arg(i).kind() == kKindError) return Pass(call, call.arg(i));
  if (call.count < 2) return Fail(call, kSheetErrorNum);
  const TypedValue& data = call.arg(0);
  if (data.kind() != kKindRange) return Fail(call, kSheetErrorNum);
  const TypedValue& selector = call.arg(1);
  const int32_t columns = data.Columns();
  int32_t column = 0, header = 0;
  if (IsScalar(selector)) {
    column = Truncate32(selector.real());
  } else if (selector.kind() == kKindString) {
    header = 1;
    UncertaintyModel* model = call.library.uncertainty;
    UncertainEntry* entry = model ? model->GetEntry(call.callSite) : nullptr;
    if (!entry || !entry->columnName) return Fail(call, kSheetErrorNA);
    if (entry->cachedColumn > 0) {
      column = entry->cachedColumn;
    } else {
      for (int32_t c = 0; c < columns && data.Rows() > 0; ++c) {
        const TypedValue& h = data.Element(0, c);
        if (h.kind() == kKindString && SameTextIgnoringCase(h.text(), *entry->columnName)) column = c + 1;
      }
      if (column > 0) entry->cachedColumn = column;
    }
  } else {
    return Fail(call, kSheetErrorNum);
  }
  if (column < 1 || column > columns) return Fail(call, kSheetErrorNA);
  const int32_t rows = data.Rows() - header;
  // A table of headers only has no value to give.
  if (rows < 1) return Fail(call, kSheetErrorNA);
  return Walk(call, [&](int32_t t) -> const TypedValue& {
    int32_t row = t <= rows ? t : t % rows;
    if (row == 0) row = rows;
    return data.Element(header + row - 1, column - 1);
  });
}

R EvalSip(C call) {
  if (DataEntry(call, kCodeSip, 1)) return Slot(call);
  if (call.count < 1) return Fail(call, kSheetErrorNum);
  const TypedValue& data = call.arg(0);
  if (data.kind() == kKindError) return Pass(call, data);
  if (data.kind() != kKindRange || data.Rows() < 1 || data.Columns() < 1) return Fail(call, kSheetErrorNum);
  const int32_t columns = data.Columns();
  const int64_t cells = static_cast<int64_t>(data.Rows()) * columns;
  return Walk(call, [&](int32_t t) -> const TypedValue& {
    const int64_t p = (static_cast<int64_t>(t) - 1) % cells;
    const int64_t position = p < 0 ? p + cells : p;
    return data.Element(static_cast<int32_t>(position / columns), static_cast<int32_t>(position % columns));
  });
}

R EvalSimulationParameter(C call) {
  if (StructureStep(call)) return Slot(call);
  if (call.count < 1) return Fail(call, kSheetErrorNA);
  const TypedValue& a = call.arg(0);
  if (a.kind() != kKindRange) return Pass(call, a);
  const int32_t k = call.library.currentSimulation;
  const int32_t columns = a.Columns();
  if (k < 1 || columns < 1) return Fail(call, kSheetErrorNA);
  const int32_t row = (k - 1) / columns, column = (k - 1) % columns;
  if (row >= a.Rows()) return Fail(call, kSheetErrorNA);
  const TypedValue& element = a.Element(row, column);
  TypedValue& slot = Slot(call);
  slot.Destroy();
  return slot.Assign(element);
}

}  // namespace interp::simulation
