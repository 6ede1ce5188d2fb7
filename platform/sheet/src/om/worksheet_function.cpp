// WorksheetFunction: every worksheet function the spreadsheet knows, by name, called with values or
// ranges; the function's error value becomes the spreadsheet's run-time error, as it does there.
#include "om/idle.h"
#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {
namespace {
// Makes the spreadsheet's functions callable as members of one COM object without a table row for
// each. GetIDsOfNames tries the fixed members first and then the function registry, giving a
// function this base plus its registry id: id 5 becomes 0x10005. Invoke takes the base off again,
// writes the arguments into a formula with Literal and lets the application evaluate it. Ids below
// the base go to OmObject, so fixed members must keep theirs under it.
constexpr DISPID kFunctionBase = 0x10000;
const Member kWorksheetFunctionMembers[] = {
    Get<&WorksheetFunctionObject::GetApplication>(0x94, L"Application"),
};

// A literal of the formula for one argument.
std::wstring Literal(Session& s, const VARIANT& v, size_t position) {
  VARTYPE t = v.vt & ~VT_BYREF;
  if (t == VT_DISPATCH) {
    IDispatch* d = (v.vt & VT_BYREF) ? (v.ppdispVal ? *v.ppdispVal : nullptr) : v.pdispVal;
    auto areas = RangeAreasOf(d);
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, position);
    std::wstring text;
    // Several areas need brackets so that their commas join them into one reference; without them
    // each area would count as a separate argument.
    if (areas->size() > 1) text += L"(";
    for (size_t i = 0; i < areas->size(); ++i) {
      if (i) text += L",";
      const RangeRef& a = (*areas)[i];
      // The workbook and sheet are always written out, because the formula is evaluated on the
      // active sheet, which need not be the range's own.
      text += SheetPrefix(a.sheet->workbook().name(), a.sheet->name()) + FormatArea(RefArea::Absolute(a.area), RefStyle::A1);
    }
    if (areas->size() > 1) text += L")";
    return text;
  }
  std::optional<Value> value = FromVariant(v);
  if (!value) throw ArgError(DISP_E_TYPEMISMATCH, position);
  auto scalar = [](const Value& x) -> std::wstring {
    switch (x.type()) {
      case Value::Type::Number: return NumberToText(x.number());
      case Value::Type::Boolean: return x.boolean() ? L"TRUE" : L"FALSE";
      case Value::Type::Error: return std::wstring(ErrorText(x.error()));
      case Value::Type::Text: {
        std::wstring q = L"\"";
        for (wchar_t ch : x.text()) {
          q += ch;
          // A quote inside the text is doubled, as formulas require: a"b is written "a""b".
          if (ch == L'"') q += L'"';
        }
        return q + L"\"";
      }
      default: return L"";
    }
  };
  if (!value->IsArray()) return scalar(*value);
  const ValueArray& a = value->array();
  // Commas part the columns and semicolons the rows, so two rows of two numbers read {1,2;3,4}.
  std::wstring text = L"{";
  for (int32_t r = 0; r < a.rows; ++r) {
    if (r) text += L";";
    for (int32_t c = 0; c < a.cols; ++c) {
      if (c) text += L",";
      // An Empty element (an array a macro filled in part) is no number, as a blank cell is none.
      text += a.at(r, c).IsBlank() ? std::wstring(L"\"\"") : scalar(a.at(r, c));
    }
  }
  (void)s;
  return text + L"}";
}
}  // namespace

std::span<const Member> WorksheetFunctionObject::Members() const { return kWorksheetFunctionMembers; }

HRESULT WorksheetFunctionObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  HRESULT hr = OmObject::GetIDsOfNames(riid, names, count, lcid, ids);
  // The registry is asked only about a name the fixed table does not know. Other failures, and a
  // detached application, return the first answer unchanged.
  if (hr != DISP_E_UNKNOWNNAME || app_->detached() || !names[0]) return hr;
  FunctionRegistry::Id id = S().app.functions().Lookup(names[0]);
  if (id == FunctionRegistry::kNone) return DISP_E_UNKNOWNNAME;
  ids[0] = kFunctionBase + id;
  // Further names would be those of named arguments, which functions do not offer here. The
  // function's own id is still filled in.
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT WorksheetFunctionObject::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (id < kFunctionBase) return OmObject::Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (app_->detached()) return ReportSheetError(excepInfo, L"The application has been closed.");
  const FunctionDef* decl = S().app.functions().Get(id - kFunctionBase);
  if (!decl) return DISP_E_MEMBERNOTFOUND;
  // Holds a reference to this object for the length of the call, in case the evaluation lets go of
  // the last one outside.
  CComPtr<OmObject> keep(this);
  CallScope scope;
  try {
    Call call(params, result, flags);
    Session& s = S();
    std::wstring formula = L"=" + decl->name + L"(";
    for (size_t i = 0; i < call.Count(); ++i) {
      if (i) formula += L",";
      // An omitted argument adds nothing, but its comma stays, so the later ones keep their
      // places, as in =F(1,,3).
      if (const VARIANT* v = call.Arg(i)) formula += Literal(s, *v, i);
    }
    formula += L")";
    Operand value = s.app.Evaluate(formula, s.app.activeSheet());
    Value out = value.value;
    // A function may answer with a reference; the caller then gets the value of the top left cell
    // of its first area.
    if (value.IsRef()) {
      const RangeRef& a = value.area(0);
      out = a.sheet->GetValue(a.area.row1, a.area.col1);
    }
    if (out.IsError())
      return ReportSheetError(excepInfo, L"Unable to get the " + decl->name + L" property of the WorksheetFunction class");
    call.SetVariant(ToVariant(out));
    return S_OK;
  } catch (const ArgError& e) {
    // COM passes arguments in reverse order, so the position is turned round: with 3 arguments,
    // position 0 is reported as index 2.
    if (argErr && params) *argErr = params->cArgs > e.position() ? params->cArgs - 1 - UINT(e.position()) : 0;
    return e.code();
  } catch (const SheetError& e) {
    return ReportSheetError(excepInfo, e.description());
  } catch (...) {
    // No C++ exception may leave a COM method, so whatever else was thrown becomes a general
    // error.
    return ReportSheetError(excepInfo, L"WorksheetFunction: the call failed.");
  }
}

}  // namespace sheet::om
