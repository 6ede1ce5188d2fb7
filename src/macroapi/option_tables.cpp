// The rows of the option families (see option_tables.h). Bounds are inclusive; 2147483647 is the
// largest 32-bit integer, also the stored "no limit".
#include "macroapi/option_tables.h"

namespace Ambrel::Macro {
namespace {

// Held as a double because the bounds in OptionRow are doubles. A double represents 2147483647
// exactly, so the inclusive maximum isn't rounded and the largest 32-bit integer is still
// accepted.
constexpr double kMaxInt = 2147483647.0;
// One-letter aliases for the last column of the rows. Only RunOptionGetter looks at it; the
// setters pass type and bounds to SetNameOption and ignore it. A row can therefore accept 0 to 2
// when set and still answer a boolean when read.
constexpr ReadAs I = ReadAs::kInt;
constexpr ReadAs R = ReadAs::kReal;
constexpr ReadAs S = ReadAs::kSwitch;

// option, key, argument, item, type, minimum, maximum, failure, read as
constexpr OptionRow kInt[] = {
    {"MaxSubproblems", L"solver_nod", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"MaxIntegerSols", L"solver_mip", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"IntTolerance", L"solver_tol", 3, 3, VT_R8, 0, 1, 3, R},
    {"IntCutoff", L"solver_kiv", 4, 4, VT_R8, -1e30, 1e30, 4, R},
    {"SolveWithout", L"solver_rlx", 5, 5, VT_I4, 0, 2, 5, S},
    {"UseDual", L"solver_dua", 6, 10, VT_I4, 0, 2, 6, S},
    {"ProbingFeasibility", L"solver_pro", 7, 6, VT_I4, 0, 2, 7, S},
    {"BoundsImprovement", L"solver_ibd", 8, 7, VT_I4, 0, 2, 8, S},
    {"OptimalityFixing", L"solver_ofx", 9, 8, VT_I4, 0, 2, 9, S},
    // argument 10 is accepted and ignored
    {"UsePrimalHeuristic", L"solver_phr", 11, 9, VT_I4, 0, 2, 11, S},
    {"MaxGomoryCuts", L"solver_gct", 12, 11, VT_I4, -1, kMaxInt, 12, I},
    {"GomoryPasses", L"solver_gop", 13, 12, VT_I4, -1, kMaxInt, 13, I},
    {"MaxKnapsackCuts", L"solver_cct", 14, 13, VT_I4, -1, kMaxInt, 14, I},
    {"KnapsackPasses", L"solver_cgt", 15, 14, VT_I4, -1, kMaxInt, 15, I},
    {"MaxRootCutPasses", L"coin_rootcuts", 16, 15, VT_I4, -1, kMaxInt, 16, I},
    {"MaxTreeCutPasses", L"coin_treecuts", 17, 16, VT_I4, -1, kMaxInt, 17, I},
    {"StrongBranching", L"coin_strong", 18, 17, VT_I4, 0, 2, 18, S},
    {"LiftAndCoverCuts", L"coin_lift", 19, 18, VT_I4, 0, 2, 19, S},
    {"RoundingCuts", L"coin_round", 20, 19, VT_I4, 0, 2, 20, S},
    {"KnapsackCuts", L"coin_knap", 21, 20, VT_I4, 0, 2, 21, S},
    {"GomoryCuts", L"coin_gom", 22, 21, VT_I4, 0, 2, 22, S},
    {"ProbingCuts", L"coin_prob", 23, 22, VT_I4, 0, 2, 23, S},
    {"OddHoleCuts", L"coin_odd", 24, 23, VT_I4, 0, 2, 24, S},
    {"CliqueCuts", L"coin_clq", 25, 24, VT_I4, 0, 2, 25, S},
    {"RoundingHeur", L"coin_heur1", 26, 25, VT_I4, 0, 2, 26, S},
    {"LocalHeur", L"coin_heur2", 27, 26, VT_I4, 0, 2, 27, S},
    {"FlowCoverCuts", L"coin_flow", 28, 27, VT_I4, 0, 2, 28, S},
    {"MirCuts", L"coin_mir", 29, 28, VT_I4, 0, 2, 29, S},
    {"TwoMirCuts", L"coin_2mir", 30, 29, VT_I4, 0, 2, 30, S},
    {"RedSplitCuts", L"coin_redsplit", 31, 30, VT_I4, 0, 2, 31, S},
    {"SOSCuts", L"coin_sos", 32, 31, VT_I4, 0, 2, 32, S},
};

// Checked in the order of arguments 1, 2, 4, 3, 5; failures numbered by that order.
constexpr OptionRow kLim[] = {
    {"MaxSubproblems", L"solver_nod", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"MaxFeasibleSols", L"solver_mip", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"MaxTimeNoImp", L"solver_mni", 4, 4, VT_I4, 1, kMaxInt, 3, I},
    {"Tolerance", L"solver_tol", 3, 3, VT_R8, 0, 1, 4, R},
    {"SolveWithout", L"solver_rlx", 5, 5, VT_I4, 0, 2, 5, S},
};

// Checked in the order of arguments 1 to 8, 10 to 14, 9, 15 to 17.
constexpr OptionRow kGrg[] = {
    {"MaxTime", L"solver_tim", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"Iterations", L"solver_itr", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"Precision", L"solver_pre", 3, 3, VT_R8, 0, 1, 3, R},
    {"Convergence", L"solver_cvg", 4, 4, VT_R8, 0, 1, 4, R},
    {"PopulationSize", L"solver_ssz", 5, 13, VT_I4, 0, kMaxInt, 5, I},
    {"RandomSeed", L"solver_rsd", 6, 14, VT_I4, 0, kMaxInt, 6, I},
    {"StepThru", L"solver_sho", 7, 5, VT_I4, 0, 2, 7, S},
    {"Scaling", L"solver_scl", 8, 6, VT_I4, 0, 2, 8, S},
    {"BypassReports", L"solver_rep", 10, 8, VT_I4, 0, 2, 9, S},
    {"RecognizeLinear", L"solver_lva", 11, 9, VT_I4, 0, 2, 10, S},
    {"MultiStart", L"solver_msl", 12, 15, VT_I4, 0, 2, 11, S},
    {"TopoSearch", L"solver_tms", 13, 16, VT_I4, 0, 2, 12, S},
    {"RequireBounds", L"solver_rbv", 14, 17, VT_I4, 0, 2, 12, S},
    {"AssumeNonNeg", L"solver_neg", 9, 7, VT_I4, 0, 2, 13, S},
    {"Estimates", L"solver_est", 15, 10, VT_I4, 1, 2, 14, I},
    {"Derivatives", L"solver_drv", 16, 11, VT_I4, 1, 2, 15, I},
    {"SearchOption", L"solver_nwt", 17, 12, VT_I4, 1, 2, 15, I},
};

// Checked in the order of arguments 1 to 10, 12, 11, 13, 14.
constexpr OptionRow kEv[] = {
    {"MaxTime", L"solver_tim", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"Iterations", L"solver_itr", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"Precision", L"solver_pre", 3, 3, VT_R8, 0, 1, 3, R},
    {"Convergence", L"solver_cvg", 4, 4, VT_R8, 0, 1, 4, R},
    {"PopulationSize", L"solver_ssz", 5, 5, VT_I4, 0, kMaxInt, 5, I},
    {"MutationRate", L"solver_mrt", 6, 6, VT_R8, 0, 1, 6, R},
    {"RandomSeed", L"solver_rsd", 7, 12, VT_I4, 0, kMaxInt, 7, I},
    {"RequireBounds", L"solver_rbv", 8, 7, VT_I4, 0, 2, 8, S},
    {"StepThru", L"solver_sho", 9, 8, VT_I4, 0, 2, 9, S},
    {"Scaling", L"solver_scl", 10, 9, VT_I4, 0, 2, 10, S},
    {"BypassReports", L"solver_rep", 12, 11, VT_I4, 0, 2, 11, S},
    {"AssumeNonNeg", L"solver_neg", 11, 10, VT_I4, 0, 2, 12, S},
    {"LocalSearch", L"solver_loc", 13, 13, VT_I4, 1, 4, 13, I},
    {"FixNonSmooth", L"solver_fns", 14, 14, VT_I4, 0, 2, 14, S},
};

// Argument, item and failure are the same number in every row here, so the order of the rows
// decides only which refusal is reported when several arguments are bad: with arguments 3 and 5
// both out of range the setter returns 3. Derivatives is read as an integer, because its values 1
// and 2 have to stay distinct in the getter's answer.
constexpr OptionRow kLp[] = {
    {"MaxTime", L"solver_tim", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"Iterations", L"solver_itr", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"Precision", L"solver_pre", 3, 3, VT_R8, 0, 1, 3, R},
    {"PivotTol", L"solver_piv", 4, 4, VT_R8, 0, 1, 4, R},
    {"ReducedTol", L"solver_red", 5, 5, VT_R8, 0, 1, 5, R},
    {"StepThru", L"solver_sho", 6, 6, VT_I4, 0, 2, 6, S},
    {"Scaling", L"solver_scl", 7, 7, VT_I4, 0, 2, 7, S},
    {"AssumeNonNeg", L"solver_neg", 8, 8, VT_I4, 0, 2, 8, S},
    {"BypassReports", L"solver_rep", 9, 9, VT_I4, 0, 2, 9, S},
    {"Derivatives", L"solver_drv", 10, 10, VT_I4, 1, 2, 10, I},
    {"PrimalTolerance", L"coin_primaltol", 11, 11, VT_R8, 0, 1, 11, R},
    {"DualTolerance", L"coin_dualtol", 12, 12, VT_R8, 0, 1, 12, R},
    {"PreSolve", L"coin_presolve1", 13, 13, VT_I4, 0, 2, 13, S},
};

// Scaling has item 0, so the setter takes it as argument 15 but the getter can't reach it.
// RunOptionGetter recognises solver_res by the text of its key and multiplies the stored value by
// 100, so a stored 0.05 is answered as 5; changing the key here without the comparison there would
// lose that conversion.
constexpr OptionRow kIg[] = {
    {"MaxTime", L"solver_tim", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"Iterations", L"solver_itr", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"Accuracy", L"solver_acc", 3, 3, VT_R8, 0, 1, 3, R},
    {"Resolution", L"solver_res", 4, 4, VT_R8, 0, 100, 4, R},
    {"MaxTimeNoImp", L"solver_mni", 5, 5, VT_I4, 1, kMaxInt, 5, I},
    {"StepThru", L"solver_sho", 6, 6, VT_I4, 0, 2, 6, S},
    {"AssumeNonNeg", L"solver_neg", 7, 7, VT_I4, 0, 2, 7, S},
    {"BypassReports", L"solver_rep", 8, 8, VT_I4, 0, 2, 8, S},
    {"AbsRelStop", L"solver_ars", 9, 9, VT_I4, 0, 2, 9, S},
    {"AssumeStationary", L"solver_sta", 10, 10, VT_I4, 0, 2, 10, S},
    {"Method", L"solver_met", 11, 11, VT_I4, 1, 2, 11, I},
    {"SecondOrder", L"solver_soc", 12, 12, VT_I4, 0, 2, 12, S},
    {"LPTest", L"solver_lpt", 13, 13, VT_I4, 0, 2, 13, S},
    {"LPPhaseII", L"solver_lpp", 14, 14, VT_I4, 0, 2, 14, S},
    {"Scaling", L"solver_scl", 15, 0, VT_I4, 0, 2, 15, S},
};

// Argument, item and failure agree in every row. RunOptionGetter recognises solver_ipd by its key
// and adds 1 to the stored integer, so a stored 2 is answered as 3; the key must stay the same in
// both places.
constexpr OptionRow kSocp[] = {
    {"MaxTime", L"solver_tim", 1, 1, VT_I4, 0, kMaxInt, 1, I},
    {"Iterations", L"solver_itr", 2, 2, VT_I4, 0, kMaxInt, 2, I},
    {"Scaling", L"solver_scl", 3, 3, VT_I4, 0, 2, 3, S},
    {"GapTolerance", L"solver_gap", 4, 4, VT_R8, 0, 1, 4, R},
    {"FeasibilityTolerance", L"solver_fea", 5, 5, VT_R8, 0, 1, 5, R},
    {"StepSizeFactor", L"solver_ips", 6, 6, VT_R8, 0, 1, 6, R},
    {"StepThru", L"solver_sho", 7, 7, VT_I4, 0, 2, 7, S},
    {"AssumeNonNeg", L"solver_neg", 8, 8, VT_I4, 0, 2, 8, S},
    {"BypassReports", L"solver_rep", 9, 9, VT_I4, 0, 2, 9, S},
    {"SearchDirection", L"solver_ipd", 10, 10, VT_I4, 0, 3, 10, I},
    {"PowerIndex", L"solver_ipi", 11, 11, VT_I4, 0, kMaxInt, 11, I},
};

// SolvOptions, arguments 1 to 18 (argument 9 arrives in percent and is divided by 100 first).
constexpr OptionRow kGeneral[] = {
    {"MaxTime", L"solver_tim", 1, 0, VT_I4, 0, kMaxInt, 1, I},
    {"Iterations", L"solver_itr", 2, 0, VT_I4, 0, kMaxInt, 2, I},
    {"Precision", L"solver_pre", 3, 0, VT_R8, 0, 1, 3, R},
    {"AssumeLinear", L"solver_lin", 4, 0, VT_I4, 0, 2, 4, S},
    {"StepThru", L"solver_sho", 5, 0, VT_I4, 0, 2, 5, S},
    {"Estimates", L"solver_est", 6, 0, VT_I4, 1, 2, 6, I},
    {"Derivatives", L"solver_drv", 7, 0, VT_I4, 1, 2, 7, I},
    {"SearchOption", L"solver_nwt", 8, 0, VT_I4, 1, 2, 8, I},
    {"IntTolerance", L"solver_tol", 9, 0, VT_R8, 0, 1, 9, R},
    {"Scaling", L"solver_scl", 10, 0, VT_I4, 0, 2, 10, S},
    {"Convergence", L"solver_cvg", 11, 0, VT_R8, 0, 1, 11, R},
    {"AssumeNonNeg", L"solver_neg", 12, 0, VT_I4, 0, 2, 12, S},
    {"IntCutoff", L"solver_kiv", 13, 0, VT_R8, -1.0e30, 1.0e30, 13, R},
    {"BypassReports", L"solver_rep", 14, 0, VT_I4, 0, 2, 14, S},
    {"PivotTol", L"solver_piv", 15, 0, VT_R8, 0, 1, 15, R},
    {"ReducedTol", L"solver_red", 16, 0, VT_R8, 0, 1, 16, R},
    {"Precision", L"solver_pre", 17, 0, VT_R8, 0, 1, 17, R},
    {"SolutionTolerance", L"solver_sol", 18, 0, VT_R8, 0, 1, 18, R},
};

}  // namespace

// There are 32 arguments but only 31 rows, because argument 10 has none. Items 1 to 31 are each
// held by one row, though not in argument order: argument 6 is item 10, and arguments 7 to 9 are
// items 6 to 8.
const OptionFamily& IntFamily() {
  // The initializers are positional and must follow the member order of OptionFamily. The object
  // is built on the first call and lives until the program ends, as does the array its span points
  // to, so callers may keep the reference. An exception answers 1, the same value as a refused
  // first argument. If solver_kiv can't be read the getter answers E_INVALIDARG; for the other
  // names it is E_NOINTERFACE.
  static const OptionFamily f{"SolvIntOptions", "SolvIntGet", 32, kInt, 1, false, 31, L"solver_kiv"};
  return f;
}
// Items follow the argument positions while failures follow the order of checking. A Tolerance of
// 1.5, passed as argument 3, is refused with 4, yet the same option is read back as item 3.
const OptionFamily& LimFamily() {
  static const OptionFamily f{"SolvLimOptions", "SolvLimGet", 5, kLim, 1, false, 5, nullptr};
  return f;
}
// Items, arguments and failures are three separate numberings here. AssumeNonNeg is argument 9,
// item 7 and failure 13, so none of these can be derived from another when a row is added.
const OptionFamily& GrgFamily() {
  // This is the one family whose getter answers E_INVALIDARG for a sheet name without text form;
  // the others answer the integer 2. The exception value -1 lies outside the refusal codes 1 to
  // 15, so a caller can tell the two apart.
  static const OptionFamily f{"SolvGRGOptions", "SolvGRGGet", 17, kGrg, -1, true, 17, nullptr};
  return f;
}
// RandomSeed is argument 7 but item 12, which moves arguments 8 to 12 down to items 7 to 11.
// Argument 12 is checked before 11, so a refused argument 11 returns 12 and a refused argument 12
// returns 11.
const OptionFamily& EvFamily() {
  static const OptionFamily f{"SolvEVOptions", "SolvEVGet", 14, kEv, -1, false, 14, nullptr};
  return f;
}
const OptionFamily& LpFamily() {
  // The argument count is the number of VARIANTs the setter copies before it indexes them by
  // argument - 1. It must be at least the highest argument number in the rows, here 13.
  static const OptionFamily f{"SolvLPOptions", "SolvLPGet", 13, kLp, -1, false, 13, nullptr};
  return f;
}
const OptionFamily& IgFamily() {
  // Fifteen arguments but 14 items: asking the getter for item 15 answers E_INVALIDARG, since
  // Scaling can be set but not read.
  static const OptionFamily f{"SolvIGOptions", "SolvIGGet", 15, kIg, -1, false, 14, nullptr};
  return f;
}
const OptionFamily& SocpFamily() {
  static const OptionFamily f{"SolvSOCPOptions", "SolvSOCPGet", 11, kSocp, -1, false, 11, nullptr};
  return f;
}

// RunGeneralOptions treats arguments 4 and 9 specially by their number, so renumbering those rows
// means changing that function too. Argument 9 is divided before its check: 5 becomes 0.05 and
// passes the bounds 0 to 1, while 150 becomes 1.5 and is refused with 9. Arguments 3 and 17 both
// write solver_pre, with 3 queued first. Items are 0 throughout because no getter reads these
// rows.
std::span<const OptionRow> GeneralOptions() { return kGeneral; }

}  // namespace Ambrel::Macro
