// What the model check tells the Model object: the dependency reports collected into a constraint
// matrix and an objective matrix, and the problem type and convexity read from the model type text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "objectmodel/dependency_matrix.h"

namespace Ambrel::COMSDK {

// Collects the check's dependency reports: row `objectiveRow` of the check (when the model has an
// objective) folds into row 0 of the objective matrix; the other rows, in their order, are the
// constraint matrix's rows. Both matrices are in fast-update mode from Start to End.
class DependencyCollector {
 public:
  void Start(int32_t constraintRows, int32_t columns, int32_t objectiveRow, bool withObjective);
  void Element(int32_t row, int32_t column, int32_t code);
  void End();

  std::shared_ptr<DependencyMatrix> constraints, objective;

 private:
  int32_t m_objectiveRow = -1;
};

// ProblemType and ProblemConvex for a model type text ("LP Convex" -> (1, 1), ...); (0, 0) for a
// text that matches none.
std::pair<int32_t, int32_t> ProblemTypeOfText(const std::wstring& text);

}  // namespace Ambrel::COMSDK
