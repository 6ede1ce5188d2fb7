// The enumerations of the type library, as data: name, help string and members with their values.
// Programs compile against these names and values.
#include "objectmodel/enumerations.h"

#include <array>

namespace Ambrel::COMSDK {

namespace {

// Apart from 0 the values are single bits, so a new type needs an unused power of two. OptLP and
// OptQP together would give 3, which no member uses.
constexpr OleConstDesc kProblem_Type[] = {
    {L"Problem_Type_NA", 0},
    {L"Problem_Type_OptLP", 1},
    {L"Problem_Type_OptQP", 2},
    {L"Problem_Type_OptQCP", 4},
    {L"Problem_Type_OptSOCP", 8},
    {L"Problem_Type_OptNLP", 16},
    {L"Problem_Type_OptNSP", 32},
    {L"Problem_Type_SimIndep", 256},
    {L"Problem_Type_SimCorrel", 512},
};
// User_Abort 6, Memory_Dearth 11, Interpret_Err 12, Exception 999 and Custom_Base 1000 have the
// same numbers as their counterparts in Optimize_Status, so keep the two tables in step.
constexpr OleConstDesc kSimulate_Status[] = {
    {L"Simulate_Status_Complete", 0},
    {L"Simulate_Status_User_Abort", 6},
    {L"Simulate_Status_Memory_Dearth", 11},
    {L"Simulate_Status_Interpret_Err", 12},
    {L"Simulate_Status_Exception", 999},
    {L"Simulate_Status_Custom_Base", 1000},
};
// Simulate takes 0, so a zero here is a real action and not a missing value.
constexpr OleConstDesc kSolver_Type[] = {
    {L"Solver_Type_Simulate", 0},
    {L"Solver_Type_Minimize", 1},
    {L"Solver_Type_Maximize", 2},
    {L"Solver_Type_FindFeas", 3},
};
// Codes from 0 to 22 run without a gap, the two negative ones lie outside that run, and 1000 is
// the highest value listed. Zero means optimal, so a test for nonzero does not separate good
// results from bad: Converged is 1.
constexpr OleConstDesc kOptimize_Status[] = {
    {L"Optimize_Status_Invalid", -3},
    {L"Optimize_Status_Ignore", -2},
    {L"Optimize_Status_Optimal", 0},
    {L"Optimize_Status_Converged", 1},
    {L"Optimize_Status_No_Remedies", 2},
    {L"Optimize_Status_Iterate_Limit", 3},
    {L"Optimize_Status_Unbounded", 4},
    {L"Optimize_Status_Unfeasible", 5},
    {L"Optimize_Status_User_Abort", 6},
    {L"Optimize_Status_Linear_Invalid", 7},
    {L"Optimize_Status_Bad_Dataset", 8},
    {L"Optimize_Status_Float_Err", 9},
    {L"Optimize_Status_Time_Out", 10},
    {L"Optimize_Status_Memory_Dearth", 11},
    {L"Optimize_Status_Interpret_Err", 12},
    {L"Optimize_Status_Api_Err", 13},
    {L"Optimize_Status_Incumb_Cand", 14},
    {L"Optimize_Status_Bbnode_Limit", 15},
    {L"Optimize_Status_Bbmips_Limit", 16},
    {L"Optimize_Status_Probable", 17},
    {L"Optimize_Status_Bounds_Missing", 18},
    {L"Optimize_Status_Bounds_Conflict", 19},
    {L"Optimize_Status_Bounds_Inconsist", 20},
    {L"Optimize_Status_Derivative_Err", 21},
    {L"Optimize_Status_Cone_Overlap", 22},
    {L"Optimize_Status_Exception", 999},
    {L"Optimize_Status_Custom_Base", 1000},
};
// Bit values, with All as 0 and not as the union, which would be 31. A test of the form type & All
// gives 0 for every type, so code that filters has to treat All as a case of its own.
constexpr OleConstDesc kFunction_Type[] = {
    {L"Function_Type_All", 0},
    {L"Function_Type_Case", 1},
    {L"Function_Type_Uncertain", 2},
    {L"Function_Type_Objective", 4},
    {L"Function_Type_Constraint", 8},
    {L"Function_Type_SoftConst", 16},
};
// Case and Uncertain match Function_Type, but the higher bits do not: 4 is a decision here and an
// objective there, so values of the two enumerations must not be mixed.
constexpr OleConstDesc kVariable_Type[] = {
    {L"Variable_Type_All", 0},
    {L"Variable_Type_Case", 1},
    {L"Variable_Type_Uncertain", 2},
    {L"Variable_Type_Decision", 4},
    {L"Variable_Type_Recourse", 8},
};
// Consecutive codes, not bits: 3 means Alldifferent and not Integer combined with Binary.
constexpr OleConstDesc kInteger_Type[] = {
    {L"Integer_Type_None", 0},
    {L"Integer_Type_Integer", 1},
    {L"Integer_Type_Binary", 2},
    {L"Integer_Type_Alldifferent", 3},
};
// The start code of a cone kind is its plain code plus one: SOC 1 gives 2, and SRC 3 gives 4.
constexpr OleConstDesc kCone_Type[] = {
    {L"Cone_Type_None", 0},
    {L"Cone_Type_SOC", 1},
    {L"Cone_Type_SOC_Start", 2},
    {L"Cone_Type_SRC", 3},
    {L"Cone_Type_SRC_Start", 4},
};
// Zero stands for the lower bound, so a zeroed variable already reads as a valid status.
constexpr OleConstDesc kIIS_Status[] = {
    {L"IIS_Status_LowerBound", 0},
    {L"IIS_Status_Fixed", 1},
    {L"IIS_Status_UpperBound", 2},
};
// Equality sits in the middle, so 2 minus the value reverses a relation: LE 0 becomes GE 2, and EQ
// 1 stays 1.
constexpr OleConstDesc kCons_Rel[] = {
    {L"Cons_Rel_LE", 0},
    {L"Cons_Rel_EQ", 1},
    {L"Cons_Rel_GE", 2},
};
// The two orders differ in sign and 0 is neither of them, so a zeroed variable does not hold a
// valid order.
constexpr OleConstDesc kArray_Order[] = {
    {L"Array_Order_ByRow", 1},
    {L"Array_Order_ByCol", -1},
};
// The same codes that DependencyMatrix stores, so a change here has to be made there as well. None
// is not found among its stored elements, because Set drops code 0.
constexpr OleConstDesc kDepend_Type[] = {
    {L"Depend_Type_None", 0},
    {L"Depend_Type_Linear", 1},
    {L"Depend_Type_Quadratic", 2},
    {L"Depend_Type_QuadCon", 4},
};
// Density is 0, and the two cumulative forms follow as separate codes, not as flags added to it.
constexpr OleConstDesc kFrequency_Type[] = {
    {L"Frequency_Type_Density", 0},
    {L"Frequency_Type_Cumulative", 1},
    {L"Frequency_Type_RevCumulative", 2},
};
constexpr OleConstDesc kSens_Type[] = {
    {L"Sens_Type_RankCorr", 0},
    {L"Sens_Type_MomentCorr", 1},
    {L"Sens_Type_SingleVar", 2},
    {L"Sens_Type_TotalVar", 3},
};
// The numbers are those of the same distributions in Distribution_Type, for example Normal 36 and
// Weibull 52, which explains the gaps. Members begin with DistFit_ and lack the Type part, so a
// lookup by name must use that spelling.
constexpr OleConstDesc kDistFit_Type[] = {
    {L"DistFit_None", 0},
    {L"DistFit_Bernoulli", 1},
    {L"DistFit_Beta", 2},
    {L"DistFit_Binomial", 6},
    {L"DistFit_Exponential", 17},
    {L"DistFit_Gamma", 18},
    {L"DistFit_Geometric", 20},
    {L"DistFit_IntUniform", 24},
    {L"DistFit_LogNormal", 30},
    {L"DistFit_NegBinomial", 35},
    {L"DistFit_Normal", 36},
    {L"DistFit_Poisson", 42},
    {L"DistFit_Uniform", 50},
    {L"DistFit_Weibull", 52},
};
// Numbering starts at 1, so 0 names no check.
constexpr OleConstDesc kCheck_Type[] = {
    {L"Check_Type_Gradients", 1},
    {L"Check_Type_Structure", 2},
    {L"Check_Type_Convexity", 3},
};
// Single bits in three groups of four, starting at 1, 256 and 65536, that is at bits 0, 8 and 16.
// Each group has room for four more events before it meets the next: the first ends at 8 and could
// grow up to 128.
constexpr OleConstDesc kEval_Type[] = {
    {L"Eval_Type_Simulation", 1},
    {L"Eval_Type_Subproblem", 2},
    {L"Eval_Type_Iteration", 4},
    {L"Eval_Type_NewSolution", 8},
    {L"Eval_Type_Function", 256},
    {L"Eval_Type_Gradient", 512},
    {L"Eval_Type_GradError", 1024},
    {L"Eval_Type_Hessian", 2048},
    {L"Eval_Type_Sample", 65536},
    {L"Eval_Type_Trial", 131072},
    {L"Eval_Type_SimBegin", 262144},
    {L"Eval_Type_SimComplete", 524288},
};
// Zero means carry on, so a result left at zero does not stop the engine.
constexpr OleConstDesc kEngine_Action[] = {
    {L"Engine_Action_Continue", 0},
    {L"Engine_Action_Evaluate", 1},
    {L"Engine_Action_Stop", 2},
};
// All is 0 and the formats count up from 1, so they cannot be combined as flags: LP 1 with MPS 2
// would read as LPFML 3.
constexpr OleConstDesc kFile_Format[] = {
    {L"File_Format_All", 0},
    {L"File_Format_LP", 1},
    {L"File_Format_MPS", 2},
    {L"File_Format_LPFML", 3},
    {L"File_Format_XLStd", 4},
    {L"File_Format_XLZYM", 5},
    {L"File_Format_XLWB", 6},
};
// Zero means that nothing is known about convexity, which is distinct from NonConvex, 2.
constexpr OleConstDesc kConvex_Type[] = {
    {L"Convex_Type_Unknown", 0},
    {L"Convex_Type_Convex", 1},
    {L"Convex_Type_NonConvex", 2},
};
// The numbering has gaps, among them 3, 10 to 12 and 44 to 46, so the value is not a position in
// this table and must not be used as an index into it. Members that DistFit_Type also lists have
// to keep equal numbers in both.
constexpr OleConstDesc kDistribution_Type[] = {
    {L"Distribution_Type_None", 0},
    {L"Distribution_Type_Bernoulli", 1},
    {L"Distribution_Type_Beta", 2},
    {L"Distribution_Type_BetaGeneral", 4},
    {L"Distribution_Type_BetaSubj", 5},
    {L"Distribution_Type_Binomial", 6},
    {L"Distribution_Type_Cauchy", 7},
    {L"Distribution_Type_Chisquared", 8},
    {L"Distribution_Type_Cumulative", 9},
    {L"Distribution_Type_Discrete", 13},
    {L"Distribution_Type_DiscreteUniform", 14},
    {L"Distribution_Type_Erf", 15},
    {L"Distribution_Type_Erlang", 16},
    {L"Distribution_Type_Exponential", 17},
    {L"Distribution_Type_Gamma", 18},
    {L"Distribution_Type_General", 19},
    {L"Distribution_Type_Geometric", 20},
    {L"Distribution_Type_Histogram", 21},
    {L"Distribution_Type_Hypergeometric", 22},
    {L"Distribution_Type_IntegerUniform", 24},
    {L"Distribution_Type_InverseGaussian", 25},
    {L"Distribution_Type_Laplace", 26},
    {L"Distribution_Type_Logarithmic", 27},
    {L"Distribution_Type_Logistic", 28},
    {L"Distribution_Type_Loglogistic", 29},
    {L"Distribution_Type_Lognormal", 30},
    {L"Distribution_Type_MaxExtreme", 32},
    {L"Distribution_Type_MinExtreme", 33},
    {L"Distribution_Type_NegativeBinomial", 35},
    {L"Distribution_Type_Normal", 36},
    {L"Distribution_Type_Pareto", 37},
    {L"Distribution_Type_Pareto2", 38},
    {L"Distribution_Type_Pearson5", 39},
    {L"Distribution_Type_Pearson6", 40},
    {L"Distribution_Type_Pert", 41},
    {L"Distribution_Type_Poisson", 42},
    {L"Distribution_Type_Rayleigh", 43},
    {L"Distribution_Type_Student", 47},
    {L"Distribution_Type_Triangular", 48},
    {L"Distribution_Type_TriGeneral", 49},
    {L"Distribution_Type_Uniform", 50},
    {L"Distribution_Type_Weibull", 52},
};
// Runs from 0 to 46 without a gap, so here value and position agree. Members begin with
// DistParam_, without the Type part of the enumeration's name.
constexpr OleConstDesc kDistParam_Type[] = {
    {L"DistParam_None", 0},
    {L"DistParam_LowerCut", 1},
    {L"DistParam_UpperCut", 2},
    {L"DistParam_Shift", 3},
    {L"DistParam_Location", 4},
    {L"DistParam_Scale", 5},
    {L"DistParam_Shape", 6},
    {L"DistParam_Alpha", 7},
    {L"DistParam_Alpha1", 8},
    {L"DistParam_Alpha2", 9},
    {L"DistParam_Beta", 10},
    {L"DistParam_Gamma", 11},
    {L"DistParam_Lambda", 12},
    {L"DistParam_Mu", 13},
    {L"DistParam_Nu", 14},
    {L"DistParam_Sigma", 15},
    {L"DistParam_Theta", 16},
    {L"DistParam_A", 17},
    {L"DistParam_B", 18},
    {L"DistParam_C", 19},
    {L"DistParam_D", 20},
    {L"DistParam_M", 21},
    {L"DistParam_N", 22},
    {L"DistParam_Q", 23},
    {L"DistParam_S", 24},
    {L"DistParam_Lower", 25},
    {L"DistParam_Upper", 26},
    {L"DistParam_Bottom", 27},
    {L"DistParam_Top", 28},
    {L"DistParam_BotPerc", 29},
    {L"DistParam_TopPerc", 30},
    {L"DistParam_Min", 31},
    {L"DistParam_Max", 32},
    {L"DistParam_Likely", 33},
    {L"DistParam_Mean", 34},
    {L"DistParam_Stdev", 35},
    {L"DistParam_Var", 36},
    {L"DistParam_Rate", 37},
    {L"DistParam_DegFr", 38},
    {L"DistParam_Data", 39},
    {L"DistParam_Value", 40},
    {L"DistParam_Prob", 41},
    {L"DistParam_Trials", 42},
    {L"DistParam_SamSize", 43},
    {L"DistParam_PopSize", 44},
    {L"DistParam_Items", 45},
    {L"DistParam_Successes", 46},
};

// The index over all the tables, read by both functions below; a table without a row here cannot
// be found through either. std::size takes the count from the array itself, so adding a member
// needs no change in this list.
constexpr EnumerationInfo kEnumerations[] = {
    {L"Problem_Type", L"The type of problem solved", kProblem_Type, std::size(kProblem_Type)},
    {L"Simulate_Status", L"Defines Simulate Status.", kSimulate_Status, std::size(kSimulate_Status)},
    {L"Solver_Type", L"The type of performed action.", kSolver_Type, std::size(kSolver_Type)},
    {L"Optimize_Status", L"Defines Optimize Status.", kOptimize_Status, std::size(kOptimize_Status)},
    {L"Function_Type", L"The type of defined function.", kFunction_Type, std::size(kFunction_Type)},
    {L"Variable_Type", L"The type of defined variable.", kVariable_Type, std::size(kVariable_Type)},
    {L"Integer_Type", L"Defines Integer types.", kInteger_Type, std::size(kInteger_Type)},
    {L"Cone_Type", L"Defines Cone types.", kCone_Type, std::size(kCone_Type)},
    {L"IIS_Status", L"Defines IIS status.", kIIS_Status, std::size(kIIS_Status)},
    {L"Cons_Rel", L"Constraint relations.", kCons_Rel, std::size(kCons_Rel)},
    {L"Array_Order", L"Defines array order- by row or by column.", kArray_Order, std::size(kArray_Order)},
    {L"Depend_Type", L"Dependency type.", kDepend_Type, std::size(kDepend_Type)},
    {L"Frequency_Type", L"Defines Frequency type.", kFrequency_Type, std::size(kFrequency_Type)},
    {L"Sens_Type", L"Types of distribution parameters.", kSens_Type, std::size(kSens_Type)},
    {L"DistFit_Type", L"Defines types of distributions that can be fitted.", kDistFit_Type, std::size(kDistFit_Type)},
    {L"Check_Type", L"Defines Diagnosis type.", kCheck_Type, std::size(kCheck_Type)},
    {L"Eval_Type", L"Defines the type of the event.", kEval_Type, std::size(kEval_Type)},
    {L"Engine_Action", L"Defines the further action performed by the engine.", kEngine_Action, std::size(kEngine_Action)},
    {L"File_Format", L"Defines the file format type.", kFile_Format, std::size(kFile_Format)},
    {L"Convex_Type", L"Defines Convexity type.", kConvex_Type, std::size(kConvex_Type)},
    {L"Distribution_Type", L"Defines Distribution type.", kDistribution_Type, std::size(kDistribution_Type)},
    {L"DistParam_Type", L"Types of distribution parameters.", kDistParam_Type, std::size(kDistParam_Type)},
};

}  // namespace

// The span owns nothing, but it points at constants that last for the whole run, so a caller may
// keep it.
std::span<const EnumerationInfo> AllEnumerations() { return kEnumerations; }

// Searches every table in order for an exact, case-sensitive match on the member's full name.
// "Depend_Type_QuadCon" gives 4, while the enumeration's own name "Depend_Type" gives nothing.
// Member names are unique across the tables, so the order of the rows does not affect the result.
std::optional<LONG> EnumerationValue(std::wstring_view member) {
  for (const EnumerationInfo& e : kEnumerations)
    for (UINT i = 0; i < e.count; ++i)
      if (member == e.members[i].name) return e.members[i].value;
  // An empty optional marks an unknown name, because no number could: 0 is a real value, as for
  // Cons_Rel_LE, and so are negative ones such as Array_Order_ByCol.
  return std::nullopt;
}

}  // namespace Ambrel::COMSDK
