// The registration table of the add-in's twelve worksheet functions: every text that xlfRegister
// takes, for the Excel 4 and the Excel 2007 forms.
#pragma once

#include <array>
#include <span>

namespace Ambrel::Xll {

// Rows 0 to 5: one row per model function; the registrar appends "4" or "12" to the procedure
// base and rewrites the type text for Excel 2007.
struct ModelFunctionRow {
  const wchar_t* procedureBase;
  const wchar_t* typeText;  // Excel 4 letters
  const wchar_t* functionText;
  const wchar_t* argumentText;
  const wchar_t* macroType;
  const wchar_t* category;
  const wchar_t* shortcut;
  const wchar_t* helpTopic;
  const wchar_t* functionHelp;
};

// Rows 6 to 11: the math functions, registered with their seven texts as they stand.
struct MathFunctionRow {
  const wchar_t* procedure;
  const wchar_t* typeText;
  const wchar_t* functionText;
  const wchar_t* argumentText;
  const wchar_t* macroType;
  const wchar_t* category;
  const wchar_t* shortcut;
};

inline constexpr int kModelRowCount = 6;
inline constexpr int kRowCount = 12;

std::span<const ModelFunctionRow, kModelRowCount> ModelRows();
std::span<const MathFunctionRow, 6> MathRows(bool excel2007);

}  // namespace Ambrel::Xll
