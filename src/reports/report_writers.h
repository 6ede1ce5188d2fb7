// Installs the report writers into the finishing step of a solve, which calls them by kind.
#pragma once

namespace Ambrel::Reports {

void InstallReportWriters();

}  // namespace Ambrel::Reports
