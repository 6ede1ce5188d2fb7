// The hidden-name model format: the names that make up a model on a worksheet, how variable blocks
// and constraints are numbered, and the relation codes. Readers and writers of the model share it.
#pragma once

#include <cstdint>
#include <string>

namespace ModelFormat {

// Relation codes of solver_rel<n>; the solve core also accepts the penalty forms 9 to 11.
enum Relation : int32_t {
  kLessEqual = 1,
  kEqual = 2,
  kGreaterEqual = 3,
  kInteger = 4,
  kBinary = 5,
  kAllDifferent = 6,
  kCone = 7,
  kRotatedCone = 8,
  kPenaltyLessEqual = 9,
  kPenaltyEqual = 10,
  kPenaltyGreaterEqual = 11,
};

inline constexpr const wchar_t* kObjective = L"solver_opt";
inline constexpr const wchar_t* kGoal = L"solver_typ";  // 1 maximise, 2 minimise, 3 value of
inline constexpr const wchar_t* kTarget = L"solver_val";
inline constexpr const wchar_t* kConstraintCount = L"solver_num";
inline constexpr const wchar_t* kEngine = L"solver_eng";
inline constexpr const wchar_t* kAssumeLinear = L"solver_lin";
inline constexpr const wchar_t* kVersion = L"solver_ver";
inline constexpr double kFormatVersion = 7.0;

// The first variable block is "solver_adj", the next ones "solver_adj1", "solver_adj2" ...:
// block b (0-based) carries the number b, written only when it is not 0.
inline std::wstring BlockName(const wchar_t* base, int block) {
  return block == 0 ? std::wstring(base) : std::wstring(base) + std::to_wstring(block);
}
inline std::wstring VariableBlockName(int block) { return BlockName(L"solver_adj", block); }
inline std::wstring BlockCommentName(int block) { return BlockName(L"solver_var", block); }
inline std::wstring BlockReportName(int block) { return BlockName(L"solver_vir", block); }

// Constraints are numbered from 1: solver_lhs1, solver_rel1, solver_rhs1 ...
inline std::wstring ConstraintName(const wchar_t* base, int number) { return std::wstring(base) + std::to_wstring(number); }
inline std::wstring LeftSideName(int number) { return ConstraintName(L"solver_lhs", number); }
inline std::wstring RelationName(int number) { return ConstraintName(L"solver_rel", number); }
inline std::wstring RightSideName(int number) { return ConstraintName(L"solver_rhs", number); }
inline std::wstring ConstraintCommentName(int number) { return ConstraintName(L"solver_con", number); }
inline std::wstring ConstraintReportName(int number) { return ConstraintName(L"solver_cir", number); }

// The relation's word in a ZymCon formula and its text in the constraint list ("" for others).
inline const wchar_t* RelationWord(int32_t code) {
  static const wchar_t* const kWords[] = {L"<=", L"=", L">=", L"int", L"bin", L"dif", L"soc", L"src"};
  return code >= 1 && code <= 8 ? kWords[code - 1] : L"";
}

}  // namespace ModelFormat
