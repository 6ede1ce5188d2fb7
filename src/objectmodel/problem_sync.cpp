// Problem::SyncFromNames: the variable and function blocks rebuilt from the hidden names and
// from the solve core's reading of the same model (see model_plan.h).
#include <afx.h>

#include <algorithm>
#include <optional>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_names.h"
#include "hostbridge/excel_range.h"
#include "modelformat/name_reads.h"
#include "objectmodel/enumerations.h"
#include "objectmodel/macro_model_editor.h"
#include "objectmodel/problem.h"
#include "solve/model_reader.h"
#include "solve/model_structures.h"
#include "solve/solve_context.h"

namespace Ambrel::COMSDK {

namespace {

ModelPlanApplier g_applier = nullptr;

// Sets a flag for the life of a block and puts its previous value back.
class CVarFuncFlag {
 public:
  explicit CVarFuncFlag(bool& flag) : m_flag(flag), m_previous(flag) { flag = true; }
  CVarFuncFlag(const CVarFuncFlag&) = delete;
  CVarFuncFlag& operator=(const CVarFuncFlag&) = delete;
  virtual ~CVarFuncFlag() { m_flag = m_previous; }

 private:
  bool& m_flag;
  bool m_previous;
};

// The solve core holds the model from RunProblemInExcel until this guard lets it go, on every
// path out of the synchronisation.
class CProblemReading {
 public:
  explicit CProblemReading(bool run) : m_running(run) {
    if (m_running) m_read = RunProblemInExcel();
  }
  // Whether the solve core holds the model (it may refuse one it cannot read).
  bool Holds() const { return m_read; }
  CProblemReading(const CProblemReading&) = delete;
  CProblemReading& operator=(const CProblemReading&) = delete;
  ~CProblemReading() {
    if (!m_running) return;
    try {
      StopProblemInExcel();
    } catch (...) {
    }
  }

 private:
  bool m_running;
  bool m_read = true;
};

std::wstring Without(const CString& text) {
  std::wstring s = text.GetString();
  if (!s.empty() && s[0] == L'=') s.erase(0, 1);
  return s;
}

// The cells of a reference text ("=Sheet1!$B$4:$D$4").
int32_t CellsOf(const std::wstring& refersTo) {
  Excel::CExcelRange range = Excel::g_excelApp.GetRange(Without(refersTo.c_str()).c_str());
  return range.GetCells().GetCount();
}

// The display text of a name's reference; empty when the name is missing or anything fails.
std::wstring DisplayOf(Excel::CExcelWorksheet& sheet, const std::wstring& name) {
  try {
    Excel::CExcelName item;
    if (!sheet.GetNames().TryGetItem(name.c_str(), item)) return {};
    return Excel::g_excelApp.FormatReference(item.GetRefersTo().GetString(), sheet).GetString();
  } catch (...) {
    return {};
  }
}

}  // namespace

void SetModelPlanApplier(ModelPlanApplier applier) { g_applier = applier; }
ModelPlanApplier GetModelPlanApplier() { return g_applier; }

int32_t BlockOfPosition(const std::vector<VariableBlockPlan>& blocks, int32_t position, int32_t* offset) {
  int32_t start = 0;
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (position >= start && position < start + blocks[k].size) {
      if (offset != nullptr) *offset = start;
      return static_cast<int32_t>(k);
    }
    start += blocks[k].size;
  }
  return -1;
}

void FillVariableBounds(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& map,
                        const std::vector<double>& lower, const std::vector<double>& upper,
                        const std::vector<int32_t>& types) {
  size_t offset = 0;
  for (VariableBlockPlan& block : blocks) {
    const size_t s = static_cast<size_t>(std::max(0, block.size));
    block.upper.assign(s, kPlusInfinity);
    block.lower.assign(s, kMinusInfinity);
    block.integerType.assign(s, 0);
    for (size_t j = 0; j < s; ++j) {
      if (offset + j >= map.size()) break;
      const int32_t d = map[offset + j];
      if (d < 0) continue;
      const size_t index = static_cast<size_t>(d);
      if (index < upper.size()) block.upper[j] = upper[index];
      if (index < lower.size()) block.lower[j] = lower[index];
      if (index < types.size()) block.integerType[j] = types[index];
    }
    offset += s;
  }
}

namespace {

// The element of the solve-core variable `member` in its block; false when it has none.
bool Locate(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& inverse, int32_t member,
            VariableBlockPlan** block, size_t* element) {
  if (member < 0 || static_cast<size_t>(member) >= inverse.size()) return false;
  int32_t offset = 0;
  const int32_t k = BlockOfPosition(blocks, inverse[static_cast<size_t>(member)], &offset);
  if (k < 0) return false;
  *block = &blocks[static_cast<size_t>(k)];
  *element = static_cast<size_t>(inverse[static_cast<size_t>(member)] - offset);
  return true;
}

void Fit(std::vector<int32_t>& vector, int32_t size) {
  if (vector.size() != static_cast<size_t>(size)) vector.assign(static_cast<size_t>(std::max(0, size)), 0);
}

}  // namespace

void MarkCones(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& inverse,
               const std::vector<int32_t>& kinds, const std::vector<int32_t>& starts,
               const std::vector<int32_t>& members) {
  for (size_t c = 0; c + 1 < starts.size() && c < kinds.size(); ++c) {
    const int32_t from = std::max(0, starts[c]);
    const int32_t to = std::min(static_cast<int32_t>(members.size()), starts[c + 1]);
    for (int32_t e = from; e < to; ++e) {
      VariableBlockPlan* block = nullptr;
      size_t element = 0;
      if (!Locate(blocks, inverse, members[static_cast<size_t>(e)], &block, &element)) continue;
      Fit(block->coneType, block->size);
      Fit(block->coneIndex, block->size);
      const bool first = e == from;
      const bool secondOrder = kinds[c] == 1;
      block->coneType[element] = first ? (secondOrder ? Cone_Type_SOC_Start : Cone_Type_SRC_Start)
                                       : (secondOrder ? Cone_Type_SOC : Cone_Type_SRC);
      block->coneIndex[element] = static_cast<int32_t>(c + 1);
    }
  }
}

void MarkAlldifferent(std::vector<VariableBlockPlan>& blocks, const std::vector<int32_t>& inverse,
                      const std::vector<int32_t>& starts, const std::vector<int32_t>& members) {
  for (size_t g = 0; g + 1 < starts.size(); ++g) {
    const int32_t from = std::max(0, starts[g]);
    const int32_t to = std::min(static_cast<int32_t>(members.size()), starts[g + 1]);
    for (int32_t e = from; e < to; ++e) {
      VariableBlockPlan* block = nullptr;
      size_t element = 0;
      if (!Locate(blocks, inverse, members[static_cast<size_t>(e)], &block, &element)) continue;
      Fit(block->groupIndex, block->size);
      if (block->integerType.size() != static_cast<size_t>(block->size)) Fit(block->integerType, block->size);
      block->integerType[element] = Integer_Type_Alldifferent;
      block->groupIndex[element] = static_cast<int32_t>(g + 1);
    }
  }
}

bool ShowRightSide(int32_t c, std::vector<double>& lower, std::vector<double>& upper) {
  SolveContext* context = GetSolveContext();
  const ConstraintTable* table = context ? ListModelFunctions(nullptr, nullptr) : nullptr;
  if (!table || c < 0 || static_cast<size_t>(c) >= table->entries.size()) return false;
  const ConstraintEntry& entry = table->entries[static_cast<size_t>(c)];
  if (!(entry.flags & kEntryRhsOnVariables) || entry.cells <= 0) return false;
  std::vector<double> values(static_cast<size_t>(entry.cells));
  if (!RightSideValues(*context, entry, values.data())) return false;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k < lower.size() && lower[k] > kMinusInfinity) lower[k] = values[k];
    if (k < upper.size() && upper[k] < kPlusInfinity) upper[k] = values[k];
  }
  return true;
}

void ChooseCurrentBlocks(ModelPlan& plan) {
  plan.currentDecision = plan.variables.empty() ? -1 : 0;
  plan.currentConstraint = -1;
  plan.currentObjective = -1;
  for (size_t i = 0; i < plan.functions.size(); ++i) {
    if (plan.functions[i].key == L"solver_opt")
      plan.currentObjective = static_cast<int32_t>(i);
    else
      plan.currentConstraint = static_cast<int32_t>(i);
  }
}

// The block of constraint c (0-based) from its names, with open bounds; none when the names are
// missing or the host cannot show the cells.
std::optional<FunctionBlockPlan> Problem::ConstraintBlock(int32_t c, bool rightSideFollowsVariables) {
  try {
    const std::wstring number = std::to_wstring(c + 1);
    Excel::CExcelName lhs, rel;
    if (!m_worksheet.GetNames().TryGetItem((L"solver_lhs" + number).c_str(), lhs) ||
        !m_worksheet.GetNames().TryGetItem((L"solver_rel" + number).c_str(), rel))
      return std::nullopt;
    FunctionBlockPlan block;
    block.key = L"solver_lhs" + number;
    block.reference = Excel::g_excelApp.FormatReference(lhs.GetRefersTo().GetString(), m_worksheet).GetString();
    if (rightSideFollowsVariables) block.rhsReference = DisplayOf(m_worksheet, L"solver_rhs" + number);
    block.modelIndex = c;
    block.size = CellsOf(lhs.GetRefersTo().GetString());
    block.upper.assign(static_cast<size_t>(block.size), kPlusInfinity);
    block.lower.assign(static_cast<size_t>(block.size), kMinusInfinity);
    return block;
  } catch (Excel::CComException&) {
    return std::nullopt;
  }
}

void Problem::SyncFromNames(bool run) {
  CActiveWorksheet active(*this);
  CVarFuncFlag flag(synchronising);
  ModelPlan plan;

  // Variable blocks: solver_adj (optional), then solver_adj1, solver_adj2, ... without gaps.
  for (int i = 0;; ++i) {
    const std::wstring name = i == 0 ? std::wstring(L"solver_adj") : L"solver_adj" + std::to_wstring(i);
    Excel::CExcelName item;
    if (!m_worksheet.GetNames().TryGetItem(name.c_str(), item)) {
      if (i == 0) continue;
      break;
    }
    VariableBlockPlan block;
    block.reference = item.GetRefersTo().GetString();
    block.size = CellsOf(block.reference);
    plan.variables.push_back(std::move(block));
  }
  int32_t n = 0;
  for (const VariableBlockPlan& block : plan.variables) n += block.size;
  variableOrderInverse.assign(static_cast<size_t>(n), 0);
  variableOrderMap.assign(static_cast<size_t>(n), 0);

  {
    CProblemReading reading(run);
    // The solve core's own counts; every vector it fills is sized from them. A model the core
    // could not read gives blocks from the names alone, with open bounds.
    const bool holds = reading.Holds();
    const int32_t m = holds ? std::max(0, GetProblemInfo(0)) : 0;
    const int32_t r = holds ? std::max({0, GetProblemRowCount(), GetProblemInfo(1)}) : 0;
    const VariableArea* area = nullptr;
    if (n != 0 && (!holds || GetVariableOrder(n, variableOrderMap.data(), variableOrderInverse.data(), &area) == 0))
      std::fill(variableOrderMap.begin(), variableOrderMap.end(), -1);
    for (int32_t& d : variableOrderMap)
      if (d < 0 || d >= m) d = -1;  // outside the core's variables: no bounds from it
    std::vector<double> varUpper(static_cast<size_t>(m)), varLower(static_cast<size_t>(m));
    std::vector<double> rowUpper(static_cast<size_t>(r) + 1), rowLower(static_cast<size_t>(r) + 1);
    std::vector<int32_t> types(static_cast<size_t>(m));
    if (m > 0 || r > 0) {
      GetProblemBounds(varUpper.data(), varLower.data(), rowUpper.data(), rowLower.data());
      GetProblemVarTypes(types.data());
    }
    FillVariableBounds(plan.variables, variableOrderMap, varLower, varUpper, types);
    // Inverse entries beyond the model's positions are dropped before they are used.
    std::vector<int32_t> inverse(static_cast<size_t>(m), -1);
    for (int32_t position = 0; position < n; ++position) {
      const int32_t d = variableOrderMap[static_cast<size_t>(position)];
      if (d >= 0) inverse[static_cast<size_t>(d)] = position;
    }
    const int32_t coneGroups = holds ? GetProblemInfo(5) : 0, coneMembers = holds ? GetProblemInfo(6) : 0;
    if (coneGroups > 0 && coneMembers > 0) {
      std::vector<int32_t> kinds(static_cast<size_t>(coneGroups) + 1), starts(static_cast<size_t>(coneGroups) + 1);
      std::vector<int32_t> members(static_cast<size_t>(coneMembers));
      // The core fills one start per group; the end of the last group is the member count.
      starts[static_cast<size_t>(coneGroups)] = coneMembers;
      if (GetProblemConeStructure(kinds.data(), starts.data(), members.data()) != 0)
        MarkCones(plan.variables, inverse, kinds, starts, members);
    }
    const int32_t groups = holds ? GetProblemInfo(3) : 0, groupMembers = holds ? GetProblemInfo(4) : 0;
    if (groups > 0 && groupMembers > 0) {
      std::vector<int32_t> starts(static_cast<size_t>(groups) + 1), members(static_cast<size_t>(groupMembers));
      if (GetProblemAlldifferentGroups(starts.data(), members.data()) != 0)
        MarkAlldifferent(plan.variables, inverse, starts, members);
    }

    // Constraint blocks: every function row of the table but the objective's (known by its flag,
    // not by being last: a model without objective keeps its last constraint).
    const int32_t count = holds ? std::max(0, CountModelFunctions()) : 0;
    std::vector<int32_t> indexes(static_cast<size_t>(count)), depends(static_cast<size_t>(count));
    const ConstraintTable* table = count > 0 ? ListModelFunctions(indexes.data(), depends.data()) : nullptr;
    int32_t rowOffset = 0;
    for (int32_t j = 0; table != nullptr && j < count; ++j) {
      const int32_t c = indexes[static_cast<size_t>(j)];
      if (c < 0 || static_cast<size_t>(c) >= table->entries.size()) continue;
      const ConstraintEntry& entry = table->entries[static_cast<size_t>(c)];
      if (entry.flags & 0x08) continue;  // the objective's row
      std::optional<FunctionBlockPlan> block = ConstraintBlock(c, depends[static_cast<size_t>(j)] != 0);
      if (!block) {
        rowOffset += std::max(0, entry.cells);
        continue;
      }
      for (int32_t e = 0; e < block->size; ++e) {
        const size_t row = static_cast<size_t>(rowOffset + e);
        if (row < rowUpper.size()) block->upper[static_cast<size_t>(e)] = rowUpper[row];
        if (row < rowLower.size()) block->lower[static_cast<size_t>(e)] = rowLower[row];
      }
      if (!block->rhsReference.empty()) ShowRightSide(c, block->lower, block->upper);
      rowOffset += block->size;
      plan.functions.push_back(std::move(*block));
    }
    // A model the core could not read (without variables or objective, say) still shows its
    // constraints, with open bounds, so that a program can see and remove them; a bound of the
    // variables stays theirs, as the core's table keeps it apart.
    if (!holds) {
      CMacroModelEditor editor(m_worksheet);
      std::vector<CellRect> variableCells;
      for (const VariableBlockPlan& block : plan.variables)
        if (std::optional<CellRect> rect = editor.Rectangle(block.reference)) variableCells.push_back(*rect);
      const int32_t stored = static_cast<int32_t>(GetNameNumber(L"solver_num", m_worksheet, 0));
      for (int32_t c = 0; c < stored; ++c) {
        std::optional<FunctionBlockPlan> block = ConstraintBlock(c, false);
        if (!block) continue;
        const std::optional<CellRect> rect = editor.Rectangle(block->reference);
        if (rect && LiesOnVariables(*rect, variableCells)) continue;
        plan.functions.push_back(std::move(*block));
      }
    }
  }

  // The objective block.
  try {
    const std::wstring objective = DisplayOf(m_worksheet, L"solver_opt");
    if (!objective.empty()) {
      FunctionBlockPlan block;
      block.key = L"solver_opt";
      block.reference = objective;
      block.size = 1;
      if (GetNameNumber(L"solver_typ", m_worksheet, 0) == 3) {
        const double target = GetNameNumber(L"solver_val", m_worksheet, 0);
        block.lower = {target};
        block.upper = {target};
      } else {
        block.lower = {kMinusInfinity};
        block.upper = {kPlusInfinity};
      }
      plan.functions.push_back(std::move(block));
    }
  } catch (...) {
    // No objective block.
  }

  ChooseCurrentBlocks(plan);
  currentDecision = plan.currentDecision;
  currentConstraint = plan.currentConstraint;
  currentObjective = plan.currentObjective;
  lastPlan = plan;
  if (g_applier != nullptr) g_applier(*this, lastPlan);
}

}  // namespace Ambrel::COMSDK
