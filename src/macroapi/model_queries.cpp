// The model queries (see model_queries.h). Each item is a row of a table: the name read, how it
// becomes the result, and what a missing name answers.
#include "macroapi/model_queries.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hostbridge/excel_invoke.h"
#include "macroapi/macro_args.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "solve/engine_list.h"
#include "solve/solve_context.h"

namespace Ambrel::Macro {
namespace {

enum class Shape {
  kStored,        // the stored text
  kInt,           // the stored integer
  kReal,          // the stored real
  kSwitch,        // true for a stored 1
  kCountPlusOne,  // solver_num + 1
  kLeftSides,     // text array of display texts; a missing name fails the call
  kRelations,     // text array of stored texts; a missing name fails the call
  kRightSides,    // text array of stored texts; a missing name leaves its element empty
  kComments,      // the same for solver_con
  kReports,       // flag array of solver_cir; a missing name leaves its element false
  kBlocks,        // display texts of solver_adj, solver_adj1, ...
  kBlockComments, // display texts of solver_var, ...
  kBlockReports,  // flags of solver_vir, ...
  kEngineName,
};

struct Item {
  const wchar_t* name;  // the name (or the stem of a numbered list)
  Shape shape;
  HRESULT missing;
};

constexpr HRESULT kNoIf = E_NOINTERFACE;
constexpr HRESULT kArg = E_INVALIDARG;

// A target value is read as a real: a stored 2.75 stays 2.75.
constexpr Item kSolvGet[] = {
    {L"solver_opt", Shape::kStored, kArg},     {L"solver_typ", Shape::kInt, kNoIf},
    {L"solver_val", Shape::kReal, kNoIf},      {L"solver_adj", Shape::kStored, kArg},
    {L"solver_num", Shape::kInt, kNoIf},       {L"solver_lhs", Shape::kLeftSides, kNoIf},
    {L"solver_rel", Shape::kRelations, kNoIf}, {L"solver_rhs", Shape::kRightSides, kNoIf},
    {L"solver_tim", Shape::kInt, kNoIf},       {L"solver_itr", Shape::kInt, kNoIf},
    {L"solver_pre", Shape::kReal, kNoIf},      {L"solver_tol", Shape::kReal, kNoIf},
    {L"solver_lin", Shape::kSwitch, kNoIf},    {L"solver_sho", Shape::kSwitch, kNoIf},
    {L"solver_scl", Shape::kSwitch, kNoIf},    {L"solver_est", Shape::kInt, kNoIf},
    {L"solver_drv", Shape::kInt, kNoIf},       {L"solver_nwt", Shape::kInt, kNoIf},
    {L"solver_cvg", Shape::kReal, kNoIf},      {L"solver_neg", Shape::kSwitch, kNoIf},
    {L"solver_kiv", Shape::kReal, kArg},       {L"solver_rep", Shape::kSwitch, kNoIf},
    {L"solver_adj", Shape::kBlocks, kNoIf},    {L"solver_eng", Shape::kInt, kNoIf},
    {L"solver_piv", Shape::kReal, kNoIf},      {L"solver_red", Shape::kReal, kNoIf},
    {L"solver_pre", Shape::kReal, kNoIf},      {L"solver_sol", Shape::kReal, kNoIf},
    {L"solver_est", Shape::kSwitch, kNoIf},    {L"solver_num", Shape::kCountPlusOne, kNoIf},
};

constexpr Item kSolvOKGet[] = {
    {L"solver_opt", Shape::kStored, kArg},        {L"solver_typ", Shape::kInt, kNoIf},
    {L"solver_val", Shape::kReal, kNoIf},         {L"solver_adj", Shape::kStored, kArg},
    {L"solver_num", Shape::kInt, kNoIf},          {L"solver_lhs", Shape::kLeftSides, kNoIf},
    {L"solver_rel", Shape::kRelations, kNoIf},    {L"solver_rhs", Shape::kRightSides, kNoIf},
    {L"solver_adj", Shape::kBlocks, kNoIf},       {L"solver_eng", Shape::kInt, kNoIf},
    {L"solver_eng", Shape::kEngineName, kNoIf},   {L"solver_con", Shape::kComments, kNoIf},
    {L"solver_cir", Shape::kReports, kNoIf},      {L"solver_var", Shape::kBlockComments, kNoIf},
    {L"solver_vir", Shape::kBlockReports, kNoIf},
};

// A one-dimensional array (lower bound 0) being filled, handed to the result when complete.
class ArrayResult {
 public:
  ArrayResult(VARTYPE type, LONG count) : m_type(type), m_count(count) {
    m_array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(count));
    if (!m_array) throw Excel::CComException(E_NOINTERFACE);
    if (count > 0 && (FAILED(SafeArrayAccessData(m_array, &m_data)) || !m_data)) {
      m_data = nullptr;
      throw Excel::CComException(E_NOINTERFACE);
    }
  }
  ~ArrayResult() {
    if (m_data) SafeArrayUnaccessData(m_array);
    if (m_array) SafeArrayDestroy(m_array);
  }
  ArrayResult(const ArrayResult&) = delete;
  ArrayResult& operator=(const ArrayResult&) = delete;

  void SetText(LONG index, const CString& text) {
    BSTR& slot = static_cast<BSTR*>(m_data)[index];
    SysFreeString(slot);
    slot = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
    if (!slot) throw Excel::CComException(E_OUTOFMEMORY);
  }
  void SetFlag(LONG index, bool on) { static_cast<VARIANT_BOOL*>(m_data)[index] = on ? VARIANT_TRUE : VARIANT_FALSE; }

  VARIANT Take() {
    if (m_data) SafeArrayUnaccessData(m_array);
    m_data = nullptr;
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_ARRAY | m_type);
    v.parray = m_array;
    m_array = nullptr;
    return v;
  }

 private:
  VARTYPE m_type;
  LONG m_count;
  SAFEARRAY* m_array = nullptr;
  void* m_data = nullptr;
};

std::wstring Numbered(const wchar_t* stem, int number) { return stem + std::to_wstring(number); }
std::wstring BlockName(const wchar_t* stem, int block) { return block == 0 ? stem : Numbered(stem, block); }

// The whole definition (with its "=") as the user sees a reference.
CString DisplayText(Excel::CExcelWorksheet& sheet, const std::wstring& name) {
  const CString whole = sheet.GetNames().GetItem(name.c_str()).GetRefersToLocal();
  return Excel::g_excelApp.FormatReference(whole.GetString(), Excel::CExcelWorksheet());
}

int ConstraintCount(Excel::CExcelWorksheet& sheet) {
  const double n = std::trunc(GetNameNumber(ModelFormat::Name(kOptNum).c_str(), sheet, 0));
  return n > 0 ? (n > 1e7 ? 10000000 : static_cast<int>(n)) : 0;  // a negative count is no constraint
}

VARIANT ConstraintArray(Excel::CExcelWorksheet& sheet, const Item& item) {
  const int count = ConstraintCount(sheet);
  const bool flags = item.shape == Shape::kReports;
  ArrayResult array(flags ? VT_BOOL : VT_BSTR, count);
  for (int i = 1; i <= count; ++i) {
    const std::wstring name = Numbered(item.name, i);
    const bool required = item.shape == Shape::kLeftSides || item.shape == Shape::kRelations;
    try {
      switch (item.shape) {
        case Shape::kLeftSides: array.SetText(i - 1, DisplayText(sheet, name)); break;
        case Shape::kReports: array.SetFlag(i - 1, StoredSwitch(StoredText(sheet, name.c_str()))); break;
        default: array.SetText(i - 1, StoredText(sheet, name.c_str())); break;
      }
    } catch (const Excel::CComException&) {
      if (required) throw;
    }
  }
  return array.Take();
}

VARIANT BlockList(Excel::CExcelWorksheet& sheet, const Item& item) {
  Excel::CExcelNameCollection names = sheet.GetNames();
  int count = 0;
  for (Excel::CExcelName found; names.TryGetItem(BlockName(item.name, count).c_str(), found);) ++count;
  const bool flags = item.shape == Shape::kBlockReports;
  ArrayResult array(flags ? VT_BOOL : VT_BSTR, count);
  for (int k = 0; k < count; ++k) {
    const std::wstring name = BlockName(item.name, k);
    try {
      if (flags) array.SetFlag(k, StoredSwitch(StoredText(sheet, name.c_str())));
      else array.SetText(k, DisplayText(sheet, name));
    } catch (const Excel::CComException&) {
    }
  }
  return array.Take();
}

VARIANT EngineName(Excel::CExcelWorksheet& sheet) {
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  if (engines.empty()) return ErrorResult(E_NOINTERFACE);
  // 0, negative or missing: the automatic choice; beyond the list: the first engine.
  const int e = ModelEngineNumber(sheet, static_cast<int>(engines.size()));
  return TextResult(CString(engines[static_cast<size_t>(e - 1)]->m_engineName.c_str()));
}

VARIANT Answer(Excel::CExcelWorksheet& sheet, const Item& item) {
  switch (item.shape) {
    case Shape::kLeftSides:
    case Shape::kRelations:
    case Shape::kRightSides:
    case Shape::kComments:
    case Shape::kReports: return ConstraintArray(sheet, item);
    case Shape::kBlocks:
    case Shape::kBlockComments:
    case Shape::kBlockReports: return BlockList(sheet, item);
    case Shape::kEngineName: return EngineName(sheet);
    default: break;
  }
  CString text;
  try {
    text = StoredText(sheet, item.name);
  } catch (const Excel::CComException&) {
    return ErrorResult(item.missing);
  }
  switch (item.shape) {
    case Shape::kStored: return TextResult(text);
    case Shape::kInt: return IntResult(StoredInteger(text));
    case Shape::kReal: return RealResult(StoredReal(text));
    case Shape::kSwitch: return BoolResult(StoredSwitch(text));
    case Shape::kCountPlusOne: return IntResult(StoredInteger(text) + 1);
    default: return ErrorResult(E_INVALIDARG);
  }
}

VARIANT RunModelGetter(std::span<const Item> items, const VARIANT& itemNumber, const VARIANT& sheetName,
                       const VARIANT& sheetNotText) {
  const VARIANT arguments[2] = {itemNumber, sheetName};
  try {
    CArgCopies args(arguments, 2);
    Excel::CExcelWorksheet sheet = ChooseWorksheet(args[1], sheetNotText);
    const int32_t item = ItemNumberOf(args[0]);
    if (item < 1 || item > static_cast<int32_t>(items.size())) return ErrorResult(E_INVALIDARG);
    return Answer(sheet, items[static_cast<size_t>(item - 1)]);
  } catch (CGetterResult& early) {
    return early.value;
  } catch (...) {
    return ErrorResult(E_NOINTERFACE);
  }
}

}  // namespace

VARIANT RunSolvGet(const VARIANT& itemNumber, const VARIANT& sheetName) {
  return RunModelGetter(kSolvGet, itemNumber, sheetName, ErrorResult(E_INVALIDARG));
}

VARIANT RunSolvOKGet(const VARIANT& itemNumber, const VARIANT& sheetName) {
  return RunModelGetter(kSolvOKGet, itemNumber, sheetName, IntResult(2));
}

const wchar_t* ModelTypeText(const int32_t* d, bool conic, int* button) {
  const int32_t convexity = d[17];
  const auto byConvexity = [convexity](const wchar_t* convex, const wchar_t* nonConvex, const wchar_t* plain) {
    return convexity == 1 ? convex : convexity == 2 ? nonConvex : plain;
  };
  // The Desired Model button of the type: Linear, Quadratic, Conic, Nonlinear, Nonsmooth.
  int shown = 4;
  const wchar_t* text = L"UNK";
  switch (d[15]) {
    case 1: text = conic ? L"SOCP Convex" : L"LP Convex", shown = 0; break;
    case 2:
    case 3:
      if (conic) text = byConvexity(L"NLP Convex", L"NLP NonCvx", L"NLP"), shown = 3;
      else if (d[15] == 2) text = byConvexity(L"QP Convex", L"QP NonCvx", L"QP"), shown = 1;
      else text = byConvexity(L"QCP Convex", L"QCP NonCvx", L"QCP"), shown = 2;
      break;
    case 4: text = byConvexity(L"NLP Convex", L"NLP NonCvx", L"NLP"), shown = 3; break;
    case 5: text = L"NSP"; break;
    default: break;
  }
  if (button) *button = shown;
  return text;
}

VARIANT RunSolvModelGet(const VARIANT& itemNumber, const VARIANT& sheetName) {
  const VARIANT arguments[2] = {itemNumber, sheetName};
  try {
    CArgCopies args(arguments, 2);
    const auto* stats = static_cast<const int32_t*>(GetSolveBuffer(1));
    const auto* sizes = static_cast<const int32_t*>(GetSolveBuffer(0));
    if (!stats || !sizes) return IntResult(0);
    Excel::CExcelWorksheet sheet;
    try {
      sheet = ChooseWorksheet(args[1], ErrorResult(E_INVALIDARG));
    } catch (CGetterResult&) {
      throw;
    } catch (...) {
      return ErrorResult(E_UNEXPECTED);
    }
    const int32_t item = ItemNumberOf(args[0]);
    const auto number = [&](const char* name, double fallback) { return GetNameNumberA(name, sheet, fallback); };
    const auto truncated = [&](const char* name, double fallback) {
      return IntResult(static_cast<int32_t>(std::trunc(number(name, fallback))));
    };
    const auto on = [&](const char* name) { return BoolResult(number(name, 0) == 1); };
    const bool transformed = number("solver_mtr", 0) != 0;
    if ((item >= 1 && item <= 16) || (item >= 31 && item <= 46)) {
      if ((item >= 31) != transformed) return IntResult(0);
      // Words of the diagnosis record in the order of the items.
      constexpr int kWord[] = {0, 8, 6, 4, 2, 3, 1, 9, 7, 5};
      const int k = (item - 1) % 30 + 1;
      if (k <= 10) return IntResult(stats[kWord[k - 1]]);
      switch (k) {
        case 11: return IntResult(static_cast<int32_t>(static_cast<int64_t>(stats[13]) + stats[14]));
        case 12: return IntResult(stats[12]);
        case 13: return IntResult(stats[11]);
        case 14: return IntResult(stats[10]);
        case 15: {
          // In doubles: the product of the two counts overflows 32 bits for large models.
          const double cells = static_cast<double>(stats[0]) * static_cast<double>(stats[1]);
          return RealResult(cells == 0 ? 0.0 : 100.0 * (static_cast<double>(stats[13]) + stats[14]) / cells);
        }
        default: return IntResult(sizes[2]);
      }
    }
    switch (item) {
      case 17: return truncated("solver_mda", 1);
      case 18: return on("solver_ntr");
      case 19: return on("solver_rtr");
      case 20: return truncated("solver_mod", 5);
      case 21: return truncated("solver_dia", 5);
      case 22: return truncated("solver_sel", 1);
      case 23: return on("solver_irs");
      case 24: return on("solver_ifs");
      case 25: return on("solver_ism");
      case 26: return on("solver_iao");
      case 27: return on("solver_rdp");
      case 28: return TextResult(ModelTypeText(stats, HasConicConstraints()));
      case 29: return on("solver_vol");
      case 30: return on("solver_zym");
      default: return ErrorResult(E_INVALIDARG);
    }
  } catch (CGetterResult& early) {
    return early.value;
  } catch (...) {
    return ErrorResult(E_UNEXPECTED);
  }
}

VARIANT RunSolvSizeGet(const VARIANT& itemNumber, const VARIANT& sheetName) {
  const VARIANT arguments[2] = {itemNumber, sheetName};
  try {
    CArgCopies args(arguments, 2);
    if (!IsPresent(args[0])) return ErrorResult(E_INVALIDARG);
    const std::optional<int32_t> item = IntegerForm(args[0]);
    if (!item) return ErrorResult(E_NOINTERFACE);
    Excel::CExcelWorksheet previous = Excel::g_excelApp.GetActiveSheet();
    // The chosen sheet is active for the set-up; a failure from here on leaves it active, and only
    // a call that reaches its counts activates the previous sheet again.
    Excel::CExcelWorksheet sheet = ChooseWorksheet(args[1], ErrorResult(E_NOINTERFACE));
    sheet.Activate();
    // The first build of the engine list runs a Solve of its own, which frees every result buffer:
    // the list comes before the set-up, and the sizes are read last of all.
    const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
    // A set-up that fails would leave result buffer 0 with another problem's sizes, or none: that is
    // answered as a failure, not as this sheet's counts.
    if (RunInExcel(10) != 0) return ErrorResult(E_NOINTERFACE);
    // The stored engine number, 1 when missing or beyond the list; 0 or less names no engine.
    int64_t e = static_cast<int64_t>(std::trunc(GetNameNumber(ModelFormat::Name(kOptEng).c_str(), sheet, 1)));
    if (e > static_cast<int64_t>(engines.size())) e = 1;
    if (e <= 0) return ErrorResult(E_NOINTERFACE);
    const CEngineInfo& engine = *engines[static_cast<size_t>(e - 1)];
    int32_t values[8] = {0, 0, 0, 0, engine.m_maxVariables, engine.m_maxConstraints, engine.m_thirdLimit,
                         engine.m_maxIntegers};
    if (GetSolveBufferSize(0) >= 4 * sizeof(int32_t))
      if (const auto* sizes = static_cast<const int32_t*>(GetSolveBuffer(0))) std::copy_n(sizes, 4, values);
    if (previous.GetIDispatch()) previous.Activate();
    if (*item < 1 || *item > 8) return ErrorResult(E_INVALIDARG);
    return I4Result(values[*item - 1]);
  } catch (CGetterResult& early) {
    return early.value;
  } catch (...) {
    return ErrorResult(E_NOINTERFACE);
  }
}

}  // namespace Ambrel::Macro
