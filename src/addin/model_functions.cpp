// The model-definition worksheet functions ZymVar, ZymObj, ZymCon, ZymEngine, ZymOption and
// ZymModel: what each shows in its cell (cell count, objective value, whether a constraint holds,
// whether an engine is known, an option's value). The model readers take the model from the
// formula texts; these computations only report on the current cell values.
#include <cmath>
#include <cwctype>
#include <deque>
#include <string>
#include <vector>

#include "addin/my_addin.h"
#include "addin/xll_exports.h"
#include "hostbridge/capi_bridge.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_workbook.h"
#include "hostbridge/xloper_convert.h"
#include "xlcall_functions.h"

namespace {

// Six worksheet functions are answered here, each in a form for XLOPER12 records and a form for
// the older XLOPER records. The older form converts its arguments, calls the newer one and
// converts its answer back, so the rules live in one place. Reference arguments become automation
// ranges, whose cells are then evaluated one at a time from their formula texts. The computations
// run inside Frame, which turns exceptions into error values so that none reaches the spreadsheet.
// Answers are returned as pointers to static records, one for each function and form, and the next
// call of the same function overwrites them.
constexpr double kTolerance = 0.000001;

// A failure the functions turn into #NUM!.
struct NumFailure {};
// A failure the functions turn into #VALUE!.
struct ValueFailure {};

XLOPER12 ErrorOper(int code) {
  XLOPER12 oper{};
  oper.xltype = xltypeErr;
  oper.val.err = code;
  return oper;
}

XLOPER12 NumberOper(double value) {
  XLOPER12 oper{};
  oper.xltype = xltypeNum;
  oper.val.num = value;
  return oper;
}

XLOPER12 BoolOper(bool value) {
  XLOPER12 oper{};
  oper.xltype = xltypeBool;
  oper.val.xbool = value ? TRUE : FALSE;
  return oper;
}

// Column letters have no zero digit, hence the subtraction of 1 before each division. Column 28
// gives rest 1, "B", then column 1 gives "A", so "AB"; column 26 gives "Z" and stops.
std::wstring ColumnLetters(long column) {  // 1-based
  std::wstring letters;
  while (column > 0) {
    const long rest = (column - 1) % 26;
    letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + rest));
    column = (column - 1) / 26;
  }
  return letters;
}

// XLREF12 rows and columns count from 0 and addresses from 1: rows 0 to 2 of columns 0 to 1 become
// "A1:B3".
std::wstring AreaAddress(const XLREF12& area) {
  return ColumnLetters(area.colFirst + 1) + std::to_wstring(area.rwFirst + 1) + L":" + ColumnLetters(area.colLast + 1) +
         std::to_wstring(area.rwLast + 1);
}

// Turns an argument record into a range; false when it is no reference or the spreadsheet refuses.
bool XlOper12ToRange(const XLOPER12* oper, Excel::CExcelRange* range) {
  if (oper == nullptr) return false;
  try {
    if (oper->xltype == xltypeStr) {
      // Strings in these records are counted, with the length in the first character, so the text
      // is built from that count and not from a terminator.
      const std::wstring text(oper->val.str + 1, static_cast<size_t>(oper->val.str[0]));
      *range = Excel::g_excelApp.GetRange(text.c_str());
      return range->GetIDispatch() != nullptr;
    }
    if (oper->xltype == xltypeSRef) {
      *range = Excel::g_excelApp.GetActiveSheet().GetRange(AreaAddress(oper->val.sref.ref).c_str());
      return range->GetIDispatch() != nullptr;
    }
    if (oper->xltype == xltypeRef && oper->val.mref.lpmref != nullptr && oper->val.mref.lpmref->count > 0) {
      XLOPER12 sheetName{};
      // The call wants a writable record, so it gets a shallow copy, which still shares the area
      // table with the argument.
      XLOPER12 reference = *oper;
      if (CallExcel12(xlSheetNm, &sheetName, 1, &reference) != xlretSuccess) return false;
      std::wstring name;
      if (sheetName.xltype == xltypeStr) name.assign(sheetName.val.str + 1, static_cast<size_t>(sheetName.val.str[0]));
      // The spreadsheet allocated this string and must free it itself; the name has been copied
      // out by now.
      CallExcel12(xlFree, nullptr, 1, &sheetName);
      // "[Book]Sheet": the sheet of the reference's own workbook, which need not be the active one
      // (a function recalculated in a workbook in the background).
      const size_t bracket = name.rfind(L']');
      std::wstring book;
      if (bracket != std::wstring::npos) {
        // "[Book1.xls]Sheet2" has its last bracket at index 10, so the book is the 9 characters
        // from index 1 and the sheet starts at index 11. Sheet names cannot contain brackets,
        // which makes the last one the right place to split.
        if (!name.empty() && name.front() == L'[') book = name.substr(1, bracket - 1);
        name = name.substr(bracket + 1);
      }
      Excel::CExcelWorkbook workbook = book.empty() ? Excel::g_excelApp.GetActiveWorkbook()
                                                    : Excel::g_excelApp.GetWorkbooks().GetItem(book.c_str());
      Excel::CExcelWorksheet sheet = workbook.GetWorksheets().GetItem(name.c_str());
      const XLMREF12* areas = oper->val.mref.lpmref;
      const XLREF12* table = areas->reftbl;
      Excel::CExcelRange result = sheet.GetRange(AreaAddress(table[0]).c_str());
      // The first area has already started the result; the others are joined to it one by one, all
      // from the same sheet.
      for (WORD i = 1; i < areas->count; ++i) {
        result = Excel::g_excelApp.Union(result, sheet.GetRange(AreaAddress(table[i]).c_str()));
      }
      *range = result;
      return range->GetIDispatch() != nullptr;
    }
  } catch (const Excel::CComException&) {
  }
  // Reached by other record types, by an empty area table and after an automation failure. Callers
  // choose the error value to show.
  return false;
}

// The value of a one-cell range computed from its formula text, in the cell's own sheet: the
// sheet evaluates it, so that no sheet is activated during the spreadsheet's recalculation.
VARIANT CellValueByEvaluation(Excel::CExcelRange& cell) {
  // The caller owns the returned VARIANT and has to clear it. A constant cell gives its plain text
  // as formula, so 12.5 is evaluated as "=12.5".
  CString formula = cell.GetFormula();
  VARIANT value;
  VariantInit(&value);
  if (formula.IsEmpty()) return value;  // an empty cell: nothing to evaluate, and not a number
  if (formula.GetAt(0) != L'=') formula = L"=" + formula;
  Excel::CExcelWorksheet own(cell.GetWorksheet(), TRUE);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(formula.GetString());
  try {
    // The sheet's own Evaluate resolves references without a sheet name against that sheet; the
    // application's would use the active one, and serves only when no sheet object was obtained.
    value = own.GetIDispatch() != nullptr ? own.Evaluate(text) : Excel::g_excelApp.Evaluate(text);
  } catch (...) {
    VariantClear(&text);
    throw;
  }
  VariantClear(&text);
  return value;
}

// A VARIANT converted to double by the automation rules; false when it refuses.
bool ToDouble(const VARIANT& value, double* number) {
  // Automation would turn an empty value into 0 and the text "12" into 12, so both are refused
  // before the conversion. A Boolean does pass, and TRUE becomes -1 by the automation rules.
  if (value.vt == VT_ERROR || value.vt == VT_EMPTY || value.vt == VT_BSTR) return false;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_R8))) return false;
  *number = converted.dblVal;
  return true;
}

VARIANT ArgumentValue12(const XLOPER12* oper) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_ERROR;
  if (oper == nullptr) return value;
  // The mask keeps the type and drops the memory flags xlbitXLFree and xlbitDLLFree, which may be
  // set beside it.
  switch (oper->xltype & 0x0FFF) {
    case xltypeNum:
      value.vt = VT_R8;
      value.dblVal = oper->val.num;
      break;
    case xltypeStr: {
      VARIANT text;
      VariantInit(&text);
      text.vt = VT_BSTR;
      text.bstrVal = SysAllocStringLen(oper->val.str + 1, static_cast<UINT>(oper->val.str[0]));
      try {
        // Text is evaluated as an expression, so an argument "3+4" counts as 7.
        value = Excel::g_excelApp.Evaluate(text);
      } catch (...) {
        VariantClear(&text);
        throw;
      }
      VariantClear(&text);
      break;
    }
    case xltypeBool:
      value.vt = VT_BOOL;
      value.boolVal = oper->val.xbool ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case xltypeInt:
      value.vt = VT_INT;
      value.intVal = oper->val.w;
      break;
    case xltypeRef:
    case xltypeSRef: {
      Excel::CExcelRange range;
      if (XlOper12ToRange(oper, &range) && range.GetCount() == 1) value = CellValueByEvaluation(range);
      break;
    }
    default:
      break;
  }
  return value;
}

// Measures the distance to the nearer integer from either side: 2.9999999 has a fraction of
// 0.9999999, which folds to 0.0000001 and is within the tolerance.
bool IsNearInteger(double x) {
  double d = x - std::floor(x);
  if (d > 0.5) d = 1 - d;
  return d <= kTolerance;
}

double NearestInteger(double x) { return std::floor(x) + (x - std::floor(x) > 0.5 ? 1 : 0); }

bool IsNearBinary(double x) { return std::fabs(x) <= kTolerance || std::fabs(x - 1) <= kTolerance; }

// The tolerance is absolute: 10.0000005 <= 10 holds, 10.00001 <= 10 does not. Any relation other
// than the two inequalities is tested as equality, so the caller must have checked the text first.
bool TestRelation(double a, double b, const std::wstring& relation) {
  if (relation == L"<=") return a <= b + kTolerance;
  if (relation == L">=") return a >= b - kTolerance;
  return std::fabs(a - b) <= kTolerance;
}

// Cell i (1-based) of a range, counted through its areas in order. Item(i) of a range of several
// areas counts within the first area only, which would test cells outside the constraint.
Excel::CExcelRange CellOfAreas(Excel::CExcelRange& range, int index) {
  Excel::CExcelRange areas = range.GetAreas();
  const int count = static_cast<int>(areas.GetCount());
  if (count <= 1) return range.GetItem(index);
  // With areas of 3 and 2 cells, index 4 skips the first area, becomes 1 and returns the first
  // cell of the second.
  for (int a = 1; a <= count; ++a) {
    Excel::CExcelRange area = areas.GetItem(a);
    const int cells = static_cast<int>(area.GetCount());
    if (index <= cells) return area.GetItem(index);
    index -= cells;
  }
  throw ValueFailure{};
}

// The value of cell i (1-based) of a range; #VALUE! when it is no number.
double CellNumber(Excel::CExcelRange& range, int index) {
  Excel::CExcelRange cell = CellOfAreas(range, index);
  VARIANT value = CellValueByEvaluation(cell);
  double number = 0;
  const bool ok = ToDouble(value, &number);
  // Cleared before the throw below, since nothing else would release the value.
  VariantClear(&value);
  if (!ok) throw ValueFailure{};
  return number;
}

// Null or blank text gives an empty string, and " Int " gives "int", so case and outer spaces in a
// relation do not matter.
std::wstring TrimmedLower(const XCHAR* text) {
  std::wstring out = text ? text : L"";
  const size_t first = out.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  out = out.substr(first, out.find_last_not_of(L" \t\r\n") - first + 1);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

bool IsReference(const XLOPER12* oper) {
  return oper != nullptr && ((oper->xltype & 0x0FFF) == xltypeRef || (oper->xltype & 0x0FFF) == xltypeSRef);
}

// Only numbers and texts count as constants. A Boolean is neither constant nor reference, so a
// comparison with one ends in #VALUE!.
bool IsConstant(const XLOPER12* oper) {
  return oper != nullptr && ((oper->xltype & 0x0FFF) == xltypeNum || (oper->xltype & 0x0FFF) == xltypeStr);
}

// Two kinds of constraint are told apart by the relation: the five words test the left side alone
// and ignore the right one, while the comparisons need both sides. Loops run from the last cell to
// the first and stop at the first failure, so a cell without a number gives #VALUE! only if it is
// reached before a failing one.
XLOPER12 ComputeZymCon(const XLOPER12* lhs, const XCHAR* relationText, const XLOPER12* rhs) {
  const std::wstring relation = TrimmedLower(relationText);
  const bool single = relation == L"int" || relation == L"bin" || relation == L"dif" || relation == L"soc" ||
                      relation == L"src";
  if (single) {
    Excel::CExcelRange range;
    if (!XlOper12ToRange(lhs, &range)) return ErrorOper(xlerrValue);
    const int n = range.GetCount();
    if (relation == L"soc" || relation == L"src") {
      // Index of the first cell that goes into the sum of squares. For "soc" cell 1 is the bound;
      // for "src" the bound is twice the product of cells 1 and 2. Cells 2, 5 and 4 under "src"
      // compare 16 with 20 and give TRUE.
      const int first = relation == L"soc" ? 2 : 3;
      if (n < first) return ErrorOper(xlerrValue);
      double s = 0;
      for (int i = n; i >= first; --i) {
        const double v = CellNumber(range, i);
        s += v * v;
      }
      const double x1 = CellNumber(range, 1);
      if (relation == L"soc") return BoolOper(std::sqrt(s) + kTolerance <= x1);
      const double x2 = CellNumber(range, 2);
      return BoolOper(s + kTolerance <= 2 * x1 * x2);
    }
    std::vector<long> seen;
    for (int i = n; i >= 1; --i) {
      const double v = CellNumber(range, i);
      if (relation == L"bin") {
        if (!IsNearBinary(v)) return BoolOper(false);
        continue;
      }
      if (!IsNearInteger(v)) return BoolOper(false);
      if (relation == L"dif") {
        const double k = NearestInteger(v);
        // The limits 1 to n, together with the search for repeats below, leave only orderings of 1
        // to n: 3, 1, 2 passes, while 1, 1, 3 and 1, 2, 4 fail. They also keep the cast to long in
        // range.
        if (k < 1 || k > n) return BoolOper(false);
        const long key = static_cast<long>(k);
        for (long other : seen) {
          if (other == key) return BoolOper(false);
        }
        seen.push_back(key);
      }
    }
    return BoolOper(true);
  }
  if (relation != L"<=" && relation != L">=" && relation != L"=") return ErrorOper(xlerrValue);

  // Reads a constant side as a number. The throw becomes #VALUE! in Frame, the same answer as for
  // a cell that holds no number.
  auto constantValue = [](const XLOPER12* oper) {
    VARIANT value = ArgumentValue12(oper);
    double number = 0;
    const bool ok = ToDouble(value, &number);
    VariantClear(&value);
    if (!ok) throw ValueFailure{};
    return number;
  };
  Excel::CExcelRange left;
  Excel::CExcelRange right;
  int leftCount = 0;
  int rightCount = 0;
  if (IsReference(lhs)) {
    if (!XlOper12ToRange(lhs, &left)) return ErrorOper(xlerrValue);
    leftCount = left.GetCount();
  }
  if (IsReference(rhs)) {
    if (!XlOper12ToRange(rhs, &right)) return ErrorOper(xlerrValue);
    rightCount = right.GetCount();
  }
  if (IsConstant(lhs) && IsReference(rhs) && rightCount >= 1) {
    const double a = constantValue(lhs);
    for (int i = rightCount; i >= 1; --i) {
      if (!TestRelation(a, CellNumber(right, i), relation)) return BoolOper(false);
    }
    return BoolOper(true);
  }
  if (IsReference(lhs) && IsConstant(rhs) && leftCount >= 1) {
    const double b = constantValue(rhs);
    for (int i = leftCount; i >= 1; --i) {
      if (!TestRelation(CellNumber(left, i), b, relation)) return BoolOper(false);
    }
    return BoolOper(true);
  }
  if (IsReference(lhs) && IsReference(rhs) && leftCount >= 1 && rightCount >= 1) {
    const int n = std::max(leftCount, rightCount);
    // Ranges must match in cell count unless one of them is a single cell, which is then compared
    // with each cell of the other: 5 against 1 is accepted, 3 against 2 is #VALUE!.
    if (leftCount != rightCount && leftCount != 1 && rightCount != 1) return ErrorOper(xlerrValue);
    for (int i = n; i >= 1; --i) {
      const double a = CellNumber(left, leftCount == 1 ? 1 : i);
      const double b = CellNumber(right, rightCount == 1 ? 1 : i);
      if (!TestRelation(a, b, relation)) return BoolOper(false);
    }
    return BoolOper(true);
  }
  return ErrorOper(xlerrValue);
}

// Guards ZymEngine12 against being entered again while its look-up is still running.
bool g_engineLookupRunning = false;

// The common frame: #VALUE! without an add-in object, #NUM! for any unhandled failure.
template <typename Compute>
LPXLOPER12 Frame(XLOPER12& result, Compute compute) {
  result = ErrorOper(xlerrValue);
  if (g_pAddin == nullptr) return &result;
  try {
    // The record is assigned once the computation has returned, so a failure halfway leaves no
    // partial answer. An automation failure that was not caught further down ends as #NUM!.
    result = compute();
  } catch (const ValueFailure&) {
    result = ErrorOper(xlerrValue);
  } catch (...) {
    result = ErrorOper(xlerrNum);
  }
  return &result;
}

// Static, because the spreadsheet reads the answer after the function has returned. They hold just
// numbers, Booleans and error codes, so there is no memory to free with them.
XLOPER12 g_var12{}, g_obj12{}, g_con12{}, g_engine12{}, g_option12{}, g_model12{};

// Shared by the option and model functions. A value that cannot be read as a number, or a
// reference to several cells, shows #NUM!.
XLOPER12 OptionValue(const XLOPER12* value) {
  VARIANT v = ArgumentValue12(value);
  double number = 0;
  const bool ok = ToDouble(v, &number);
  VariantClear(&v);
  return ok ? NumberOper(number) : ErrorOper(xlerrNum);
}

}  // namespace

extern "C" {

// Counts the cells of all areas; the comment and model arguments play no part in the answer.
LPXLOPER12 WINAPI ZymVar12(LPXLOPER12 range, const XCHAR*, const XCHAR*) {
  return Frame(g_var12, [&] {
    Excel::CExcelRange cells;
    if (!XlOper12ToRange(range, &cells)) return ErrorOper(xlerrValue);
    return NumberOper(cells.GetCount());
  });
}

// The two errors differ: #VALUE! when the target is not exactly one cell, #NUM! when that cell
// holds no number. The sense and the value sought do not affect what is shown.
LPXLOPER12 WINAPI ZymObj12(LPXLOPER12 target, LPXLOPER12, double, const XCHAR*, const XCHAR*) {
  return Frame(g_obj12, [&] {
    Excel::CExcelRange cell;
    if (!XlOper12ToRange(target, &cell) || cell.GetCount() != 1) return ErrorOper(xlerrValue);
    VARIANT value = CellValueByEvaluation(cell);
    double number = 0;
    const bool ok = ToDouble(value, &number);
    VariantClear(&value);
    return ok ? NumberOper(number) : ErrorOper(xlerrNum);
  });
}

LPXLOPER12 WINAPI ZymCon12(LPXLOPER12 lhs, const XCHAR* relation, LPXLOPER12 rhs, const XCHAR*, const XCHAR*) {
  return Frame(g_con12, [&] { return ComputeZymCon(lhs, relation, rhs); });
}

LPXLOPER12 WINAPI ZymEngine12(const XCHAR* engine, const XCHAR*) {
  return Frame(g_engine12, [&] {
    // A nested call answers FALSE instead of starting a second look-up.
    if (g_engineLookupRunning) return BoolOper(false);
    g_engineLookupRunning = true;
    try {
      const bool known = g_pAddin->FindEngine(engine) >= 0;
      g_engineLookupRunning = false;
      return BoolOper(known);
    } catch (...) {
      // Reset here as well, or one failed look-up would make every later call answer FALSE.
      g_engineLookupRunning = false;
      throw;
    }
  });
}

LPXLOPER12 WINAPI ZymOption12(const XCHAR*, LPXLOPER12 value, const XCHAR*) {
  return Frame(g_option12, [&] { return OptionValue(value); });
}

LPXLOPER12 WINAPI ZymModel12(const XCHAR*, LPXLOPER12 value, const XCHAR*) {
  return Frame(g_model12, [&] { return OptionValue(value); });
}

}  // extern "C"

// ---- the Excel 4 forms: records and byte strings converted, the same computation, the answer
// converted back into the form's own static record ----
namespace {

// Holds the converted arguments of one call and frees them when the call ends. Copying is disabled
// because two owners would free the same records twice.
class Excel4Args {
 public:
  Excel4Args() = default;
  Excel4Args(const Excel4Args&) = delete;
  Excel4Args& operator=(const Excel4Args&) = delete;
  ~Excel4Args() {
    for (XLOPER12& oper : opers_) FreeXLOper12Copy(&oper);
  }
  LPXLOPER12 Oper(LPXLOPER source) {
    if (source == nullptr) return nullptr;
    XLOPER12 copy{};
    // A failed conversion leaves through Run4, which answers #VALUE!.
    if (ConvertXLOperToXLOper12(source, &copy) != 0) throw ValueFailure{};
    opers_.push_back(copy);
    return &opers_.back();  // a deque keeps earlier records where they are
  }
  const XCHAR* Text(const char* source) {
    // The length includes the terminator, so "abc" gives 4. Null or unconvertible text gives 0 and
    // becomes an empty string, so callers never get a null pointer.
    int length = source ? MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0) : 0;
    std::wstring text(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, source, -1, text.data(), length);
    // Storing from c_str() drops the counted terminator. The deque keeps earlier strings in place,
    // so pointers already handed out stay valid.
    texts_.push_back(text.c_str());
    return texts_.back().c_str();
  }

 private:
  std::deque<XLOPER12> opers_;
  std::deque<std::wstring> texts_;
};

LPXLOPER Answer4(LPXLOPER12 answer, XLOPER& result) {
  // The previous answer had to outlive its call, so its memory is released only now, just before
  // the record is used again.
  FreeXLOperCopy(&result);
  result = XLOPER{};
  if (answer == nullptr || ConvertXLOper12ToXLOper(answer, &result) != 0) {
    result = XLOPER{};
    result.xltype = xltypeErr;
    result.val.err = xlerrValue;
  }
  return &result;
}

// The arguments live until the answer has been converted. Conversion is inside the try block too,
// so its exceptions also end as an error value.
template <typename Call>
LPXLOPER Run4(XLOPER& result, Call call) {
  try {
    Excel4Args args;
    return Answer4(call(args), result);
  } catch (...) {
    return Answer4(nullptr, result);
  }
}

// Zeroed at the start, so the first Answer4 finds no earlier answer to release.
XLOPER g_var4{}, g_obj4{}, g_con4{}, g_engine4{}, g_option4{}, g_model4{};

}  // namespace

extern "C" {

LPXLOPER WINAPI ZymVar4(LPXLOPER range, const char* comment, const char* model) {
  return Run4(g_var4, [&](Excel4Args& a) { return ZymVar12(a.Oper(range), a.Text(comment), a.Text(model)); });
}

LPXLOPER WINAPI ZymObj4(LPXLOPER target, LPXLOPER sense, double valueOf, const char* comment, const char* model) {
  return Run4(g_obj4, [&](Excel4Args& a) {
    return ZymObj12(a.Oper(target), a.Oper(sense), valueOf, a.Text(comment), a.Text(model));
  });
}

LPXLOPER WINAPI ZymCon4(LPXLOPER lhs, const char* relation, LPXLOPER rhs, const char* comment, const char* model) {
  return Run4(g_con4, [&](Excel4Args& a) {
    return ZymCon12(a.Oper(lhs), a.Text(relation), a.Oper(rhs), a.Text(comment), a.Text(model));
  });
}

// The model text is not converted, as the computation ignores it; an empty string takes its place.
// The option and model forms below do the same.
LPXLOPER WINAPI ZymEngine4(const char* engine, const char*) {
  return Run4(g_engine4, [&](Excel4Args& a) { return ZymEngine12(a.Text(engine), L""); });
}

LPXLOPER WINAPI ZymOption4(const char* option, LPXLOPER value, const char*) {
  return Run4(g_option4, [&](Excel4Args& a) { return ZymOption12(a.Text(option), a.Oper(value), L""); });
}

LPXLOPER WINAPI ZymModel4(const char* option, LPXLOPER value, const char*) {
  return Run4(g_model4, [&](Excel4Args& a) { return ZymModel12(a.Text(option), a.Oper(value), L""); });
}

}  // extern "C"
