// The Problem page of the engine options dialogs (see problem_page.h).
#include "dialogs/options/problem_page.h"

#include "modelformat/run_in_excel.h"
#include "solve/engine_list.h"
#include "solve/solve_context.h"

namespace {

constexpr int32_t kNoLimit = 2147483647;
constexpr UINT kProblemTemplate = 115;
constexpr int kCountControls[4] = {1118, 1119, 1120, 1121};
constexpr int kLimitControls[4] = {1122, 1123, 1124, 1125};

CString LimitText(int32_t limit) {
  if (limit == kNoLimit) return CString(L"Unlimited");
  CString text;
  text.Format(L"%d", limit);
  return text;
}

}  // namespace

CTabProblem::CTabProblem(const CEngineInfo& engine) : CTabPage(kProblemTemplate) {
  const int32_t limits[4] = {engine.m_maxVariables, engine.m_maxConstraints, engine.m_thirdLimit,
                             engine.m_maxIntegers};
  for (int i = 0; i < 4; ++i) m_limits[i] = LimitText(limits[i]);
}

void CTabProblem::ReadCounts() {
  for (int32_t& count : m_counts) count = 0;
  // A failed set-up leaves an older buffer behind: only a run that answered 0 counts.
  try {
    if (Ambrel::RunInExcel(10) != 0) return;
  } catch (...) {
    return;  // no spreadsheet to ask: nothing can be set up
  }
  if (const auto* sizes = static_cast<const int32_t*>(GetSolveBuffer(0)))
    for (int i = 0; i < 4; ++i) m_counts[i] = sizes[i];
}

BOOL CTabProblem::OnInitDialog() {
  CTabPage::OnInitDialog();
  ReadCounts();
  UpdateData(FALSE);
  return TRUE;
}

void CTabProblem::DoDataExchange(CDataExchange* dx) {
  CTabPage::DoDataExchange(dx);
  for (int i = 0; i < 4; ++i) {
    int count = m_counts[i];
    DDX_Text(dx, kCountControls[i], count);
    DDX_Text(dx, kLimitControls[i], m_limits[i]);
  }
}
