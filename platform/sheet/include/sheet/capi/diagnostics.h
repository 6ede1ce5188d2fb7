// What the C API layer reports about misuse it survived: a result released twice or never, a
// record it could not convert, a failed call of an add-in's function. Reports go to a log that
// tests read and, when set, to a sink (the host program prints them).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sheet::capi {

enum class ReportKind {
  doubleFree,     // xlFree of a result that was already released
  unknownRecord,  // xlFree of a record whose payload the host never handed out
  leak,           // a result never released with xlFree
  conversion,     // a record that could not be converted between the two forms
  call,           // a call by type text that could not be made or whose result was unusable
};

struct Report {
  ReportKind kind;
  std::string text;
};

void AddReport(ReportKind kind, std::string text);
// The log keeps the most recent reports (a few thousand); older ones are dropped.
std::vector<Report> Reports();
std::vector<Report> TakeReports();  // returns the log and empties it
void ClearReports();

using ReportSink = std::function<void(const Report&)>;
ReportSink SetReportSink(ReportSink sink);  // returns the previous sink

}  // namespace sheet::capi
