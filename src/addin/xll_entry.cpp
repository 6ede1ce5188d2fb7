// The XLL face of the module: xlAutoOpen registers the twelve worksheet functions in the form
// that suits the running host, xlAutoClose removes the names of the model functions, and the
// Add-In Manager learns the add-in's name.
#include <cwctype>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>

#include "addin/xll_exports.h"
#include "addin/xll_function_table.h"
#include "hostbridge/capi_bridge.h"
#include "hostbridge/xloper_convert.h"
#include "xlcall_functions.h"

namespace {

using namespace Ambrel::Xll;

// A counted wide string for an XLOPER12 record: the first character holds the length.
std::wstring Counted(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 1);
  out.push_back(static_cast<wchar_t>(text.size()));
  out.append(text);
  return out;
}

// A string record of the counted text at `at` in `counted`.
XLOPER12 StringOper(std::wstring& counted, size_t at = 0) {
  XLOPER12 oper{};
  oper.xltype = xltypeStr;
  oper.val.str = counted.data() + at;
  return oper;
}

XLOPER12 g_registerResult{};  // the registrar's answer, kept for the whole process

// Sets the registrar's answer to #VALUE!, what a registration that does not happen answers.
LPXLOPER12 ValueErrorAnswer() {
  g_registerResult = XLOPER12{};
  g_registerResult.xltype = xltypeErr;
  g_registerResult.val.err = xlerrValue;
  return &g_registerResult;
}

// The Excel 2007 type text: R becomes U, F becomes F%.
std::wstring RewriteTypeText(std::wstring_view excel4) {
  std::wstring out;
  for (wchar_t letter : excel4) {
    if (letter == L'R') {
      out += L'U';
    } else if (letter == L'F') {
      out += L"F%";
    } else {
      out += letter;
    }
  }
  return out;
}

}  // namespace

namespace Ambrel::Xll {

std::wstring RegistrationTypeText(int row, bool excel2007) {
  if (row < 0 || row >= kRowCount) return {};
  if (row < kModelRowCount) {
    std::wstring_view type = ModelRows()[row].typeText;
    return excel2007 ? RewriteTypeText(type) : std::wstring(type);
  }
  return MathRows(excel2007)[row - kModelRowCount].typeText;
}

namespace {

// Registers one row for `module` (the add-in's name, as xlGetName gave it) on a host of the given
// form; the answer goes to g_registerResult.
void RegisterRow(int row, const XLOPER12& module, bool excel2007) {
  std::wstring procedure, type;
  std::wstring_view texts[9];
  size_t count = 0;
  if (row < kModelRowCount) {
    const ModelFunctionRow& r = ModelRows()[row];
    procedure = std::wstring(r.procedureBase) + (excel2007 ? L"12" : L"4");
    type = RegistrationTypeText(row, excel2007);
    texts[count++] = procedure;
    texts[count++] = type;
    for (const wchar_t* text : {r.functionText, r.argumentText, r.macroType, r.category, r.shortcut, r.helpTopic, r.functionHelp})
      texts[count++] = text;
  } else {
    const MathFunctionRow& r = MathRows(excel2007)[row - kModelRowCount];
    for (const wchar_t* text : {r.procedure, r.typeText, r.functionText, r.argumentText, r.macroType, r.category, r.shortcut})
      texts[count++] = text;
  }
  // The texts counted (each length first), one after another in one buffer.
  std::wstring counted;
  for (size_t i = 0; i < count; ++i) {
    counted.push_back(static_cast<wchar_t>(texts[i].size()));
    counted.append(texts[i]);
  }
  XLOPER12 opers[1 + std::size(texts)];
  LPXLOPER12 args[1 + std::size(texts)];
  opers[0] = module;
  args[0] = &opers[0];
  for (size_t i = 0, at = 0; i < count; at += texts[i].size() + 1, ++i) {
    opers[i + 1] = StringOper(counted, at);
    args[i + 1] = &opers[i + 1];
  }
  XLOPER12 answer{};
  if (CallExcel12v(xlfRegister, &answer, std::span<LPXLOPER12 const>(args, count + 1)) == xlretSuccess) {
    if (answer.xltype == xltypeNum || answer.xltype == xltypeErr || answer.xltype == xltypeBool ||
        answer.xltype == xltypeInt) {
      g_registerResult = answer;
    }
    CallExcel12(xlFree, nullptr, 1, &answer);
  }
}

// Registers the rows in `rows` (each in 0 to kRowCount - 1), asking the host once for the module's
// name and its form; the static record of the last answer.
template <class Rows>
LPXLOPER12 RegisterRows(const Rows& rows) {
  XLOPER12 module{};
  if (CallExcel12(xlGetName, &module, 0) != xlretSuccess) return ValueErrorAnswer();
  const bool excel2007 = (CallXLCallVer() >> 8) >= 12;
  for (int row : rows) {
    ValueErrorAnswer();
    RegisterRow(row, module, excel2007);
  }
  CallExcel12(xlFree, nullptr, 1, &module);
  return &g_registerResult;
}

}  // namespace

LPXLOPER12 RegisterXllFunction(int row) {
  if (row < 0 || row >= kRowCount) return ValueErrorAnswer();
  return RegisterRows(std::initializer_list<int>{row});
}

}  // namespace Ambrel::Xll

namespace {

// The answer of xlAutoRegister(12): the model rows whose procedure base, procedure name of either
// form or function text equals the request, ignoring case, are registered.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

double RegisterMatchingModelRows(std::wstring_view request) {
  double id = -1;
  for (int row = 0; row < kModelRowCount; ++row) {
    const ModelFunctionRow& r = ModelRows()[row];
    const std::wstring base = r.procedureBase;
    if (SameIgnoringCase(request, base) || SameIgnoringCase(request, base + L"4") ||
        SameIgnoringCase(request, base + L"12") || SameIgnoringCase(request, r.functionText)) {
      LPXLOPER12 answer = Ambrel::Xll::RegisterXllFunction(row);
      if (answer->xltype == xltypeNum) id = answer->val.num;
    }
  }
  return id;
}

XLOPER g_autoRegister4{};
XLOPER12 g_autoRegister12{};
XLOPER g_managerInfo4{};
XLOPER12 g_managerInfo12{};
char g_managerName4[] = "\023Ambrelite Functions";

}  // namespace

extern "C" {

int WINAPI xlAutoOpen() {
  try {
    int rows[Ambrel::Xll::kRowCount];
    for (int i = 0; i < Ambrel::Xll::kRowCount; ++i) rows[i] = Ambrel::Xll::kRowCount - 1 - i;  // the last first
    Ambrel::Xll::RegisterRows(rows);
  } catch (...) {
  }
  return 1;
}

int WINAPI xlAutoClose() {
  try {
    for (const ModelFunctionRow& row : ModelRows()) {
      std::wstring name = Counted(row.functionText);
      XLOPER12 text = StringOper(name);
      CallExcel12(xlfSetName, nullptr, 1, &text);
    }
  } catch (...) {
  }
  return 1;
}

int WINAPI xlAutoAdd() { return 1; }
int WINAPI xlAutoRemove() { return 1; }

LPXLOPER WINAPI xlAddInManagerInfo(LPXLOPER action) {
  g_managerInfo4 = XLOPER{};
  g_managerInfo4.xltype = xltypeErr;
  g_managerInfo4.val.err = xlerrValue;
  try {
    if (action == nullptr) return &g_managerInfo4;
    XLOPER type{};
    type.xltype = xltypeInt;
    type.val.w = xltypeInt;
    XLOPER coerced{};
    if (CallExcel4v(xlCoerce, &coerced, 2, action, &type) == xlretSuccess) {
      if (coerced.xltype == xltypeInt && coerced.val.w == 1) {
        g_managerInfo4.xltype = xltypeStr;
        g_managerInfo4.val.str = g_managerName4;
      }
      CallExcel4v(xlFree, nullptr, 1, &coerced);
    }
  } catch (...) {
  }
  return &g_managerInfo4;
}

LPXLOPER12 WINAPI xlAddInManagerInfo12(LPXLOPER12 action) {
  try {
    FreeXLOper12Copy(&g_managerInfo12);
    g_managerInfo12 = XLOPER12{};
    g_managerInfo12.xltype = xltypeErr;
    g_managerInfo12.val.err = xlerrValue;
    if (action == nullptr) return &g_managerInfo12;
    XLOPER copy{};
    if (ConvertXLOper12ToXLOper(action, &copy) != 0) return &g_managerInfo12;
    LPXLOPER answer = xlAddInManagerInfo(&copy);
    FreeXLOperCopy(&copy);
    XLOPER12 converted{};
    if (ConvertXLOperToXLOper12(answer, &converted) == 0) g_managerInfo12 = converted;
  } catch (...) {
  }
  return &g_managerInfo12;
}

LPXLOPER WINAPI xlAutoRegister(LPXLOPER name) {
  g_autoRegister4 = XLOPER{};
  g_autoRegister4.xltype = xltypeErr;
  g_autoRegister4.val.err = xlerrValue;
  try {
    if (name != nullptr && name->xltype == xltypeStr && name->val.str != nullptr) {
      const auto length = static_cast<unsigned char>(name->val.str[0]);
      std::wstring request;
      for (int i = 1; i <= length; ++i) request += static_cast<wchar_t>(static_cast<unsigned char>(name->val.str[i]));
      const double id = RegisterMatchingModelRows(request);
      if (id >= 0) {
        g_autoRegister4.xltype = xltypeNum;
        g_autoRegister4.val.num = id;
      }
    }
  } catch (...) {
  }
  return &g_autoRegister4;
}

LPXLOPER12 WINAPI xlAutoRegister12(LPXLOPER12 name) {
  g_autoRegister12 = XLOPER12{};
  g_autoRegister12.xltype = xltypeErr;
  g_autoRegister12.val.err = xlerrValue;
  try {
    if (name != nullptr && name->xltype == xltypeStr && name->val.str != nullptr) {
      const std::wstring request(name->val.str + 1, static_cast<size_t>(name->val.str[0]));
      const double id = RegisterMatchingModelRows(request);
      if (id >= 0) {
        g_autoRegister12.xltype = xltypeNum;
        g_autoRegister12.val.num = id;
      }
    }
  } catch (...) {
  }
  return &g_autoRegister12;
}

}  // extern "C"
