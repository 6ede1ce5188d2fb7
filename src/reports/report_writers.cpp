#include "reports/report_writers.h"

#include "macroapi/finish_hooks.h"
#include "reports/answer_report.h"
#include "reports/sensitivity_report.h"

namespace Ambrel::Reports {

void InstallReportWriters() {
  using Ambrel::Macro::ReportCall;
  using Ambrel::Macro::ReportKind;
  Ambrel::Macro::SetReportWriter(ReportKind::Answer, [](const ReportCall& call) { return WriteAnswerReport(call.outline); });
  Ambrel::Macro::SetReportWriter(ReportKind::Sensitivity,
                                 [](const ReportCall& call) { return WriteSensitivityReport(call.outline); });
}

}  // namespace Ambrel::Reports
