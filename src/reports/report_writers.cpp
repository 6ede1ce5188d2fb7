#include "reports/report_writers.h"

#include "macroapi/finish_hooks.h"
#include "reports/answer_report.h"
#include "reports/feasibility_report.h"
#include "reports/limits_report.h"
#include "reports/linearity_report.h"
#include "reports/population_report.h"
#include "reports/scaling_report.h"
#include "reports/sensitivity_report.h"
#include "reports/solutions_report.h"

namespace Ambrel::Reports {

void InstallReportWriters() {
  using Ambrel::Macro::ReportCall;
  using Ambrel::Macro::ReportKind;
  Ambrel::Macro::SetReportWriter(ReportKind::Answer, [](const ReportCall& call) { return WriteAnswerReport(call.outline); });
  Ambrel::Macro::SetReportWriter(ReportKind::Sensitivity,
                                 [](const ReportCall& call) { return WriteSensitivityReport(call.outline); });
  // The reports that run solves of their own; the finishing step writes them after the others.
  Ambrel::Macro::SetReportWriter(ReportKind::Limits, [](const ReportCall& call) { return WriteLimitsReport(call.outline); });
  Ambrel::Macro::SetReportWriter(ReportKind::Scaling, [](const ReportCall&) { return WriteScalingReport(); });
  Ambrel::Macro::SetReportWriter(ReportKind::Feasibility, [](const ReportCall& call) {
    return WriteFeasibilityReport(call.outline, call.first != 0, call.second != 0);
  });
  Ambrel::Macro::SetReportWriter(ReportKind::Population,
                                 [](const ReportCall& call) { return WritePopulationReport(call.outline); });
  Ambrel::Macro::SetReportWriter(ReportKind::Linearity,
                                 [](const ReportCall& call) { return WriteLinearityReport(call.outline); });
  // From the engine's table when asked for or when the engine handed one over, else the stored points.
  Ambrel::Macro::SetReportWriter(ReportKind::Solutions, [](const ReportCall& call) {
    return WriteSolutionsReport(call.outline, call.first != 0 || SolutionsFromEngineTable());
  });
}

}  // namespace Ambrel::Reports
