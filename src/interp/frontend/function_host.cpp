#include "interp/frontend/function_host.h"

#include <oleauto.h>

#include <string>
#include <vector>

#include "hostbridge/late_bound.h"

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

}  // namespace

bool HostFunctionHost::ReadFormulas(const CellRange& range, std::vector<std::wstring>& texts) {
  return reader_.ReadFormulaTexts(range, texts);
}

bool HostFunctionHost::CallWorksheetFunction(std::wstring_view name, std::span<const SheetArgument> arguments,
                                             TypedValue& result) {
  if (!application_ || name.empty() || arguments.size() > kMaxArguments) return false;
  IDispatch* functions = nullptr;
  if (FAILED(GetDispatchPropertyByName(application_, L"WorksheetFunction", &functions)) || !functions) return false;
  bool ok = false;
  {
    std::wstring member(name);
    LPOLESTR names = member.data();
    DISPID id = DISPID_UNKNOWN;
    // The arguments go in reverse order, as a late-bound call passes them.
    Variants args(arguments.size());
    bool converted = true;
    for (size_t i = 0; i < arguments.size() && converted; ++i)
      converted = ToVariant(arguments[i], args.items[arguments.size() - 1 - i]);
    if (converted && SUCCEEDED(functions->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id))) {
      DISPPARAMS params{args.items.empty() ? nullptr : args.items.data(), nullptr, static_cast<UINT>(args.items.size()), 0};
      VARIANT answer;
      VariantInit(&answer);
      EXCEPINFO exception{};
      if (SUCCEEDED(functions->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &answer, &exception,
                                      nullptr)))
        ok = FromVariant(answer, result);
      VariantClear(&answer);
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrHelpFile);
    }
  }
  functions->Release();
  return ok;
}

}  // namespace interp
