// The registration table's data (see xll_function_table.h).
#include "addin/xll_function_table.h"

namespace Ambrel::Xll {
namespace {

// Keeps the registration texts as compile-time arrays and hands them out as spans, so the pointers
// a caller receives stay valid while the module is loaded. The model functions have a single set
// of rows, written with Excel 4 type letters, while the math functions have one set for each host
// form. The excel2007 flag chooses between those two sets.
constexpr const wchar_t* kModelCategory = L"ZYM Optimization";
constexpr const wchar_t* kMathCategory = L"Math & Trig";

// In a type text the first letter is the result and each later one an argument in order: in RRRBFF
// the first R is ZymObj's result, the next two are target and sense, B is the double valueOf, and
// F and F are strings. Excel calls the export by these letters, so they must change with its
// signature.
constexpr std::array<ModelFunctionRow, kModelRowCount> kModelRows{{
    {L"ZymVar", L"RRFF", L"ZymVar", L"Range, Comment, Model Name", L"1", kModelCategory, L"", L"",
     L"ZymVar adds one or more cells to the decision variables in the optimization model."},
    {L"ZymObj", L"RRRBFF", L"ZymObj", L"Target Cell, Sense, ValueOf, Comment, Model Name", L"1", kModelCategory, L"",
     L"", L"ZymObj adds an objective or target cell to the optimization model."},
    {L"ZymCon", L"RRFRFF", L"ZymCon", L"LHS, Relation, RHS, Comment, Model Name", L"1", kModelCategory, L"", L"",
     L"ZymCon adds one or more constraints to the optimization model."},
    {L"ZymEngine", L"RFF", L"ZymEngine", L"Engine Name, Model Name", L"1", kModelCategory, L"", L"",
     L"Selects the engine for the optimization model."},
    {L"ZymOption", L"RFRF", L"ZymOption", L"Option Name, Value, Model Name", L"1", kModelCategory, L"", L"",
     L"Sets an option for the optimization model."},
    {L"ZymModel", L"RFRF", L"ZymModel", L"Option Name, Value, Model Name", L"1", kModelCategory, L"", L"",
     L"Sets an option for the model."},
}};

constexpr std::array<MathFunctionRow, 6> kMathRows4{{
    {L"DotProduct4", L"RRR", L"DOTPRODUCT", L"variables,coefficients", L"1", kMathCategory, L""},
    {L"QuadProduct4", L"RRRR", L"QUADPRODUCT", L"variables,linear_coeffs,quadratic_coeffs", L"1", kMathCategory, L""},
    {L"QuadTerm4", L"RRRR", L"QUADTERM", L"variables1,variables2,quadratic_coeffs", L"1", kMathCategory, L""},
    {L"lx", L"BB", L"LX", L"x", L"1", kMathCategory, L""},
    {L"gexp", L"BBBBB", L"GEXP", L"x,p1,p2,p3", L"1", kMathCategory, L""},
    {L"poly3", L"BBBBBB", L"POLY3", L"x,a0,a1,a2,a3", L"1", kMathCategory, L""},
}};

constexpr std::array<MathFunctionRow, 6> kMathRows12{{
    {L"DotProduct12", L"UUU#", L"DOTPRODUCT", L"variables,coefficients", L"1", kMathCategory, L""},
    {L"QuadProduct12", L"UUUU#", L"QUADPRODUCT", L"variables,linear_coeffs,quadratic_coeffs", L"1", kMathCategory,
     L""},
    {L"QuadTerm12", L"UUUU#", L"QUADTERM", L"variables1,variables2,quadratic_coeffs", L"1", kMathCategory, L""},
    {L"lx", L"BB#", L"LX", L"x", L"1", kMathCategory, L""},
    {L"gexp", L"BBBBB#", L"GEXP", L"x,p1,p2,p3", L"1", kMathCategory, L""},
    {L"poly3", L"BBBBBB#", L"POLY3", L"x,a0,a1,a2,a3", L"1", kMathCategory, L""},
}};

}  // namespace

std::span<const ModelFunctionRow, kModelRowCount> ModelRows() { return kModelRows; }
// Both arrays hold the six functions in the same order, so an index means the same function in
// either set.
std::span<const MathFunctionRow, 6> MathRows(bool excel2007) { return excel2007 ? kMathRows12 : kMathRows4; }

}  // namespace Ambrel::Xll
