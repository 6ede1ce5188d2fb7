#include "interp/frontend/function_host.h"

#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hostbridge/late_bound.h"
#include "interp/values/error_codes.h"
#include "solve/xl_value.h"

namespace interp {
namespace {

// Owns the VARIANTs of one call.
struct Variants {
  std::vector<VARIANT> items;
  explicit Variants(size_t n) : items(n) {
    for (VARIANT& v : items) VariantInit(&v);
  }
  ~Variants() {
    for (VARIANT& v : items) VariantClear(&v);
  }
  Variants(const Variants&) = delete;
  Variants& operator=(const Variants&) = delete;
};

bool ToVariant(const SheetArgument& a, VARIANT& v) {
  switch (a.type) {
    case SheetArgument::Type::Number:
      v.vt = VT_R8;
      v.dblVal = a.number;
      return true;
    case SheetArgument::Type::Boolean:
      v.vt = VT_BOOL;
      v.boolVal = a.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return true;
    case SheetArgument::Type::Text:
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(a.text.data(), static_cast<UINT>(a.text.size()));
      return v.bstrVal != nullptr;
    case SheetArgument::Type::Missing:
      v.vt = VT_ERROR;
      v.scode = DISP_E_PARAMNOTFOUND;
      return true;
  }
  return false;
}

// A scalar answer of the function; an error value, nothing or an array answers false.
bool FromVariant(const VARIANT& v, TypedValue& out) {
  if (v.vt == VT_ERROR || v.vt == VT_EMPTY || (v.vt & VT_ARRAY)) return false;
  return VariantToTypedValue(v, out);
}

// One value as a literal of a formula: a number in full precision, a quoted text, TRUE or FALSE, an
// error value. An empty element of an array is the empty text, as the spreadsheet passes a blank
// cell of a range to a function that asks for an array; a lone empty value is left out.
bool AppendLiteral(const TypedValue& v, bool inArray, std::wstring& text) {
  switch (v.kind()) {
    case kKindEmpty:
    case kKindOmitted:
      if (inArray) text += L"\"\"";
      return true;
    case kKindBoolean: text += v.real() != 0 ? L"TRUE" : L"FALSE"; return true;
    case kKindInteger:
    case kKindReal: {
      if (!std::isfinite(v.real())) {
        text += L"#NUM!";
        return true;
      }
      wchar_t number[40];
      std::swprintf(number, std::size(number), L"%.17g", v.real());
      text += number;
      return true;
    }
    case kKindString:
      text += L'"';
      for (wchar_t ch : v.text()) {
        text += ch;
        if (ch == L'"') text += L'"';
      }
      text += L'"';
      return true;
    case kKindError: {
      const std::wstring_view name = ErrorValueText(v.real());
      if (name.empty()) return false;
      text += name;
      return true;
    }
    default: return false;
  }
}

}  // namespace

HostFunctionHost::~HostFunctionHost() {
  if (functions_) functions_->Release();
}

DISPID HostFunctionHost::FunctionId(std::wstring_view name) {
  if (!application_ || name.empty()) return DISPID_UNKNOWN;
  // The WorksheetFunction object and each name's DISPID are asked once per model.
  if (!functions_ && (FAILED(GetDispatchPropertyByName(application_, L"WorksheetFunction", &functions_)) || !functions_)) {
    functions_ = nullptr;
    return DISPID_UNKNOWN;
  }
  std::wstring member(name);
  if (auto it = ids_.find(member); it != ids_.end()) return it->second;
  LPOLESTR names = member.data();
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(functions_->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id))) id = DISPID_UNKNOWN;
  ids_.emplace(std::move(member), id);
  return id;
}

bool HostFunctionHost::KnowsSheetFunction(std::wstring_view name) { return FunctionId(name) != DISPID_UNKNOWN; }

bool HostFunctionHost::EvaluateSheetFunction(std::wstring_view name, int32_t count, const TypedValue* const* arguments,
                                             TypedValue& result) {
  // The call as a formula of values, evaluated by the spreadsheet: its own value, error values
  // included (a late-bound WorksheetFunction call turns those into a failed call).
  std::wstring formula = L"=" + std::wstring(name) + L"(";
  for (int32_t i = 0; i < count; ++i) {
    if (i) formula += L',';
    const TypedValue& a = *arguments[i];
    if (a.kind() != kKindRange) {
      if (!AppendLiteral(a, false, formula)) return false;
      continue;
    }
    // A range whose cells hold what the interpreter computed goes as the range itself (some
    // functions, such as MAXIFS, take nothing else); one the trial point changed, as its values.
    if (const CellRange* r = a.cellReference(); r && r->sheet > 0 && reader_.CellsHold(*r, a)) {
      formula += reader_.QualifiedText(r->sheet, reader_.FormatRangeText(*r));
      continue;
    }
    formula += L'{';
    for (int32_t r = 0; r < a.Rows(); ++r)
      for (int32_t c = 0; c < a.Columns(); ++c) {
        if (r || c) formula += c ? L',' : L';';
        // A whole column's million rows end the call here, not after writing them all.
        if (!AppendLiteral(a.Element(r, c), true, formula) || formula.size() > kMaxFormulaLength) return false;
      }
    formula += L'}';
    if (formula.size() > kMaxFormulaLength) return false;
  }
  formula += L')';
  if (formula.size() > kMaxFormulaLength) return false;
  XlValuePtr text = NewXlText(formula);
  ExcelAnswer value;
  if (!text || !value(xlfEvaluate | xlIntl, text.get())) return false;
  return XlValueToTypedValue(value.value(), result);
}

bool HostFunctionHost::ReadFormulas(const CellRange& range, std::vector<std::wstring>& texts) {
  return reader_.ReadFormulaTexts(range, texts);
}

bool HostFunctionHost::CallWorksheetFunction(std::wstring_view name, std::span<const SheetArgument> arguments,
                                             TypedValue& result) {
  if (arguments.size() > kMaxArguments) return false;
  const DISPID id = FunctionId(name);
  if (id == DISPID_UNKNOWN) return false;
  // The arguments go in reverse order, as a late-bound call passes them.
  Variants args(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i)
    if (!ToVariant(arguments[i], args.items[arguments.size() - 1 - i])) return false;
  DISPPARAMS params{args.items.empty() ? nullptr : args.items.data(), nullptr, static_cast<UINT>(args.items.size()), 0};
  VARIANT answer;
  VariantInit(&answer);
  EXCEPINFO exception{};
  const bool ok = SUCCEEDED(functions_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &answer,
                                               &exception, nullptr)) &&
                  FromVariant(answer, result);
  VariantClear(&answer);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return ok;
}

}  // namespace interp
