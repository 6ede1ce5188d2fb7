// Adding and removing variable and function blocks as a macro would: through the macro interface's
// SolvAdd, SolvDelete and SolvOK, behind the narrow ModelEditor seam so that the order of the calls
// and what a refusal leaves behind can be checked alone. Every refusal of the program's input comes
// before the first write; a failing write undoes what the same operation added before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objectmodel/block_rules.h"

namespace Ambrel::COMSDK {

// A reference's rectangle on its worksheet (columns and rows from 1).
struct CellRect {
  std::wstring sheet;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool Contains(int32_t column, int32_t row) const {
    return column >= left && column < left + width && row >= top && row < top + height;
  }
  bool Overlaps(const CellRect& other) const;  // on the same sheet (names compared without case)
};

// What the block edits need of the macro interface and of the problem's worksheet.
class ModelEditor {
 public:
  virtual ~ModelEditor() = default;
  // SolvAdd: a block (no relation), a bound or type (relation, right side for 1 to 3); 0 on success.
  virtual int32_t Add(const std::wstring& cells, std::optional<int32_t> relation, std::optional<double> rightSide) = 0;
  // SolvDelete with the relation and right side as the hidden names hold them; 0 on success.
  virtual int32_t Delete(const std::wstring& cells, std::optional<int32_t> relation,
                         const std::optional<std::wstring>& rightSide) = 0;
  // SolvOK with the set cell, the goal and the target value, nothing else; 0 on success.
  virtual int32_t SetObjective(const std::wstring& cell, int32_t goal, double valueOf) = 0;
  // The refers-to text of a hidden name of the worksheet without its "=", or nothing.
  virtual std::optional<std::wstring> NameText(const std::wstring& name) = 0;
  virtual bool DeleteName(const std::wstring& name) = 0;
  // The rectangle and the external address of a reference; nothing when it is no reference.
  virtual std::optional<CellRect> Rectangle(const std::wstring& reference) = 0;
  virtual std::optional<std::wstring> ExternalAddress(const std::wstring& reference) = 0;
};

// Empty on success, else the error text.
using EditResult = std::wstring;

// A variable block over `cells` (n cells) with its bounds and types.
EditResult AddVariableBlock(ModelEditor& editor, const std::wstring& cells, const VariableBlockSettings& settings,
                            size_t n);
// Removes the block and the bound, integer and cone entries on its cells; an entry whose left side
// is one of `functionBlocks` (references of the problem's function blocks) is a constraint of the
// model and stays.
EditResult DeleteVariableBlock(ModelEditor& editor, const std::wstring& cells,
                               const std::vector<std::wstring>& functionBlocks);

// Whether every cell of `function` lies in one of `variables` (such a block is a bound, which the
// variable blocks carry).
bool LiesOnVariables(const CellRect& function, const std::vector<CellRect>& variables);

// The objective: the goal from the Solver type, the target from the bounds for a feasibility goal.
EditResult AddObjective(ModelEditor& editor, const std::wstring& cell, int32_t solverType, double lower, double upper);
// A constraint block; its model index (the constraint number less 1) into `index`.
EditResult AddConstraint(ModelEditor& editor, const std::wstring& cells, const std::vector<double>& lower,
                         const std::vector<double>& upper, size_t n, int32_t& index);
// Removes the objective (its hidden name) or the constraint of model index `index`, whose relation
// and right side are read from the hidden names.
EditResult RemoveObjective(ModelEditor& editor);
EditResult RemoveConstraint(ModelEditor& editor, const std::wstring& cells, int32_t index);

}  // namespace Ambrel::COMSDK
