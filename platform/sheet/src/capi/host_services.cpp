// The C API's own services: xlCoerce, xlSet, xlSheetId, xlSheetNm, xlAbort, xlGetName, xlStack.
#include <cmath>
#include <iterator>
#include <limits>

#include "capi/host_call.h"
#include "capi/host_state.h"
#include "model/cell_store.h"
#include "sheet/capi/host.h"
#include "sheet/capi/records.h"

namespace sheet::capi::host {
namespace {

constexpr int kCoercibleTypes = xltypeNum | xltypeStr | xltypeBool | xltypeErr | xltypeMulti | xltypeInt;

// While a registered (not macro-equivalent) function computes its cell, a reference that reaches
// a cell not calculated yet (the calling cell itself, or one still waiting in this recalculation)
// cannot be read: the function is to return at once.
bool ReachesUncalculatedCell(const Application& app, std::span<const RangeRef> areas) {
  const CallerInfo* caller = CurrentCaller();
  if (caller == nullptr || caller->sheet == nullptr || caller->macroEquivalent) return false;
  for (const RangeRef& r : areas) {
    if (r.sheet == nullptr) continue;
    if (r.sheet == caller->sheet && r.area.Contains(caller->cell.row, caller->cell.col)) return true;
    bool waiting = false;
    r.sheet->store().ForEachStored(r.area, [&](int32_t row, int32_t col) {
      if (!waiting && !app.IsCalculated({r.sheet, {row, col}})) waiting = true;
    });
    if (waiting) return true;
  }
  return false;
}

Value FirstOf(const Value& v) {
  if (!v.IsArray()) return v;
  const ValueArray& a = v.array();
  return a.items.empty() ? Value() : a.items.front();
}

// One scalar to one of the types of `mask`, tried in a fixed order; nullopt when none fits.
std::optional<XLOPER12> CoerceScalar(const Value& v, int mask, const International& intl) {
  if (v.IsError()) return MakeErr(static_cast<int>(v.error()));  // an error stays what it is
  auto number = [&]() -> std::optional<double> {
    if (v.IsNumber()) return v.number();
    if (v.IsBoolean()) return v.boolean() ? 1.0 : 0.0;
    if (v.IsBlank()) return 0.0;
    if (v.IsText()) return ParseNumberText(v.text(), intl.decimalSeparator, intl.thousandsSeparator);
    return std::nullopt;
  };
  const int own = v.IsNumber() ? xltypeNum : v.IsText() ? xltypeStr : v.IsBoolean() ? xltypeBool : 0;
  if (own != 0 && (mask & own) != 0) return RecordOf(v);
  if ((mask & xltypeNum) != 0)
    if (auto n = number()) return MakeNum(*n);
  if ((mask & xltypeInt) != 0)
    if (auto n = number()) {
      const double t = std::trunc(*n);
      if (t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max())
        return MakeInt(static_cast<int>(t));
    }
  if ((mask & xltypeStr) != 0) {
    if (v.IsNumber()) return MakeStr(NumberToText(v.number(), intl.decimalSeparator));
    if (v.IsBlank()) return MakeStr(L"");
    if (v.IsBoolean()) return MakeStr(v.boolean() ? L"TRUE" : L"FALSE");
  }
  if ((mask & xltypeBool) != 0) {
    if (v.IsNumber()) return MakeBool(v.number() != 0);
    if (v.IsBlank()) return MakeBool(false);
    if (v.IsText()) {
      if (CompareTextNoCase(v.text(), L"TRUE") == 0) return MakeBool(true);
      if (CompareTextNoCase(v.text(), L"FALSE") == 0) return MakeBool(false);
    }
  }
  return std::nullopt;
}

int Coerce(Call& c) {
  Value source;
  const std::optional<std::vector<RangeRef>> areas = AreasOf(c.app, c.Arg(0));
  const bool fromReference = areas.has_value();
  if (fromReference) {
    if (ReachesUncalculatedCell(c.app, *areas)) return xlretUncalced;
  } else if (auto v = ValueOf(c.Arg(0))) {
    source = *v;
  } else {
    return xlretInvXloper;  // a reference to a sheet that is gone, flow, big data
  }
  if (!c.Has(1)) {
    // Without a type: the value of a reference, anything else as it is.
    if (!fromReference) return c.Return(CopyRecord(c.Arg(0)));
    return c.Return(RecordOfAreas(*areas));
  }
  const std::optional<double> maskNumber = NumberOf(c.Arg(1));
  if (!maskNumber || BaseType(c.Arg(1).xltype) == xltypeStr) return xlretInvXloper;
  const int mask = static_cast<int>(*maskNumber);
  if ((mask & kCoercibleTypes) == 0 || (mask & ~kCoercibleTypes) != 0) return xlretInvXloper;
  if (fromReference) {
    // A range asked for as an array (the coefficients of a model's rows): from the cells at once.
    if ((mask & xltypeMulti) != 0 && AreasHoldAnArray(*areas)) return c.Return(RecordOfAreas(*areas));
    source = ValueOfAreas(*areas);
  }
  if ((mask & xltypeMulti) != 0 && (source.IsArray() || (mask & ~xltypeMulti & kCoercibleTypes) == 0)) {
    if (source.IsArray()) return c.Return(RecordOf(source));
    auto one = std::make_shared<ValueArray>(1, 1);
    one->items[0] = source;
    return c.Return(RecordOf(Value::Arr(std::move(one))));
  }
  if (auto done = CoerceScalar(FirstOf(source), mask, c.app.international)) return c.Return(*done);
  return c.Return(MakeErr(xlerrValue));
}

int Set(Call& c) {
  std::vector<RangeRef> areas;
  if (int code = RequireAreas(c, 0, areas); code != xlretSuccess) return code;
  if (areas.size() != 1) return xlretInvXloper;
  const RangeRef& target = areas.front();
  if (target.area.Count() > int64_t(4) * 1024 * 1024) return xlretFailed;
  if (!c.Has(1)) {
    if (!target.sheet->ClearContents(target.area)) return xlretFailed;
    return c.Return(MakeBool(true));
  }
  std::optional<Value> given = ValueOf(c.Arg(1));
  if (!given) return xlretInvXloper;  // a reference is not a value to write
  ValueArray block(target.area.Rows(), target.area.Cols());
  for (int32_t r = 0; r < block.rows; ++r)
    for (int32_t k = 0; k < block.cols; ++k) {
      if (!given->IsArray()) {
        block.at(r, k) = *given;
      } else {
        const ValueArray& a = given->array();
        // Cells beyond a smaller array get #N/A, as an array formula shows them.
        block.at(r, k) = r < a.rows && k < a.cols ? a.at(r, k) : Value::Err(ErrorCode::NA);
      }
    }
  if (!target.sheet->SetValues(target.area, block)) return xlretFailed;
  return c.Return(MakeBool(true));
}

int SheetId(Call& c) {
  Sheet* sheet = nullptr;
  if (!c.Has(0)) {
    sheet = c.app.activeSheet();
  } else if (BaseType(c.Arg(0).xltype) == xltypeStr) {
    sheet = SheetByText(c.app, Text(c.Arg(0)));
  } else if (auto areas = AreasOf(c.app, c.Arg(0))) {
    sheet = areas->front().sheet;
  } else {
    return xlretInvXloper;
  }
  if (sheet == nullptr) return xlretInvXloper;
  return c.Return(MakeRef(SheetIdOf(*sheet), {}));
}

int SheetNm(Call& c) {
  const DWORD type = BaseType(c.Arg(0).xltype);
  Sheet* sheet = nullptr;
  if (type == xltypeSRef) sheet = CurrentSheet(c.app);
  else if (type == xltypeRef) sheet = SheetFromId(c.app, c.Arg(0).val.mref.idSheet);
  else return xlretInvXloper;
  if (sheet == nullptr) return xlretInvXloper;
  return c.Return(MakeStr(BookSheetName(*sheet)));
}

int Abort(Call& c) {
  HostState& state = StateOf(c.app);
  if (state.breakPoll != nullptr && state.breakPoll()) state.breakPending = true;
  const bool pending = state.breakPending;
  if (c.Has(0)) {
    std::optional<bool> retain = BooleanOf(c.Arg(0));
    if (!retain) return xlretInvXloper;
    if (!*retain) state.breakPending = false;
  }
  return c.Return(MakeBool(pending));
}

int GetName(Call& c) {
  const std::wstring* path = CurrentModulePath();
  if (path == nullptr) return xlretFailed;  // not called from an add-in the host knows
  return c.Return(MakeStr(*path));
}

int Stack(Call& c) { return c.Return(MakeInt(32000)); }

const HandlerEntry kServices[] = {
    {xlCoerce, Coerce, 1, 2, false},   {xlSet, Set, 1, 2, true},       {xlSheetId, SheetId, 0, 1, false},
    {xlSheetNm, SheetNm, 1, 1, false}, {xlAbort, Abort, 0, 1, false},  {xlGetName, GetName, 0, 0, false},
    {xlStack, Stack, 0, 0, false},
};

}  // namespace

std::span<const HandlerEntry> ServiceHandlers() { return kServices; }

}  // namespace sheet::capi::host
