// One run of xlhost: the spreadsheet application with its International settings, the workbook
// the command works on, and saving it afterwards when asked.
#pragma once
#include <memory>
#include <string>

#include "options.h"
#include "sheet/workbook.h"

namespace xlhost {

class Session {
 public:
  explicit Session(const HostOptions& options);
  ~Session();

  sheet::Application& app() { return *app_; }
  // Opens the workbook file and makes the --sheet sheet active; reports formulas kept unparsed on
  // stderr. Throws HostError when the file cannot be opened.
  sheet::Workbook& Open(const std::wstring& path);
  sheet::Workbook& book();
  sheet::Sheet& activeSheet();
  // Saves to the --save file when one was given. Throws HostError.
  void SaveIfAsked();

 private:
  const HostOptions& options_;
  std::unique_ptr<sheet::Application> app_;
  sheet::Workbook* book_ = nullptr;
};

// Registers the program as the host module of the Win32 stand-in, so that GetModuleHandle(NULL)
// and the host's exports are the program's.
void RegisterHostModule();

}  // namespace xlhost
