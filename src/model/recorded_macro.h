// The macro texts the Solver Parameters dialog gives the spreadsheet's macro recorder: calls of
// the macro interface (SolverOK, SolverAdd, SolverDelete, SolverReset) that replay the user's
// edits. Procedure and argument names come from the string table. Every quoted argument has its
// own double quotes doubled, so that a sheet name, comment or formula holding one replays as typed.
#pragma once

#include <cstdint>
#include <string>

namespace RecordedMacro {

// SolverOK with the dialog's model; an empty setCell records only ByChange and Engine. valueOf is
// a number text in the macro language's form ("." decimals); empty records 0.
struct SolverOk {
  std::wstring setCell;
  int goal = 1;  // 1 Max, 2 Min, 3 Value Of
  std::wstring valueOf;
  std::wstring byChange;
  int engine = 1;
};
std::wstring SolverOkText(const SolverOk& call);

std::wstring ResetText();
std::wstring AddBlockText(const std::wstring& reference, const std::wstring& comment);
std::wstring DeleteBlockText(const std::wstring& reference);
std::wstring AddConstraintText(const std::wstring& leftSide, int32_t relation, const std::wstring& rightSide,
                               const std::wstring& comment);
std::wstring DeleteConstraintText(const std::wstring& leftSide, int32_t relation, const std::wstring& rightSide);

}  // namespace RecordedMacro
