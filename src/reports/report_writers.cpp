#include "reports/report_writers.h"

#include "macroapi/finish_hooks.h"
#include "reports/answer_report.h"

namespace Ambrel::Reports {

void InstallReportWriters() {
  using Ambrel::Macro::ReportCall;
  using Ambrel::Macro::ReportKind;
  Ambrel::Macro::SetReportWriter(ReportKind::Answer, [](const ReportCall& call) { return WriteAnswerReport(call.outline); });
}

}  // namespace Ambrel::Reports
