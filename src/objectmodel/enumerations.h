// The enumerations of the type library (their data: enumerations.cpp) and their values as C++
// constants for the classes that take or return them. Enumerations cross COM as 32-bit integers.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "objectmodel/infinities.h"
#include "ole2.h"

namespace Ambrel::COMSDK {

// Describes the object model's enumerations twice over: as records that a caller can walk at run
// time, and as plain C++ enums. Each record points at a member table and carries its length
// separately, because the pointer alone does not say where the table ends. The optional result of
// the lookup by name leaves room for a name that matches no member. The enums fix their underlying
// type to 32 bits and are unscoped, so their values convert to integers without a cast.
struct EnumerationInfo {
  const wchar_t* name;
  const wchar_t* helpString;
  const OleConstDesc* members;
  UINT count;
};
std::span<const EnumerationInfo> AllEnumerations();
// The value of an enumeration member by its name (exact spelling).
std::optional<LONG> EnumerationValue(std::wstring_view member);

// The non-zero values are distinct bits and can be combined without loss: OptQP with SimIndep is 2
// | 256 = 258. A new member needs a free bit, not the next integer.
enum Problem_Type : int32_t {
  Problem_Type_NA = 0,
  Problem_Type_OptLP = 1,
  Problem_Type_OptQP = 2,
  Problem_Type_OptQCP = 4,
  Problem_Type_OptSOCP = 8,
  Problem_Type_OptNLP = 16,
  Problem_Type_OptNSP = 32,
  Problem_Type_SimIndep = 256,
  Problem_Type_SimCorrel = 512,
};
// Members that share a name with Optimize_Status also share its number, such as User_Abort = 6 and
// Memory_Dearth = 11, so a change here belongs there too.
enum Simulate_Status : int32_t {
  Simulate_Status_Complete = 0,
  Simulate_Status_User_Abort = 6,
  Simulate_Status_Memory_Dearth = 11,
  Simulate_Status_Interpret_Err = 12,
  Simulate_Status_Exception = 999,
  Simulate_Status_Custom_Base = 1000,
};
enum Solver_Type : int32_t {
  Solver_Type_Simulate = 0,
  Solver_Type_Minimize = 1,
  Solver_Type_Maximize = 2,
  Solver_Type_FindFeas = 3,
};
// Negative values exist beside the positive ones, so a test for non-zero is not the same as a test
// for greater than zero.
enum Optimize_Status : int32_t {
  Optimize_Status_Invalid = -3,
  Optimize_Status_Ignore = -2,
  Optimize_Status_Optimal = 0,
  Optimize_Status_Converged = 1,
  Optimize_Status_No_Remedies = 2,
  Optimize_Status_Iterate_Limit = 3,
  Optimize_Status_Unbounded = 4,
  Optimize_Status_Unfeasible = 5,
  Optimize_Status_User_Abort = 6,
  Optimize_Status_Linear_Invalid = 7,
  Optimize_Status_Bad_Dataset = 8,
  Optimize_Status_Float_Err = 9,
  Optimize_Status_Time_Out = 10,
  Optimize_Status_Memory_Dearth = 11,
  Optimize_Status_Interpret_Err = 12,
  Optimize_Status_Api_Err = 13,
  Optimize_Status_Incumb_Cand = 14,
  Optimize_Status_Bbnode_Limit = 15,
  Optimize_Status_Bbmips_Limit = 16,
  Optimize_Status_Probable = 17,
  Optimize_Status_Bounds_Missing = 18,
  Optimize_Status_Bounds_Conflict = 19,
  Optimize_Status_Bounds_Inconsist = 20,
  Optimize_Status_Derivative_Err = 21,
  Optimize_Status_Cone_Overlap = 22,
  Optimize_Status_Exception = 999,
  Optimize_Status_Custom_Base = 1000,
};
// All is 0, not a union of the bits, so masking with it gives 0. Model::SumSizes treats it as
// "count every block" and compares other values for equality.
enum Function_Type : int32_t {
  Function_Type_All = 0,
  Function_Type_Case = 1,
  Function_Type_Uncertain = 2,
  Function_Type_Objective = 4,
  Function_Type_Constraint = 8,
  Function_Type_SoftConst = 16,
};
// Decision has the same number as Function_Type_Objective (4), so the two kinds of type must not
// be interchanged.
enum Variable_Type : int32_t {
  Variable_Type_All = 0,
  Variable_Type_Case = 1,
  Variable_Type_Uncertain = 2,
  Variable_Type_Decision = 4,
  Variable_Type_Recourse = 8,
};
enum Integer_Type : int32_t {
  Integer_Type_None = 0,
  Integer_Type_Integer = 1,
  Integer_Type_Binary = 2,
  Integer_Type_Alldifferent = 3,
};
enum Cone_Type : int32_t {
  Cone_Type_None = 0,
  Cone_Type_SOC = 1,
  Cone_Type_SOC_Start = 2,
  Cone_Type_SRC = 3,
  Cone_Type_SRC_Start = 4,
};
enum IIS_Status : int32_t {
  IIS_Status_LowerBound = 0,
  IIS_Status_Fixed = 1,
  IIS_Status_UpperBound = 2,
};
enum Cons_Rel : int32_t {
  Cons_Rel_LE = 0,
  Cons_Rel_EQ = 1,
  Cons_Rel_GE = 2,
};
// Neither value is 0, so code has to compare with a member and cannot use the value as a
// condition.
enum Array_Order : int32_t {
  Array_Order_ByRow = 1,
  Array_Order_ByCol = -1,
};
enum Depend_Type : int32_t {
  Depend_Type_None = 0,
  Depend_Type_Linear = 1,
  Depend_Type_Quadratic = 2,
  Depend_Type_QuadCon = 4,
};
enum Frequency_Type : int32_t {
  Frequency_Type_Density = 0,
  Frequency_Type_Cumulative = 1,
  Frequency_Type_RevCumulative = 2,
};
enum Sens_Type : int32_t {
  Sens_Type_RankCorr = 0,
  Sens_Type_MomentCorr = 1,
  Sens_Type_SingleVar = 2,
  Sens_Type_TotalVar = 3,
};
enum Check_Type : int32_t {
  Check_Type_Gradients = 1,
  Check_Type_Structure = 2,
  Check_Type_Convexity = 3,
};
// The values are distinct bits, but EvaluatorCollection uses the whole number as its key: 2 | 4 =
// 6 would name a separate evaluator, not two existing ones.
enum Eval_Type : int32_t {
  Eval_Type_Simulation = 1,
  Eval_Type_Subproblem = 2,
  Eval_Type_Iteration = 4,
  Eval_Type_NewSolution = 8,
  Eval_Type_Function = 256,
  Eval_Type_Gradient = 512,
  Eval_Type_GradError = 1024,
  Eval_Type_Hessian = 2048,
  Eval_Type_Sample = 65536,
  Eval_Type_Trial = 131072,
  Eval_Type_SimBegin = 262144,
  Eval_Type_SimComplete = 524288,
};
enum Engine_Action : int32_t {
  Engine_Action_Continue = 0,
  Engine_Action_Evaluate = 1,
  Engine_Action_Stop = 2,
};
enum File_Format : int32_t {
  File_Format_All = 0,
  File_Format_LP = 1,
  File_Format_MPS = 2,
  File_Format_LPFML = 3,
  File_Format_XLStd = 4,
  File_Format_XLZYM = 5,
  File_Format_XLWB = 6,
};
enum Convex_Type : int32_t {
  Convex_Type_Unknown = 0,
  Convex_Type_Convex = 1,
  Convex_Type_NonConvex = 2,
};

}  // namespace Ambrel::COMSDK
