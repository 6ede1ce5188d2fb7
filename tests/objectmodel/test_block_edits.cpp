// Block edits against an in-memory model of the hidden names that behaves as the macro interface
// does (SolvAdd appends, SolvDelete finds and renumbers): the calls made, and what a refused or
// failed edit leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>

#include "objectmodel/block_edits.h"

namespace Ambrel::COMSDK {
namespace {

// Tests the edits of variable blocks, objectives and constraints by running them on FakeModel, an
// in-memory ModelEditor. The fake keeps blocks, entries and the objective, and logs its add,
// delete and objective calls, so a test can check both the resulting state and that a refused edit
// made no call. Entries are read back through NameText under names numbered from 1, and failAddAt
// makes one chosen Add fail so that the rollback can be observed.
constexpr double P = kPlusInfinity, M = kMinusInfinity;

// One stored constraint. Equality compares all three fields, so an entry without a right side
// differs from one whose text is "0"; std::find in Delete relies on this. GoogleTest calls PrintTo
// to show an entry when a check fails.
struct Entry {
  std::wstring lhs;
  int32_t relation;
  std::optional<std::wstring> rhs;
  bool operator==(const Entry&) const = default;
  friend void PrintTo(const Entry& e, std::ostream* os) {
    *os << std::string(e.lhs.begin(), e.lhs.end()) << " " << e.relation << " "
        << (e.rhs ? std::string(e.rhs->begin(), e.rhs->end()) : "-");
  }
};

std::wstring Upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

class FakeModel : public ModelEditor {
 public:
  std::vector<std::wstring> blocks;
  std::vector<Entry> entries;
  std::optional<std::wstring> objective;
  int failAddAt = -1;  // the call number (from 0) of Add that fails
  int adds = 0;
  std::vector<std::wstring> calls;

  int32_t Add(const std::wstring& cells, std::optional<int32_t> relation, std::optional<double> rhs) override {
    calls.push_back(L"add " + cells + (relation ? L" " + std::to_wstring(*relation) : L""));
    // The count advances on a failing call too, and the call is logged although it stores nothing.
    // With failAddAt 1, call 0 succeeds and call 1 returns the error.
    if (adds++ == failAddAt) return 1;
    // Without a relation the cells are a variable block, with one they are the left side of an
    // entry. The right side is kept as text, so 10.0 is stored as "10".
    if (!relation) {
      blocks.push_back(cells);
    } else {
      entries.push_back({cells, *relation, rhs ? std::optional(Number(*rhs)) : std::nullopt});
    }
    return 0;
  }
  int32_t Delete(const std::wstring& cells, std::optional<int32_t> relation,
                 const std::optional<std::wstring>& rhs) override {
    calls.push_back(L"delete " + cells + (relation ? L" " + std::to_wstring(*relation) : L""));
    if (!relation) {
      auto it = std::find(blocks.begin(), blocks.end(), cells);
      if (it == blocks.end()) return 1;
      blocks.erase(it);
      return 0;
    }
    // Relations above 3 are matched against an entry with no right side, whatever the caller
    // passes; for the others the text must be equal. Erasing moves the later entries down, so
    // their numbers in NameText drop by one.
    auto it = std::find(entries.begin(), entries.end(), Entry{cells, *relation, *relation <= 3 ? rhs : std::nullopt});
    if (it == entries.end()) return 1;
    entries.erase(it);
    return 0;
  }
  int32_t SetObjective(const std::wstring& cell, int32_t goal, double valueOf) override {
    calls.push_back(L"ok " + cell + L" " + std::to_wstring(goal) + L" " + Number(valueOf));
    objective = cell;
    return 0;
  }
  std::optional<std::wstring> NameText(const std::wstring& name) override {
    if (name == L"solver_num") return std::to_wstring(entries.size());
    if (name == L"solver_opt") return objective;
    for (const wchar_t* key : {L"solver_lhs", L"solver_rel", L"solver_rhs"}) {
      if (name.rfind(key, 0) != 0) continue;
      // The three keys are ten characters long, so the number starts at position 10: solver_rhs2
      // gives 2, which is entries[1].
      const size_t k = std::stoul(name.substr(10));
      if (k < 1 || k > entries.size()) return std::nullopt;
      const Entry& e = entries[k - 1];
      // Position 7 sets lhs apart from rel and rhs, and position 8 then tells rel from rhs.
      if (key[7] == L'l') return e.lhs;
      if (key[8] == L'e') return std::to_wstring(e.relation);
      return e.rhs;
    }
    return std::nullopt;
  }
  bool DeleteName(const std::wstring& name) override {
    if (name != L"solver_opt") return false;
    objective.reset();
    return true;
  }
  // References of the form Sheet!A1:B5 (one or two letters... one letter columns here).
  std::optional<CellRect> Rectangle(const std::wstring& reference) override {
    const size_t bang = reference.find(L'!');
    if (bang == std::wstring::npos) return std::nullopt;
    std::wstring cells = Upper(reference.substr(bang + 1));
    cells.erase(std::remove(cells.begin(), cells.end(), L'$'), cells.end());
    const size_t colon = cells.find(L':');
    // A single cell serves as both corners; substr(0, npos) takes the whole text. For S!B4:D4 the
    // result is column 2, row 4, width 4 - 2 + 1 = 3 and height 4 - 4 + 1 = 1.
    const std::wstring a = cells.substr(0, colon), b = colon == std::wstring::npos ? a : cells.substr(colon + 1);
    CellRect r{reference.substr(0, bang), a[0] - L'A' + 1, std::stoi(a.substr(1)), 0, 0};
    r.width = b[0] - a[0] + 1;
    r.height = std::stoi(b.substr(1)) - r.top + 1;
    return r;
  }
  std::optional<std::wstring> ExternalAddress(const std::wstring& reference) override {
    // Brings different spellings to one form, sheet name included: s!$a$1:$a$3 becomes S!A1:A3.
    std::wstring s = Upper(reference);
    s.erase(std::remove(s.begin(), s.end(), L'$'), s.end());
    return s;
  }

  static std::wstring Number(double x) {
    // std::to_wstring writes six decimals, so 1425 comes as 1425.000000. The zeros go first and
    // then the bare point; the point keeps the first trim from eating into the zeros of a number
    // like 10.
    std::wstring s = std::to_wstring(x);
    s.erase(s.find_last_not_of(L'0') + 1);
    if (s.back() == L'.') s.pop_back();
    return s;
  }
};

VariableBlockSettings Settings(std::vector<double> lower, std::vector<double> upper, int32_t integerType = 0) {
  // The count is taken before `lower` is moved from in the return. The four other vectors get the
  // same length, with zeros in the last three.
  const size_t n = lower.size();
  return {std::move(lower), std::move(upper), std::vector<int32_t>(n, integerType), std::vector<int32_t>(n, 0),
          std::vector<int32_t>(n, 0), std::vector<int32_t>(n, 0)};
}

TEST(VariableBlockEdits, AddsTheBlockThenItsBoundAndType) {
  FakeModel model;
  EXPECT_EQ(AddVariableBlock(model, L"S!B4:D4", Settings({0, 0, 0}, {P, P, P}, 1), 3), L"");
  EXPECT_EQ(model.blocks, std::vector<std::wstring>{L"S!B4:D4"});
  EXPECT_EQ(model.entries, (std::vector<Entry>{{L"S!B4:D4", 3, L"0"}, {L"S!B4:D4", 4, std::nullopt}}));
}

TEST(VariableBlockEdits, RefusedOrFailedBlocksLeaveTheModelAsItWas) {
  FakeModel start;
  start.blocks = {L"S!A1:A2"};
  start.entries = {{L"S!B4", 1, L"10"}, {L"S!F1", 3, L"0"}};
  // A refusal of the input: no call at all.
  FakeModel refused = start;
  EXPECT_EQ(AddVariableBlock(refused, L"S!B4:D4", Settings({0, 1, 0}, {P, P, P}), 3),
            L"Invalid values for upper or lower bounds.");
  EXPECT_TRUE(refused.calls.empty());
  // A write that fails part way: the entries this call added and its block are taken back; the
  // constraint already on B4 stays.
  for (int failAt : {0, 1, 2}) {
    FakeModel failed = start;
    // Add number 0 writes the block, 1 its bound and 2 its integer type, so each round stops at a
    // later stage and has more to take back.
    failed.failAddAt = failAt;
    const EditResult r = AddVariableBlock(failed, L"S!B4:D4", Settings({0, 0, 0}, {P, P, P}, 2), 3);
    EXPECT_EQ(r, failAt == 0   ? L"Error in adding of a variable."
                 : failAt == 1 ? L"Error in adding of a variable bound."
                               : L"Error in adding of a variable integer type.");
    EXPECT_EQ(failed.blocks, start.blocks) << failAt;
    EXPECT_EQ(failed.entries, start.entries) << failAt;
  }
}

TEST(VariableBlockEdits, DeleteTakesTheBlocksOwnEntriesOnly) {
  FakeModel model;
  model.blocks = {L"S!A1:B5", L"S!C1"};
  model.entries = {
      {L"S!A1:B5", 3, L"0"},         // the block's bound
      {L"S!C1", 1, L"4"},            // another block's bound
      {L"S!A1:A3", 1, L"S!F1:F3"},   // a function block of the problem on the same cells
      {L"T!A1:B5", 4, std::nullopt}, // the same address on another sheet
      {L"S!A2", 4, std::nullopt},    // an integer type on one of its cells
  };
  // The list names a function block in another spelling than the stored S!A1:A3, and that entry
  // must still be kept. The entry on S!A2 also lies within A1:B5 but is not listed, so it goes
  // with the block.
  EXPECT_EQ(DeleteVariableBlock(model, L"S!A1:B5", {L"s!$a$1:$a$3"}), L"");
  EXPECT_EQ(model.blocks, std::vector<std::wstring>{L"S!C1"});
  EXPECT_EQ(model.entries, (std::vector<Entry>{{L"S!C1", 1, L"4"}, {L"S!A1:A3", 1, L"S!F1:F3"}, {L"T!A1:B5", 4, std::nullopt}}));
  // A block that is not in the model.
  EXPECT_EQ(DeleteVariableBlock(model, L"S!Z9", {}), L"Cannot delete a variable.");
}

TEST(FunctionBlockEdits, ConstraintsOnVariableCellsOnly) {
  // The numbers are column, row, width and height, so {1, 1, 2, 5} is A1:B5.
  const std::vector<CellRect> variables = {{L"S", 1, 1, 2, 5}};
  EXPECT_TRUE(LiesOnVariables({L"S", 1, 1, 1, 3}, variables));   // A1:A3 in A1:B5
  EXPECT_FALSE(LiesOnVariables({L"S", 1, 1, 1, 6}, variables));  // A1:A6 leaves it
  EXPECT_FALSE(LiesOnVariables({L"T", 1, 1, 1, 3}, variables));  // another sheet
  EXPECT_TRUE(LiesOnVariables({L"s", 1, 1, 1, 3}, variables));   // sheet names without case
}

TEST(FunctionBlockEdits, ObjectiveGoalAndTarget) {
  FakeModel model;
  // Solver types 1 and 2 change places on the way to the goal, 1 giving 2 and 2 giving 1, with 0
  // as the target. Type 3 stays 3 and passes the common bound, here 1425.
  EXPECT_EQ(AddObjective(model, L"S!F5", 1, M, P), L"");
  EXPECT_EQ(AddObjective(model, L"S!F5", 2, M, P), L"");
  EXPECT_EQ(AddObjective(model, L"S!F5", 3, 1425, 1425), L"");
  EXPECT_EQ(model.calls, (std::vector<std::wstring>{L"ok S!F5 2 0", L"ok S!F5 1 0", L"ok S!F5 3 1425"}));
  model.calls.clear();
  EXPECT_EQ(AddObjective(model, L"S!F5", 3, 1, 2), L"Lower and upper bound have to be equals and different from infinity.");
  EXPECT_EQ(AddObjective(model, L"S!F5", 3, P, P), L"Lower and upper bound have to be equals and different from infinity.");
  EXPECT_EQ(AddObjective(model, L"S!F5", 0, M, P), L"Unknown solver type.");
  EXPECT_TRUE(model.calls.empty());
  EXPECT_EQ(RemoveObjective(model), L"");
  EXPECT_FALSE(model.objective);
}

TEST(FunctionBlockEdits, ConstraintAddedAndRemovedByItsStoredRelation) {
  FakeModel model;
  model.entries = {{L"S!A1", 3, L"1"}};
  int32_t index = -1;
  EXPECT_EQ(AddConstraint(model, L"S!E8:E10", {M, M, M}, {10, 10, 10}, 3, index), L"");
  // The index counts from 0: one entry was there before, so the new one is at 1, the position
  // RemoveConstraint is given below.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(model.entries.back(), (Entry{L"S!E8:E10", 1, L"10"}));
  EXPECT_EQ(AddConstraint(model, L"S!E8", {1}, {10}, 1, index), L"Invalid values for upper or lower bounds.");
  // adds already holds the number of the next Add, so exactly that call fails and the two entries
  // stay.
  model.failAddAt = model.adds;
  EXPECT_EQ(AddConstraint(model, L"S!E9", {2}, {2}, 1, index), L"Error in adding of a constraint.");
  EXPECT_EQ(model.entries.size(), 2u);
  // The stored relation and right side identify the entry, whatever bounds a program holds.
  model.entries[1] = {L"S!E8:E10", 2, L"S!G8:G10"};
  EXPECT_EQ(RemoveConstraint(model, L"S!E8:E10", 1), L"");
  EXPECT_EQ(model.entries, (std::vector<Entry>{{L"S!A1", 3, L"1"}}));
  EXPECT_EQ(RemoveConstraint(model, L"S!E8:E10", 1), L"Cannot delete a constraint.");
}

}  // namespace
}  // namespace Ambrel::COMSDK
