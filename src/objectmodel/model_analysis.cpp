// Dependency collection and the model type table (see model_analysis.h).
#include "objectmodel/model_analysis.h"

namespace Ambrel::COMSDK {

// Sorts dependency reports into two matrices and maps model type texts to number pairs. Start
// makes and sizes new matrices and opens their fast update, Element files each report, and End
// closes the update, so Element belongs between the two. ProblemTypeOfText stands apart and uses
// no collector state.
void DependencyCollector::Start(int32_t constraintRows, int32_t columns, int32_t objectiveRow, bool withObjective) {
  m_objectiveRow = withObjective ? objectiveRow : -1;
  constraints = std::make_shared<DependencyMatrix>();
  constraints->Resize(constraintRows, columns);
  constraints->BeginFastUpdate();
  objective.reset();
  if (withObjective) {
    objective = std::make_shared<DependencyMatrix>();
    objective->Resize(1, columns);
    objective->BeginFastUpdate();
  }
}

void DependencyCollector::Element(int32_t row, int32_t column, int32_t code) {
  if (row < 0) return;
  if (row == m_objectiveRow) {
    if (objective) objective->Set(0, column, code);
    return;
  }
  // The objective takes up one of the check's rows, so rows after it move up by one: with the
  // objective at 2, row 1 stays 1 and row 3 becomes 2.
  if (constraints) constraints->Set(m_objectiveRow >= 0 && row > m_objectiveRow ? row - 1 : row, column, code);
}

void DependencyCollector::End() {
  if (constraints) constraints->EndFastUpdate();
  if (objective) objective->EndFastUpdate();
}

std::pair<int32_t, int32_t> ProblemTypeOfText(const std::wstring& text) {
  struct Row {
    const wchar_t* text;
    int32_t type, convex;
  };
  static const Row kRows[] = {
      {L"LP Convex", 1, 1},  {L"SOCP Convex", 8, 1}, {L"NLP Convex", 16, 1}, {L"QP Convex", 2, 1},
      {L"NLP NonCvx", 16, 2}, {L"QP NonCvx", 2, 2},  {L"NLP", 16, 0},        {L"QCP Convex", 4, 1},
      {L"QCP NonCvx", 4, 2},  {L"QCP", 4, 0},        {L"NSP", 32, 0},
  };
  // The whole text is compared, case included, so the plain "NLP" row cannot catch "NLP Convex".
  for (const Row& r : kRows)
    if (text == r.text) return {r.type, r.convex};
  return {0, 0};
}

}  // namespace Ambrel::COMSDK
