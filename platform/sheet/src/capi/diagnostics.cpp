// The report log of the C API layer.
#include "sheet/capi/diagnostics.h"

#include <deque>
#include <mutex>
#include <utility>

namespace sheet::capi {
namespace {

// Keeps the latest reports in one process-wide log and forwards each new one to an optional sink.
// A single mutex guards both the queue and the sink. When the queue exceeds this limit, the oldest
// report is dropped.
constexpr std::size_t kMaxKept = 4096;

struct Log {
  std::mutex mutex;
  std::deque<Report> reports;
  ReportSink sink;
};

Log& TheLog() {
  static Log log;
  return log;
}

}  // namespace

void AddReport(ReportKind kind, std::string text) {
  Log& log = TheLog();
  ReportSink sink;
  Report report{kind, std::move(text)};
  {
    std::lock_guard lock(log.mutex);
    log.reports.push_back(report);
    if (log.reports.size() > kMaxKept) log.reports.pop_front();
    // Copied under the lock but called after it is released, so a sink may itself call AddReport
    // or Reports without deadlock.
    sink = log.sink;
  }
  if (sink) sink(report);
}

std::vector<Report> Reports() {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  return {log.reports.begin(), log.reports.end()};
}

std::vector<Report> TakeReports() {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  std::vector<Report> out(log.reports.begin(), log.reports.end());
  log.reports.clear();
  return out;
}

void ClearReports() {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  log.reports.clear();
}

ReportSink SetReportSink(ReportSink sink) {
  Log& log = TheLog();
  std::lock_guard lock(log.mutex);
  // Returns the previous sink so a caller can restore it later.
  return std::exchange(log.sink, std::move(sink));
}

}  // namespace sheet::capi
