// A small add-in of the C API for the host's tests: it registers worksheet functions in
// xlAutoOpen, removes their names in xlAutoClose, answers the Add-In Manager, and offers exports
// for CALL, one of which calls back into the spreadsheet (re-entrancy).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "win32/api.h"
#include "win32/module.h"
#include "xlcall.h"

namespace {

template <class Proc>
Proc As(FARPROC p) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(p));
}

// A counted wide text record that owns its buffer.
struct Text12 {
  std::wstring buffer;
  XLOPER12 record{};
  explicit Text12(std::wstring_view text) {
    buffer.assign(1, static_cast<wchar_t>(text.size()));
    buffer += text;
    record.val.str = buffer.data();
    record.xltype = xltypeStr;
  }
};

XLOPER12 Num(double n) {
  XLOPER12 r{};
  r.val.num = n;
  r.xltype = xltypeNum;
  return r;
}

// The C API as an add-in reaches it: the host's MdCallBack12, else Excel12v of XLCall32.dll.
int Excel12(int xlfn, XLOPER12* result, std::vector<XLOPER12*> args) {
  if (auto md = As<MDCALLBACK12_PROC>(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12")))
    return md(xlfn, static_cast<int>(args.size()), args.data(), result);
  HMODULE library = LoadLibraryW(L"XLCall32.dll");
  if (library == nullptr) return xlretFailed;
  auto excel12v = As<EXCEL12V_PROC>(GetProcAddress(library, "Excel12v"));
  const int code = excel12v ? excel12v(xlfn, result, static_cast<int>(args.size()), args.data()) : xlretFailed;
  FreeLibrary(library);
  return code;
}

void Free(XLOPER12& record) {
  XLOPER12* one = &record;
  Excel12(xlFree, nullptr, {one});
}

std::wstring OwnPath() {
  XLOPER12 name{};
  if (Excel12(xlGetName, &name, {}) != xlretSuccess) return L"";
  std::wstring path(name.val.str + 1, static_cast<std::size_t>(name.val.str[0]));
  Free(name);
  return path;
}

struct Row {
  const wchar_t* procedure;
  const wchar_t* type;
  const wchar_t* function;
};
const Row kRows[] = {
    {L"TwiceSum", L"BBB", L"TWICESUM"},
    {L"CallerRow", L"Q", L"CALLERROW"},
    {L"SumOfRange", L"QU#", L"SUMOFRANGE"},
};

}  // namespace

extern "C" {

double TwiceSum(double a, double b) { return 2 * (a + b); }
std::int32_t Length(const char* text) { return static_cast<std::int32_t>(std::strlen(text)); }

// The row (1-based) of the cell that calls it, through xlfCaller.
XLOPER12* CallerRow() {
  static XLOPER12 answer;
  XLOPER12 caller{};
  answer.xltype = xltypeErr;
  answer.val.err = xlerrValue;
  if (Excel12(xlfCaller, &caller, {}) == xlretSuccess) {
    if (caller.xltype == xltypeRef && caller.val.mref.lpmref != nullptr)
      answer = Num(caller.val.mref.lpmref->reftbl[0].rwFirst + 1);
    Free(caller);
  }
  return &answer;
}

// The sum of a range's numbers, read with xlCoerce as a macro-sheet equivalent may.
XLOPER12* SumOfRange(XLOPER12* range) {
  static XLOPER12 answer;
  XLOPER12 type = Num(xltypeMulti);
  XLOPER12 values{};
  answer = Num(0);
  const int code = Excel12(xlCoerce, &values, {range, &type});
  if (code == xlretUncalced) {
    answer.xltype = xltypeErr;
    answer.val.err = xlerrNA;
    return &answer;
  }
  if (code != xlretSuccess) return &answer;
  if (values.xltype == xltypeMulti)
    for (int i = 0; i < values.val.array.rows * values.val.array.columns; ++i)
      if (values.val.array.lparray[i].xltype == xltypeNum) answer.val.num += values.val.array.lparray[i].val.num;
  Free(values);
  return &answer;
}

// depth + CALL of itself with depth - 1, evaluated by the spreadsheet from inside this call.
double Nested(double depth) {
  if (depth <= 0) return 0;
  const std::wstring path = OwnPath();
  std::wstring quoted;
  for (wchar_t ch : path) quoted += ch == L'"' ? std::wstring(L"\"\"") : std::wstring(1, ch);
  Text12 formula(L"=CALL(\"" + quoted + L"\",\"Nested\",\"BB\"," + std::to_wstring(static_cast<int>(depth) - 1) + L")");
  XLOPER12 inner{};
  if (Excel12(xlfEvaluate, &inner, {&formula.record}) != xlretSuccess) return -1000;
  const double value = inner.xltype == xltypeNum ? inner.val.num : -1000;
  Free(inner);
  return 1 + value;
}

// Asks the host program's macro entry (as the object model's ExecuteExcel4Macro would be reached).
double ThroughHost(double code) {
  using Entry = double (*)(const wchar_t*);
  auto entry = As<Entry>(GetProcAddress(GetModuleHandleW(nullptr), "ExecuteMacroForTest"));
  if (entry == nullptr) return -1;
  return code + entry(L"GET.DOCUMENT(14)");
}

int xlAutoOpen() {
  const std::wstring path = OwnPath();
  Text12 module(path);
  for (const Row& row : kRows) {
    Text12 procedure(row.procedure), type(row.type), function(row.function), arguments(L"x"), macroType(L"1"),
        category(L"Test");
    XLOPER12 id{};
    if (Excel12(xlfRegister, &id,
                {&module.record, &procedure.record, &type.record, &function.record, &arguments.record,
                 &macroType.record, &category.record}) == xlretSuccess)
      Free(id);
  }
  return 1;
}

int xlAutoClose() {
  for (const Row& row : kRows) {
    Text12 function(row.function);
    Excel12(xlfSetName, nullptr, {&function.record});
  }
  return 1;
}

int addInManagerCalls = 0;
int xlAutoAdd() {
  ++addInManagerCalls;
  return 1;
}

XLOPER12* xlAddInManagerInfo12(XLOPER12* action) {
  static std::wstring name = std::wstring(1, L'\x0E') + L"Test Functions";
  static XLOPER12 answer;
  if (action->xltype == xltypeNum && action->val.num == 1) {
    answer.val.str = name.data();
    answer.xltype = xltypeStr;
  } else {
    answer.val.err = xlerrValue;
    answer.xltype = xltypeErr;
  }
  return &answer;
}

int AddInManagerCalls() { return addInManagerCalls; }

}  // extern "C"
