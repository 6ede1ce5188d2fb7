// Block edits through the macro interface (see block_edits.h).
#include "objectmodel/block_edits.h"

#include <cwctype>

namespace Ambrel::COMSDK {
namespace {

// Compares character by character in upper case, so "Sheet1" equals "SHEET1".
bool SameText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// The constraint count of the worksheet (solver_num, leading digits; 0 when missing).
int32_t ConstraintCount(ModelEditor& editor) {
  const std::optional<std::wstring> text = editor.NameText(L"solver_num");
  if (!text) return 0;
  int32_t n = 0;
  // Stops at the first character that is no digit: "12a" gives 12, and a text starting with a sign
  // or blank gives 0.
  for (wchar_t c : *text) {
    if (c < L'0' || c > L'9') break;
    // Tested before multiplying, so n cannot overflow: the largest value let through, 100000000,
    // becomes at most 1000000009, and a further digit then returns 0.
    if (n > 100000000) return 0;
    n = n * 10 + (c - L'0');
  }
  return n;
}

// The number must reach to the end of the text: "3" gives 3, "3x" gives nothing. A fraction is cut
// off, so "2.7" gives 2.
std::optional<int32_t> StoredInteger(const std::optional<std::wstring>& text) {
  if (!text || text->empty()) return std::nullopt;
  try {
    size_t used = 0;
    const double v = std::stod(*text, &used);
    if (used != text->size()) return std::nullopt;
    return static_cast<int32_t>(v);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// The edges are half open, so rectangles that merely touch do not overlap: columns 1 to 2 (left 1,
// width 2) and a rectangle with left 3 fail on 3 < 1 + 2.
bool CellRect::Overlaps(const CellRect& o) const {
  return SameText(sheet, o.sheet) && left < o.left + o.width && o.left < left + width && top < o.top + o.height &&
         o.top < top + height;
}

EditResult AddVariableBlock(ModelEditor& editor, const std::wstring& cells, const VariableBlockSettings& settings,
                            size_t n) {
  // The whole plan is checked before the first write, so refused settings leave the model
  // untouched.
  const BlockPlan plan = PlanVariableBlock(settings, n);
  if (!plan.ok()) return plan.error;
  // Taken before anything is added; the undo below relies on it to tell this call's entries from
  // older ones.
  const int32_t before = ConstraintCount(editor);
  if (editor.Add(cells, std::nullopt, std::nullopt) != 0) return L"Error in adding of a variable.";
  for (const BlockEntry& entry : plan.entries) {
    if (editor.Add(cells, entry.relation, entry.rightSide) == 0) continue;
    // Undo the entries this call appended (numbers above the count before it), then the block.
    for (int32_t k = ConstraintCount(editor); k > before; --k) {
      const std::wstring number = std::to_wstring(k);
      const std::optional<std::wstring> lhs = editor.NameText(L"solver_lhs" + number);
      if (lhs) editor.Delete(*lhs, StoredInteger(editor.NameText(L"solver_rel" + number)),
                             editor.NameText(L"solver_rhs" + number));
    }
    // The results of the undo calls are not looked at; the caller gets the error of the entry that
    // failed.
    editor.Delete(cells, std::nullopt, std::nullopt);
    // The message follows the relation code: up to 3 a bound, 4 to 6 an integer type, above that a
    // conic type.
    return entry.relation <= 3   ? L"Error in adding of a variable bound."
           : entry.relation <= 6 ? L"Error in adding of a variable integer type."
                                 : L"Error in adding of a variable conic type.";
  }
  return {};
}

EditResult DeleteVariableBlock(ModelEditor& editor, const std::wstring& cells,
                               const std::vector<std::wstring>& functionBlocks) {
  // Resolved before the first deletion, so a text that is no reference changes nothing.
  const std::optional<CellRect> block = editor.Rectangle(cells);
  if (!block) return L"Cannot delete a variable.";
  // Both sides are compared as external addresses, so different spellings of one reference still
  // match. Function blocks that do not resolve are left out.
  std::vector<std::wstring> functionAddresses;
  for (const std::wstring& f : functionBlocks)
    if (auto address = editor.ExternalAddress(f)) functionAddresses.push_back(*address);
  if (editor.Delete(cells, std::nullopt, std::nullopt) != 0) return L"Cannot delete a variable.";
  // Counting down keeps the numbers still to visit valid while a deletion renumbers those above.
  for (int32_t k = ConstraintCount(editor); k >= 1; --k) {
    const std::wstring number = std::to_wstring(k);
    const std::optional<std::wstring> lhs = editor.NameText(L"solver_lhs" + number);
    const std::optional<int32_t> relation = StoredInteger(editor.NameText(L"solver_rel" + number));
    if (!lhs || !relation) continue;
    const std::optional<CellRect> rect = editor.Rectangle(*lhs);
    // Sharing one cell with the block is enough; the entry need not lie wholly inside it.
    if (!rect || !rect->Overlaps(*block)) continue;
    const std::optional<std::wstring> address = editor.ExternalAddress(*lhs);
    bool isFunction = false;
    // An entry whose address cannot be found matches no function block and is removed like a
    // bound.
    for (const std::wstring& f : functionAddresses) isFunction = isFunction || (address && SameText(*address, f));
    if (isFunction) continue;
    editor.Delete(*lhs, relation, editor.NameText(L"solver_rhs" + number));
  }
  return {};
}

// Tested cell by cell because a function may span several variable blocks: A1:A4 lies on variables
// A1:A2 and A3:A4 together, though on neither alone.
bool LiesOnVariables(const CellRect& function, const std::vector<CellRect>& variables) {
  for (int32_t c = function.left; c < function.left + function.width; ++c)
    for (int32_t r = function.top; r < function.top + function.height; ++r) {
      bool inside = false;
      for (const CellRect& v : variables) inside = inside || (SameText(v.sheet, function.sheet) && v.Contains(c, r));
      if (!inside) return false;
    }
  // For an empty rectangle the loops check nothing, so the size test is what makes the answer
  // false.
  return function.width > 0 && function.height > 0;
}

EditResult AddObjective(ModelEditor& editor, const std::wstring& cell, int32_t solverType, double lower, double upper) {
  const std::optional<int32_t> goal = GoalOfSolverType(solverType);
  if (!goal) return L"Unknown solver type.";
  double target = 0;
  // Only goal 3 takes a target: bounds 5 and 5 give target 5, while the other goals pass 0.
  if (*goal == 3) {
    // Written as a negated equality so that a NaN bound is refused too.
    if (!(lower == upper) || lower == kMinusInfinity || lower == kPlusInfinity)
      return L"Lower and upper bound have to be equals and different from infinity.";
    target = upper;
  }
  if (editor.SetObjective(cell, *goal, target) != 0) return L"Error in adding of the objective function.";
  return {};
}

EditResult AddConstraint(ModelEditor& editor, const std::wstring& cells, const std::vector<double>& lower,
                         const std::vector<double>& upper, size_t n, int32_t& index) {
  const FunctionBounds bounds = ReadFunctionBounds(lower, upper, n, true);
  if (!bounds.ok()) return bounds.error;
  // Read before the addition: with 4 constraints present the new one gets number 5, whose model
  // index is 4. The index is handed out only once Add has succeeded.
  const int32_t count = ConstraintCount(editor);
  if (editor.Add(cells, bounds.relation, bounds.rightSide) != 0) return L"Error in adding of a constraint.";
  index = count;
  return {};
}

EditResult RemoveObjective(ModelEditor& editor) {
  // A model without an objective counts as success.
  if (!editor.NameText(L"solver_opt")) return {};
  return editor.DeleteName(L"solver_opt") ? EditResult() : EditResult(L"Cannot delete the objective function.");
}

EditResult RemoveConstraint(ModelEditor& editor, const std::wstring& cells, int32_t index) {
  // The hidden names count from 1 and the model index from 0, so index 4 reads solver_rel5 and
  // solver_rhs5.
  const std::wstring number = std::to_wstring(index + 1);
  const std::optional<int32_t> relation = StoredInteger(editor.NameText(L"solver_rel" + number));
  // A negative index or an unreadable relation is refused before anything is deleted.
  if (index < 0 || !relation) return L"Cannot delete a constraint.";
  if (editor.Delete(cells, relation, editor.NameText(L"solver_rhs" + number)) != 0) return L"Cannot delete a constraint.";
  return {};
}

}  // namespace Ambrel::COMSDK
