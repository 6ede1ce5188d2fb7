// The shared steps of the macro exports (see macro_args.h).
#include "macroapi/macro_args.h"

#include <algorithm>
#include <cwchar>
#include <cstring>
#include <utility>

#include "hostbridge/excel_invoke.h"
#include "hostbridge/text_helpers.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"

namespace Ambrel::Macro {

// Turns the VARIANT arguments of a macro call into typed values, stores options as sheet names and
// builds VARIANT results. The conversions change a VARIANT in place, so they are meant to work on
// the copies that CArgCopies makes and clears. SetNameOption converts and checks one option and
// passes it to an updater; Flush or FlushWhole then writes the batch, the latter putting earlier
// definitions back on failure. On the reading side, StoredText fetches the text of a name and
// StoredInteger and StoredReal parse it.
CArgCopies::CArgCopies(const VARIANT* arguments, size_t count) : m_values(count) {
  for (VARIANT& v : m_values) VariantInit(&v);
  for (size_t i = 0; i < count; ++i) {
    const HRESULT hr = VariantCopyInd(&m_values[i], &arguments[i]);
    if (FAILED(hr)) {
      // The destructor does not run for an object whose constructor throws, so the copies made so
      // far are cleared here. Elements not reached yet are still empty from VariantInit and can be
      // cleared as well.
      for (VARIANT& v : m_values) VariantClear(&v);
      throw Excel::CComException(E_OUTOFMEMORY);
    }
  }
}

CArgCopies::~CArgCopies() {
  for (VARIANT& v : m_values) VariantClear(&v);
}

bool IsPresent(const VARIANT& value) { return HasVariantValue(value) != 0; }

std::optional<CString> TextForm(VARIANT& value) {
  if (value.vt != VT_BSTR && FAILED(VariantChangeType(&value, &value, 0, VT_BSTR))) return std::nullopt;
  CString text;
  AssignBstr(text, value.bstrVal);
  return text;
}

std::optional<Excel::CExcelRange> ResolveReference(VARIANT& value) {
  if ((value.vt & VT_TYPEMASK) == VT_DISPATCH) {
    // A by-reference VARIANT holds the address of the caller's pointer, and that address is tested
    // before it is followed.
    IDispatch* object = (value.vt & VT_BYREF) ? (value.ppdispVal ? *value.ppdispVal : nullptr) : value.pdispVal;
    if (!object) return std::nullopt;
    const Excel::CExcelRange borrowed(object, FALSE);
    return Excel::CExcelRange(borrowed);  // its own reference
  }
  const std::optional<CString> text = TextForm(value);
  if (!text || text->IsEmpty()) return std::nullopt;
  try {
    return Excel::g_excelApp.GetRange(text->GetString());
  } catch (const Excel::CComException&) {
    // Text that the spreadsheet cannot read as a range counts as no reference instead of ending
    // the call.
    return std::nullopt;
  }
}

std::optional<int32_t> IntegerForm(VARIANT& value) {
  if (FAILED(VariantChangeType(&value, &value, 0, VT_I4))) return std::nullopt;
  return static_cast<int32_t>(value.lVal);
}

namespace {

// A null BSTR is by convention the same as an empty string.
bool IsEmptyText(const VARIANT& value) {
  return value.vt == VT_BSTR && (value.bstrVal == nullptr || SysStringLen(value.bstrVal) == 0);
}

bool KeyIs(const wchar_t* key, std::initializer_list<const wchar_t*> keys) {
  for (const wchar_t* k : keys)
    if (std::wcscmp(key, k) == 0) return true;
  return false;
}

}  // namespace

bool SetNameOption(VARIANT* value, VARTYPE type, const wchar_t* key, double maximum, double minimum,
                   CExcelNamesUpdater& updater) {
  if (!IsPresent(*value)) return true;
  try {
    // For these four names empty text becomes 0 here, and 0 becomes 2147483647 further down. The
    // caller's maximum must therefore admit 2147483647, or the range check refuses the value.
    const bool noLimitRule = KeyIs(key, {L"solver_tim", L"solver_itr", L"solver_mip", L"solver_nod"});
    if (noLimitRule && IsEmptyText(*value)) {
      VariantClear(value);
      value->vt = VT_I4;
      value->lVal = 0;
    }
    if (KeyIs(key, {L"solver_kiv", L"solver_rsd"}) && IsEmptyText(*value)) {
      try {
        updater.QueueDeleteName(key);
      } catch (...) {
        // The name is not there: what was asked for holds.
      }
      return true;
    }
    // VARIANT_TRUE is -1, so a plain conversion would store -1 for TRUE; this gives 1.
    if (value->vt == VT_BOOL) {
      const bool on = value->boolVal != VARIANT_FALSE;
      value->vt = VT_I4;
      value->lVal = on ? 1 : 0;
    }
    if (FAILED(VariantChangeType(value, value, 0, type))) return false;
    double x = type == VT_I4 ? static_cast<double>(value->lVal) : value->dblVal;
    if (noLimitRule && x == 0) x = 2147483647.0;
    if (std::wcscmp(key, L"solver_ipd") == 0) x -= 1;
    if (std::wcscmp(key, L"solver_res") == 0) x /= 100;
    // The limits apply to the value as stored, after the shifts above: a solver_res of 5 is
    // checked as 0.05, and a solver_ipd of 1 as 0.
    if (!(x >= minimum && x <= maximum)) return false;  // a NaN is refused too
    updater.AddDouble(key, x);
    return true;
  } catch (...) {
    return false;
  }
}

bool SetNameOptionA(VARIANT* value, VARTYPE type, const char* key, double maximum, double minimum,
                    CExcelNamesUpdater& updater) {
  return SetNameOption(value, type, WidenString(key).GetString(), maximum, minimum, updater);
}

bool Flush(CExcelNamesUpdater& updater) {
  try {
    return updater.FlushNames();
  } catch (...) {
    return false;
  }
}

bool FlushWhole(CExcelNamesUpdater& updater, CString& refused) {
  Excel::CExcelWorksheet sheet(updater.GetWorksheet());
  // Each touched name once, with its definition before the write; nothing when it had none.
  std::vector<std::pair<CString, std::optional<CString>>> before;
  // The definitions have to be read before Flush, which overwrites them. A name queued twice, even
  // in different case, is recorded once.
  for (const CString& name : updater.GetQueuedNames()) {
    if (std::any_of(before.begin(), before.end(), [&](const auto& b) { return b.first.CompareNoCase(name) == 0; }))
      continue;
    Excel::CExcelName item;
    std::optional<CString> definition;
    if (sheet.GetNames().TryGetItem(name.GetString(), item)) definition = item.GetRefersTo();
    before.emplace_back(name, definition);
  }
  if (Flush(updater)) return true;
  refused = updater.GetFailures().empty() ? CString() : updater.GetFailures().front().name;

  CExcelNamesUpdater restore(sheet, 0);
  for (const auto& [name, definition] : before) {
    if (definition) {
      restore.AddText(name.GetString(), definition->GetString());
    } else {
      // A name without an earlier definition is deleted only if the partial write created it.
      Excel::CExcelName written;
      if (sheet.GetNames().TryGetItem(name.GetString(), written)) restore.QueueDeleteName(name.GetString());
    }
  }
  Flush(restore);
  return false;
}

VARIANT ErrorResult(HRESULT code) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = code;
  return v;
}

VARIANT IntResult(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_INT;
  v.intVal = value;
  return v;
}

VARIANT I4Result(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT RealResult(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

VARIANT BoolResult(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT TextResult(const CString& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The length is passed explicitly, so the text is copied whole even if it contains a null
  // character.
  v.bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
  if (!v.bstrVal) throw Excel::CComException(E_OUTOFMEMORY);
  return v;
}

Excel::CExcelWorksheet ChooseWorksheet(VARIANT& sheetName, const VARIANT& notText) {
  if (!IsPresent(sheetName)) {
    Excel::CExcelWorksheet active = Excel::g_excelApp.GetActiveSheet();
    if (!active.GetIDispatch()) throw Excel::CComException(E_NOINTERFACE);
    return active;
  }
  const std::optional<CString> name = TextForm(sheetName);
  if (!name) throw CGetterResult{notText};
  Excel::CExcelWorkbook book = Excel::g_excelApp.GetActiveWorkbook();
  if (!book.GetIDispatch()) throw Excel::CComException(E_NOINTERFACE);
  return book.GetWorksheets().GetItem(name->GetString());
}

int32_t ItemNumberOf(VARIANT& itemNumber) {
  const std::optional<int32_t> item = IntegerForm(itemNumber);
  if (!item) throw CGetterResult{ErrorResult(E_INVALIDARG)};
  return *item;
}

CString StoredText(Excel::CExcelWorksheet& sheet, const wchar_t* name) {
  const CString text = sheet.GetNames().GetItem(name).GetRefersToLocal();
  // Drops the leading equals sign of the definition: "=12" gives "12".
  return text.IsEmpty() ? text : text.Mid(1);
}

int32_t StoredInteger(const CString& text) {
  // Parsing stops at the first character that is not part of the number, so "12.7" gives 12, and
  // text without a leading number gives 0. wcstoll saturates on overflow, so the limits below
  // still hold: "3000000000" gives 2147483647.
  const long long value = std::wcstoll(text.GetString(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// StoredText returns the user's notation, so the number is parsed with a decimal separator looked
// up at run time, not a fixed point.
double StoredReal(const CString& text) { return ParseLocalNumber(text.GetString(), NameDecimalSeparator()); }

CString TextConstant(const CString& text) {
  return CString(ModelFormat::TextConstant(std::wstring(text.GetString())).c_str());
}

}  // namespace Ambrel::Macro
