// The host reader's user-defined functions: the open workbooks' macro projects read late bound
// (Workbook.VBProject.VBComponents(i).CodeModule), a name looked for as a declared `Function`
// with the code modules' Find, and the function run through Application.Run.
#include <oleauto.h>

#include <cwctype>

#include "interp/frontend/host_reader.h"
#include "interp/frontend/late_call.h"
#include "interp/values/error_codes.h"

namespace interp {

namespace {

// The spreadsheet's error VARIANTs (CVErr): 0x800A07D0 + the error number.
constexpr SCODE kCVErrBase = static_cast<SCODE>(0x800A07D0u);

// CodeModule.Find(target, line, column, endLine, endColumn) with the start by reference; true when
// found, with the start updated to the match.
bool FindInModule(IDispatch* module, std::wstring_view target, int32_t& line, int32_t& column, int32_t endLine,
                  int32_t endColumn, bool& found, LateCall& call) {
  // Last parameter first.
  call.AddLong(endColumn);
  call.AddLong(endLine);
  call.AddLong(column, true);
  call.AddLong(line, true);
  call.AddString(target);
  VARIANT v;
  VariantInit(&v);
  const bool ok = call.Invoke(module, L"Find", DISPATCH_METHOD, &v) && v.vt == VT_BOOL;
  found = ok && v.boolVal != VARIANT_FALSE;
  if (found) {
    call.GetArgumentAsLong(1, line);
    call.GetArgumentAsLong(2, column);
  }
  VariantClear(&v);
  call.Clear();
  return ok;
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Whether a code line declares `Function name`: [Public|Private] [Static] Function name[(...].
bool DeclaresFunction(std::wstring_view line, std::wstring_view name) {
  size_t i = 0;
  auto word = [&]() {
    while (i < line.size() && std::iswspace(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && (std::iswalnum(line[i]) || line[i] == L'_')) ++i;
    return line.substr(start, i - start);
  };
  std::wstring_view w = word();
  if (SameNoCase(w, L"Public") || SameNoCase(w, L"Private")) w = word();
  if (SameNoCase(w, L"Static")) w = word();
  if (!SameNoCase(w, L"Function") || !SameNoCase(word(), name)) return false;
  while (i < line.size() && std::iswspace(line[i])) ++i;
  return i == line.size() || line[i] == L'(' || line[i] == L'\'';
}

bool AddArgument(const TypedValue& a, bool exactSize, LateCall& call) {
  switch (a.kind()) {
    case kKindEmpty: return call.AddEmpty();
    case kKindOmitted: return call.AddMissing();
    case kKindBoolean: return call.AddBool(a.real() != 0);
    case kKindInteger:
    case kKindReal: return call.AddDouble(a.real());
    case kKindString: return call.AddString(a.text());
    case kKindRange: {
      SAFEARRAY* array = RangeValueToSafeArray(a, exactSize);
      return array && call.AddArray(array);
    }
    default: return false;  // trial vectors, derivatives, intervals, errors: nothing a macro takes
  }
}

}  // namespace

VARTYPE ArrayVarTypeToElementType(VARTYPE vt) {
  if (!(vt & VT_ARRAY)) return VT_NULL;
  switch (vt & ~VT_ARRAY) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_VARIANT: return static_cast<VARTYPE>(vt & ~VT_ARRAY);
    default: return VT_NULL;
  }
}

SAFEARRAY* RangeValueToSafeArray(const TypedValue& range, bool exactSize) {
  if (range.kind() != kKindRange) return nullptr;
  const int32_t rows = range.Rows(), columns = range.Columns();
  const int32_t shift = exactSize ? 0 : 1;
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows + shift), 0}, {static_cast<ULONG>(columns + shift), 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) return nullptr;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const TypedValue& e = range.Element(i, j);
      VARIANT v;
      VariantInit(&v);
      switch (e.kind()) {
        case kKindEmpty:
        case kKindOmitted: break;
        case kKindBoolean:
          v.vt = VT_BOOL;
          v.boolVal = e.real() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
          break;
        case kKindInteger:
        case kKindReal:
          v.vt = VT_R8;
          v.dblVal = e.real();
          break;
        case kKindString:
          v.vt = VT_BSTR;
          v.bstrVal = SysAllocStringLen(e.text().data(), static_cast<UINT>(e.text().size()));
          if (!v.bstrVal) {
            SafeArrayDestroy(array);
            return nullptr;
          }
          break;
        default: SafeArrayDestroy(array); return nullptr;
      }
      LONG at[2] = {i + shift, j + shift};
      const HRESULT hr = SafeArrayPutElement(array, at, &v);
      VariantClear(&v);
      if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return nullptr;
      }
    }
  return array;
}

bool VariantToTypedValue(const VARIANT& given, TypedValue& out) {
  const VARIANT& v = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
  switch (v.vt) {
    case VT_EMPTY: out.SetReal(0); return true;
    case VT_R8: out.SetReal(v.dblVal); return true;
    case VT_R4: out.SetReal(v.fltVal); return true;
    case VT_I4: out.SetReal(v.lVal); return true;
    case VT_I2: out.SetReal(v.iVal); return true;
    case VT_INT: out.SetReal(v.intVal); return true;
    case VT_BOOL: out.SetBool(v.boolVal != VARIANT_FALSE ? 1 : 0); return true;
    case VT_BSTR:
      out.SetString(std::wstring_view(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0));
      return true;
    case VT_ERROR:
      if (v.scode - kCVErrBase < 0 || v.scode - kCVErrBase > 100) return false;
      out.SetError(static_cast<int32_t>(v.scode - kCVErrBase));
      return true;
    default: break;
  }
  const VARTYPE element = ArrayVarTypeToElementType(v.vt);
  if (element != VT_I4 && element != VT_R8 && element != VT_VARIANT) return false;
  SAFEARRAY* array = v.parray;
  const UINT dims = array ? SafeArrayGetDim(array) : 0;
  if (dims < 1 || dims > 2) return false;
  LONG lower[2] = {0, 0}, upper[2] = {0, 0};
  for (UINT d = 0; d < dims; ++d) {
    SafeArrayGetLBound(array, d + 1, &lower[d]);
    SafeArrayGetUBound(array, d + 1, &upper[d]);
  }
  const int32_t rows = upper[0] - lower[0] + 1, columns = dims == 2 ? upper[1] - lower[1] + 1 : 1;
  if (rows < 1 || columns < 1 || !out.ResizeRange(rows, columns)) return false;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      LONG at[2] = {lower[0] + i, lower[1] + j};
      TypedValue& e = out.Element(i, j);
      VARIANT item;
      VariantInit(&item);
      if (element == VT_VARIANT) {
        // An element is a scalar; an array inside an array is no cell value.
        if (FAILED(SafeArrayGetElement(array, at, &item)) || (item.vt & VT_ARRAY) || !VariantToTypedValue(item, e))
          e.SetError(kSheetErrorValue);
      } else if (element == VT_R8) {
        double x = 0;
        SafeArrayGetElement(array, at, &x);
        e.SetReal(x);
      } else {
        LONG n = 0;
        SafeArrayGetElement(array, at, &n);
        e.SetInteger(n);
      }
      VariantClear(&item);
    }
  return true;
}

bool HostWorkbookReader::ReadVbaModules() {
  vbaModules_.clear();
  LateCall call;
  CComPtr<IDispatch> books;
  int32_t count = 0;
  if (!application_ || !GetObject(application_, L"Workbooks", books, call) || !GetLong(books, L"Count", count, call))
    return false;
  bool readable = false;
  for (int32_t b = 1; b <= count; ++b) {
    CComPtr<IDispatch> book, project, components;
    int32_t modules = 0;
    // A project that the spreadsheet does not show (access not trusted) is no error: the flag
    // tells whether the last workbook's could be read.
    readable = GetItem(books, b, book, call) && GetObject(book, L"VBProject", project, call) &&
               GetObject(project, L"VBComponents", components, call) && GetLong(components, L"Count", modules, call);
    for (int32_t i = 1; readable && i <= modules; ++i) {
      CComPtr<IDispatch> component, module;
      readable = GetItem(components, i, component, call) && GetObject(component, L"CodeModule", module, call);
      if (readable) vbaModules_.push_back(module);
    }
  }
  if (!readable) vbaModules_.clear();
  return readable;
}

bool HostWorkbookReader::VbaModulesReadable() {
  if (vbaState_ == 0) vbaState_ = ReadVbaModules() ? 1 : 2;
  return vbaState_ == 1;
}

bool HostWorkbookReader::FindVbaFunction(std::wstring_view name, bool& found, bool& isVolatile) {
  found = isVolatile = false;
  if (!VbaModulesReadable()) return false;
  if (const size_t bang = name.rfind(L'!'); bang != std::wstring_view::npos) name = name.substr(bang + 1);
  if (name.empty()) return true;
  LateCall call;
  // The first module line that declares the function; the name elsewhere (a Sub, a call, a
  // comment) does not count. End line and column -1: to the end of the module.
  IDispatch* module = nullptr;
  int32_t line = 1;
  for (const CComPtr<IDispatch>& m : vbaModules_) {
    int32_t from = 1;
    for (;;) {
      int32_t column = 1;
      bool hit = false;
      line = from;
      if (!FindInModule(m, name, line, column, -1, -1, hit, call)) return false;
      if (!hit) break;
      std::wstring text;
      call.AddLong(1);
      call.AddLong(line);
      if (!GetText(m, L"Lines", text, call)) return false;
      if (DeclaresFunction(text, name)) {
        module = m;
        break;
      }
      if (line < from) break;  // a search that does not advance
      from = line + 1;
    }
    if (module) break;
  }
  if (!module) return true;
  found = true;
  // The body ends at the next End Function; Application.Volatile inside it, unless an apostrophe
  // before it on its line makes it a comment.
  int32_t end = line, endColumn = 1;
  bool hit = false;
  if (!FindInModule(module, L"End Function", end, endColumn, -1, -1, hit, call)) return false;
  if (!hit) end = -1;
  int32_t at = line, column = 1;
  if (!FindInModule(module, L"Application.Volatile", at, column, end, -1, hit, call)) return false;
  if (!hit) return true;
  int32_t quoteLine = at, quoteColumn = 1;
  bool commented = false;
  if (!FindInModule(module, L"'", quoteLine, quoteColumn, at, column, commented, call)) return false;
  isVolatile = !commented;
  return true;
}

bool HostWorkbookReader::RunVbaFunction(int32_t, int32_t functionId, int32_t argumentCount,
                                        const TypedValue* const* arguments, TypedValue& out) {
  ExternalNameEntry* entry = externalNames_ ? externalNames_->Entry(static_cast<int16_t>(functionId)) : nullptr;
  // The name and the arguments share the call's slots; more are refused, never overrun.
  if (!entry || !application_ || argumentCount < 0 || argumentCount >= LateCall::kSlots) return false;
  // Only a declared function runs: in a project that could be read, a name it does not declare as
  // one (a Sub, or no procedure at all) is never run.
  if (entry->searched && !entry->found) return false;
  LateCall call;
  for (int32_t i = argumentCount - 1; i >= 0; --i)
    if (!AddArgument(*arguments[i], !entry->found, call)) return false;
  // The names to try: the one that worked last, the name, then qualified by the workbook and by
  // each of its sheets (functions in sheet modules).
  std::vector<std::wstring> names;
  if (!entry->resolved.empty()) names.push_back(entry->resolved);
  names.push_back(entry->name);
  std::wstring bookName;
  CComPtr<IDispatch> book, sheets;
  int32_t sheetCount = 0;
  {
    LateCall query;
    if (GetObject(application_, L"ActiveWorkbook", book, query) && GetText(book, L"Name", bookName, query)) {
      // The workbook's name quoted with its apostrophes doubled, as the spreadsheet reads it.
      const std::wstring qualified = QuotedSheetPrefix(bookName);
      names.push_back(qualified + entry->name);
      if (GetObject(book, L"Sheets", sheets, query) && GetLong(sheets, L"Count", sheetCount, query))
        for (int32_t s = 1; s <= sheetCount; ++s) {
          CComPtr<IDispatch> sheet;
          std::wstring sheetName;
          if (GetItem(sheets, s, sheet, query) && GetText(sheet, L"Name", sheetName, query))
            names.push_back(qualified + sheetName + L"." + entry->name);
        }
    }
  }
  if (!call.AddString(names.front())) return false;
  VARIANT result;
  VariantInit(&result);
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0 && (names[k] == entry->resolved || !call.ReplaceLastWithString(names[k]))) continue;
    if (runLog) runLog->push_back(names[k]);
    if (!call.Invoke(application_, L"Run", DISPATCH_METHOD, &result)) continue;
    if (k > 0 || entry->resolved.empty()) {
      if (names[k] != entry->name) entry->resolved = names[k];
    }
    // An array of more than two dimensions is no value of a cell: the function failed.
    const VARTYPE element = ArrayVarTypeToElementType(result.vt);
    const bool numeric = element == VT_I4 || element == VT_R8 || element == VT_VARIANT;
    if (numeric && result.parray && SafeArrayGetDim(result.parray) > 2) {
      VariantClear(&result);
      return false;
    }
    const bool converted = VariantToTypedValue(result, out);
    VariantClear(&result);
    // An array of another element type, or an object, is no value a formula takes.
    if (!converted) out.SetError(kSheetErrorValue);
    return true;
  }
  return false;
}

}  // namespace interp
