// The public-name table of the options and its process-wide map.
#include "modelformat/engine_param_names.h"

#include <cwctype>

namespace {

// The texts are held in the rows, not pointed to: the table needs no relocation at load.
struct PublicNameRow {
  int flag;  // 1 on the integer cut-off pair; read by nothing here
  // The arrays must hold the text and its closing zero, so a name can have at most 23 characters
  // and a key 15. A longer literal does not compile.
  wchar_t name[24];
  wchar_t key[16];
};

// Several public names may share one key, as SolverEngines and Engines do, because the map is read
// only from name to key. A public name should stand in one row only: if two rows agree after
// ParamMapKey, the later one wins.
constexpr PublicNameRow kPublicNames[] = {
    {0, L"DesiredModel", L"solver_mod"}, {0, L"CheckFor", L"solver_mda"}, {0, L"SolveWith", L"solver_int"},
    {0, L"SolverEngines", L"solver_sel"}, {0, L"Engines", L"solver_sel"}, {0, L"ReqSmooth", L"solver_irs"}, {0, L"FastSetup", L"solver_ifs"},
    {0, L"Sparse", L"solver_ism"}, {0, L"ActiveOnly", L"solver_iao"}, {0, L"ShowExceptions", L"solver_rdp"},
    {0, L"SolveTransformed", L"solver_ntr"}, {0, L"ShowTransformed", L"solver_rtr"},
    {0, L"ShowTransformations", L"solver_rtr"},
    {0, L"Interactive", L"solver_vol"}, {0, L"AbsRelStop", L"solver_ars"}, {0, L"Accuracy", L"solver_acc"},
    {0, L"AssumeStationary", L"solver_sta"}, {0, L"BoundsImprovement", L"solver_ibd"},
    {0, L"BypassReports", L"solver_rep"}, {0, L"Convergence", L"solver_cvg"}, {0, L"Derivatives", L"solver_drv"},
    {0, L"DualTolerance", L"coin_dualtol"}, {0, L"Estimates", L"solver_est"}, {0, L"Feasibility", L"solver_fea"},
    {0, L"FeasibilityTolerance", L"solver_fea"}, {0, L"FixNonSmooth", L"solver_fns"},
    {0, L"GapTolerance", L"solver_gap"}, {1, L"IntCutoffHigh", L"solver_kiv"}, {1, L"IntCutoffLow", L"solver_kiv"},
    {0, L"IntTolerance", L"solver_tol"}, {0, L"Iterations", L"solver_itr"}, {0, L"LocalSearch", L"solver_loc"},
    {0, L"LPPhaseII", L"solver_lpp"}, {0, L"LPTest", L"solver_lpt"}, {0, L"AssumeNonNeg", L"solver_neg"},
    {0, L"MaxIntegerSols", L"solver_mip"}, {0, L"MaxFeasibleSols", L"solver_mip"},
    {0, L"MaxSubProblems", L"solver_nod"}, {0, L"MaxTime", L"solver_tim"}, {0, L"MaxTimeNoImp", L"solver_mni"},
    {0, L"Method", L"solver_met"}, {0, L"MultiStart", L"solver_msl"}, {0, L"MutationRate", L"solver_mrt"},
    {0, L"OptimalityFixing", L"solver_ofx"}, {0, L"PivotTol", L"solver_piv"}, {0, L"PopulationSize", L"solver_ssz"},
    {0, L"PowerIndex", L"solver_ipi"}, {0, L"Precision", L"solver_pre"}, {0, L"PrecisionTol", L"param_eprhs"},
    {0, L"Presolve", L"coin_presolve1"}, {0, L"PrimalTolerance", L"coin_primaltol"},
    {0, L"ProbingFeasibility", L"solver_pro"}, {0, L"RandomSeed", L"solver_rsd"},
    {0, L"RecognizeLinear", L"solver_lva"}, {0, L"ReducedTol", L"solver_red"}, {0, L"Resolution", L"solver_res"},
    {0, L"RequireBounds", L"solver_rbv"}, {0, L"Scaling", L"solver_scl"}, {0, L"SearchDirection", L"solver_ipd"},
    {0, L"SearchOption", L"solver_nwt"}, {0, L"SecondOrder", L"solver_soc"}, {0, L"ShowIterations", L"solver_sho"},
    {0, L"StepThru", L"solver_sho"}, {0, L"SolveWithout", L"solver_rlx"}, {0, L"StepSize", L"solver_stp"},
    {0, L"StepSizeFactor", L"solver_ips"}, {0, L"TopoSearch", L"solver_tms"}, {0, L"UseDual", L"solver_dua"},
    {0, L"UsePrimalHeuristic", L"solver_phr"}, {0, L"CliqueCuts", L"coin_clq"}, {0, L"FlowCoverCuts", L"coin_flow"},
    {0, L"GomoryCuts", L"coin_gom"}, {0, L"KnapsackCuts", L"coin_knap"}, {0, L"LiftAndCoverCuts", L"coin_lift"},
    {0, L"LocalHeur", L"coin_heur2"}, {0, L"MirCuts", L"coin_mir"}, {0, L"OddHoleCuts", L"coin_odd"},
    {0, L"ProbingCuts", L"coin_prob"}, {0, L"RoundingCuts", L"coin_round"}, {0, L"RoundingHeur", L"coin_heur1"},
    {0, L"SOSCuts", L"coin_sos"}, {0, L"StrongBranching", L"coin_strong"}, {0, L"TwoMirCuts", L"coin_2mir"},
    {0, L"MaxRootCutPasses", L"coin_rootcuts"}, {0, L"MaxTreeCutPasses", L"coin_treecuts"},
    {0, L"RedSplitCuts", L"coin_redsplit"},
};

}  // namespace

// The constructor and Lookup both pass names through here, so a change to the rule reaches stored
// and searched names together. "Max Time" and "maxtime" both become maxtime. Only the blank is
// dropped; tabs and other characters stay and make a different key.
std::wstring ParamMapKey(std::wstring_view publicName) {
  std::wstring key;
  for (wchar_t c : publicName)
    if (c != L' ') key += static_cast<wchar_t>(std::towlower(c));
  return key;
}

CMapParamNameToExcelName::CMapParamNameToExcelName() {
  // The map keeps a pointer to the key inside the table, which lives as long as the process. The
  // row must stay a reference: with a copy, the pointer would refer to an array that is gone after
  // each pass.
  for (const PublicNameRow& row : kPublicNames) m_map[ParamMapKey(row.name)] = row.key;
}

const CMapParamNameToExcelName& CMapParamNameToExcelName::Instance() {
  // The language builds a local static once, even when several threads arrive together, and the
  // map is not changed afterwards.
  static const CMapParamNameToExcelName map;
  return map;
}

// The returned text belongs to the static table, so callers may keep the pointer and must not free
// it. For example "max time noimp" turns into maxtimenoimp and gives solver_mni, while an unknown
// name gives null and has to be tested for.
const wchar_t* CMapParamNameToExcelName::Lookup(std::wstring_view publicName) const {
  const auto it = m_map.find(ParamMapKey(publicName));
  return it == m_map.end() ? nullptr : it->second;
}
