// Parameter collections from parameter tables, the common and model tables, and parameter values
// read and written through their hidden names.
#include "modelformat/engine_params.h"

#include <cstring>
#include <cwctype>

#include "modelformat/engine_param_names.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"

namespace {

// The largest signed 32-bit integer, used as the upper limit of counts and times and, in several
// rows, also as the default.
constexpr double kMax = 2147483647.0;

// Name lists: zero-separated, ended by an empty name (the literal's own zero).
const EngineParamEntry kCommon[] = {
    {"param_iisbnd\0IISBounds\0", 0, 0, 1, 0},
    {"param_itlim\0Iterations\0", 0, 0, kMax, kMax},
    {"param_ndlim\0MaxSubProblems\0", 0, 0, kMax, kMax},
    {"param_miplim\0MaxIntegerSols\0MaxFeasibleSols\0", 0, 0, kMax, kMax},
    {"param_sampsz\0PopulationSize\0", 0, 0, kMax, 0},
    {"param_noimp\0MaxTimeNoImp\0", 0, 0, kMax, 30},
    {"param_scaind\0Scaling\0", 0, -1, 1, 0},
    {"param_craind\0Crashing\0", 0, 0, 1, 0},
    {"param_subalg\0UseDual\0", 0, 1, 2, 2},
    {"param_relax\0SolveWithout\0", 0, 0, 1, 0},
    {"param_prepro\0ProbingFeasibility\0", 0, 0, 1, 0},
    {"param_optfix\0OptimalityFixing\0", 0, 0, 1, 0},
    {"param_reordr\0UsePrimalHeuristic\0", 0, 0, 1, 0},
    {"param_impbnd\0BoundsImprovement\0", 0, 0, 1, 0},
    {"PrimalHeuristic\0", 0, 0, 1, 0},
    {"param_reqbnd\0RequireBounds\0", 0, 0, 1, 1},
    {"param_nsfeas\0Feasibility\0", 0, 0, 1, 0},
    {"param_nslocl\0LocalSearch\0", 0, 1, 4, 1},
    {"param_fixns\0FixNonSmooth\0", 0, 0, 1, 0},
    {"param_rseed\0RandomSeed\0", 0, 0, kMax, 0},
    {"param_tilim\0MaxTime\0", 0, 0, kMax, kMax},
    {"param_epopt\0ReducedTol\0", 0, 1e-9, 1e-4, 1e-5},
    {"param_eppiv\0PivotTol\0", 0, 1e-9, 1e-4, 1e-6},
    {"param_epsol\0SolutionTol\0", 0, 1e-9, 1e-4, 1e-4},
    {"param_eprhs\0PrecisionTol\0", 0, 1e-9, 1e-4, 1e-8},
    {"param_epgap\0IntTolerance\0", 0, 0, 1, 0},
    {"param_cut\0IntCutoff\0", 0, -2e30, 2e30, 2e30},
    {"param_linvar\0RecognizeLinear\0", 0, 0, 1, 0},
    {"param_deriv\0Derivatives\0", 0, 1, 2, 1},
    {"param_estim\0Estimates\0", 0, 1, 2, 1},
    {"param_direc\0SearchOption\0", 0, 1, 2, 1},
    {"param_multi\0MultiStart\0", 0, 0, 1, 0},
    {"param_mtopo\0TopoSearch\0", 0, 0, 1, 0},
    {"param_epnewt\0Precision\0", 0, 1e-9, 1e-4, 1e-6},
    {"param_epconv\0Convergence\0", 0, 0, 1, 1e-4},
    {"param_epstep\0StepSize\0", 0, 1e-9, 1e-4, 1e-6},
    {"param_mutate\0MutationRate\0", 0, 0, 1, 0.075},
    {"param_extinc\0ExtinctionRate\0", 0, 0, 1, 0.5},
    {"MaxKnapsackCuts\0", 0, 0, kMax, 20},
    {"KnapsackPasses\0", 0, 0, kMax, 1},
    {"MaxGomoryCuts\0", 0, 0, kMax, 20},
    {"GomoryPasses\0", 0, 0, kMax, 1},
    {"ShowIterations\0StepThru\0", 0, 0, 1, 0},
    {"NonNegative\0AssumeNonNeg\0", 0, 0, 1, 0},
    {"BypassReports\0", 0, 0, 1, 0},
    {"", 0, 0, 0, 0},
};

// The last three numbers of a row are minimum, maximum and default: CheckFor runs from 1 to 4 and
// starts at 1. The closing row with an empty name stops the loops over the table, so new rows go
// before it.
const EngineParamEntry kModel[] = {
    {"DesiredModel\0", 0, 1, 5, 1},     {"CheckFor\0", 0, 1, 4, 1},          {"SolveWith\0", 0, 1, 2, 1},
    {"Engines\0", 0, 1, 4, 1},          {"ReqSmooth\0", 0, 0, 1, 0},         {"FastSetup\0", 0, 0, 1, 0},
    {"Sparse\0", 0, 0, 1, 0},           {"ActiveOnly\0", 0, 0, 1, 0},        {"ShowExceptions\0", 0, 0, 1, 0},
    {"SolveTransformed\0", 0, 0, 1, 0}, {"ShowTransformations\0", 0, 0, 1, 0}, {"Interactive\0", 0, 0, 1, 0},
    {"ShowSplash\0", 0, 0, 1, 1},       {"LoadMacros\0", 0, 0, 1, 1},        {"Interpreter\0", 0, 1, 2, 1},
    {"", 0, 0, 0, 0},
};

// Names are stored and searched in this form, which makes case irrelevant. Unlike ParamMapKey it
// keeps blanks, so FindByName needs the name without added spaces.
std::wstring Upper(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) out += static_cast<wchar_t>(std::towupper(c));
  return out;
}

std::wstring Widen(const char* s) {
  std::wstring out;
  // The step through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9 instead of
  // being sign-extended.
  for (; *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return out;
}

}  // namespace

const EngineParamEntry* CommonParamTable() { return kCommon; }
const EngineParamEntry* ModelParamTable() { return kModel; }

// All names are gathered before any member changes, so a row that is rejected halfway leaves no
// trace and its parameter is freed on return.
void CEngineParamCollection::LoadRow(const char* names, double minimum, double maximum, double defaultValue) const {
  auto param = std::make_unique<CEngineParam>(maximum, minimum, defaultValue);
  CEngineParam* p = param.get();
  std::vector<std::wstring> wide;
  // Each step jumps over a name and its zero: "param_itlim\0Iterations\0" gives two names, and the
  // literal's own zero then reads as the empty name that ends the loop.
  for (const char* name = names; *name; name += std::strlen(name) + 1) {
    if (name[0] == '@') {
      // This tag keeps the row and is itself left out of the names; any other name starting with
      // "@" discards the whole row.
      if (std::strcmp(name, "@QVK") == 0) continue;
      return;  // a row of another platform
    }
    wide.push_back(Widen(name));
  }
  p->m_index = m_order.size();
  for (const std::wstring& name : wide) {
    // Each pass overwrites the last, so the final name in the list becomes the parameter's name
    // and key, while every name, the final one included, is an alias.
    p->m_name = p->m_key = name;
    p->m_aliases.push_back(name);
    // If a later row repeats a name, the lookup moves to the later parameter; the earlier one
    // stays in the ordered list.
    m_byName[Upper(name)] = p;
  }
  m_order.push_back(p);
  m_owned.push_back(std::move(param));
}

void CEngineParamCollection::LoadTable(const EngineParamEntry* table) const {
  for (const EngineParamEntry* row = table; row && row->names && *row->names; ++row)
    LoadRow(row->names, row->minimum, row->maximum, row->defaultValue);
}

void CEngineParamCollection::Load(const EngineParamEntry* table, bool withCommon) {
  // This destroys the parameters, so pointers obtained earlier from Params or FindByName are no
  // longer valid after a Load.
  m_owned.clear();
  m_order.clear();
  m_byName.clear();
  m_pendingCommon = withCommon;
  m_pendingNames.clear();
  m_pendingRows.clear();
  for (const EngineParamEntry* row = table; row && row->names && *row->names; ++row) {
    // An offset is stored instead of a pointer, because appending further names may move the
    // string's buffer.
    m_pendingRows.push_back({m_pendingNames.size(), row->minimum, row->maximum, row->defaultValue});
    const char* end = row->names;
    while (*end) end += std::strlen(end) + 1;
    // For "ab\0c\0" the end pointer goes from 0 to 3 to 5, where the empty name stands, and 6
    // characters are copied. With names and limits copied, the caller's table need not outlive
    // this call.
    m_pendingNames.append(row->names, static_cast<size_t>(end - row->names) + 1);  // with the closing empty name
  }
  m_built = false;
}

void CEngineParamCollection::Build() const {
  // Loading is put off until the first Params or FindByName call; this flag lets later calls
  // return at once.
  if (m_built) return;
  m_built = true;
  // The common rows come first so that a table's own row with the same name takes over the lookup.
  if (m_pendingCommon) LoadTable(kCommon);
  for (const PendingRow& row : m_pendingRows)
    LoadRow(m_pendingNames.data() + row.namesAt, row.minimum, row.maximum, row.defaultValue);
}

const std::vector<CEngineParam*>& CEngineParamCollection::Params() const {
  Build();
  return m_order;
}

void CEngineParamCollection::LoadModelParams() { Load(kModel, false); }

const CEngineParam* CEngineParamCollection::FindByName(const std::wstring& name) const {
  Build();
  const auto it = m_byName.find(Upper(name));
  return it == m_byName.end() ? nullptr : it->second;
}

const wchar_t* FindParamKey(const std::wstring& engineName, const std::wstring& publicName) {
  const CMapParamNameToExcelName& map = CMapParamNameToExcelName::Instance();
  // A key for this engine alone, looked up as engine/option, goes before the general one; without
  // it MaxTime, for example, falls back to solver_tim.
  if (const wchar_t* key = map.Lookup(engineName + L"/" + publicName)) return key;
  return map.Lookup(publicName);
}

bool GetParamValue(const CEngineParamCollection& params, const std::wstring& engineName,
                   const std::wstring& publicName, const Excel::CDispatchDriver& names, double& value) {
  const wchar_t* key = FindParamKey(engineName, publicName);
  const CEngineParam* param = params.FindByName(publicName);
  // Both are needed: the key says where the value is stored, the parameter gives the default for a
  // missing name. On false, value is left untouched.
  if (!key || !param) return false;
  value = GetNameNumber(key, names, param->m_default);
  // A parameter with maximum 1 has no use for 2, so a stored 2 means off: AssumeNonNeg reads 2 as
  // 0, whereas Derivatives, with maximum 2, keeps it.
  if (param->m_maximum == 1 && value == 2) value = 0;  // the 1/2 options of the names read as on/off
  return true;
}

// True means that the option has a hidden name, not that the write succeeded, since exceptions
// while writing are swallowed. The value is stored as given; the 1/2 reading of GetParamValue is
// not reversed here.
bool WriteParamName(const std::wstring& engineName, const std::wstring& publicName, double value,
                    const Excel::CExcelWorksheet& worksheet) {
  const wchar_t* key = FindParamKey(engineName, publicName);
  if (!key) return false;
  try {
    CExcelNamesUpdater updater(worksheet, 1);
    updater.AddDouble(key, value);
  } catch (...) {
  }
  return true;
}
