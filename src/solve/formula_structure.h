// Coefficients straight from the formulas of the function cells (ordinals 44 and 45): SUM,
// SUMPRODUCT, MMULT, DOTPRODUCT and QUADPRODUCT over variable and constant ranges, read through
// the formulas' R1C1 text. The formula-structure service of the solve context. A cell of an array
// formula takes the result at its position in the array (a plain formula shows its first result);
// the quadratic entries of QUADPRODUCT(x, c, Q) go out as written: Q's element i (row by row) at
// (variable of x[i / n], variable of x[i mod n]), so that the objective is c'x + x'Qx.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solve/solve_services.h"
#include "solve/xl_value.h"

struct SolveContext;

// The recognised functions by name: SUM 4, MMULT 165, SUMPRODUCT 228, DOTPRODUCT 1000,
// QUADPRODUCT 1001; 0 for any other.
int32_t StructureFunctionId(std::wstring_view name);

struct ParsedCall {
  std::wstring name;
  std::vector<std::wstring> args;
  int32_t id = 0;
};
// "=NAME(arg, ...)" with nothing after the closing parenthesis; nullopt for any other shape.
std::optional<ParsedCall> ParseCallFormula(std::wstring_view formula);

// An R1C1 reference text relative to the cell (row, column), 0-based; nullopt when it is none.
std::optional<std::vector<XLREF12>> ReadR1C1(std::wstring_view text, int32_t row, int32_t column);

// A sheet qualifier ("Sheet1", "'My ''Sheet'''", "[Book]Sheet") names the sheet whose full name is
// "[book]sheet": unquoted, quotes undoubled, compared without regard to case.
bool QualifierNamesSheet(std::wstring_view qualifier, std::wstring_view fullSheetName);

class CellFormulaStructure : public FormulaStructure {
 public:
  explicit CellFormulaStructure(SolveContext& context) : m_context(context) {}
  int32_t LinearCoefficients(void* user, EngineCoefficientSink sink, intptr_t extra) override;
  int32_t QuadraticObjective(void* user, EngineCoefficientSink sink, intptr_t extra) override;

 private:
  SolveContext& m_context;
};
