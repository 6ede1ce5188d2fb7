// One run of xlhost: the spreadsheet application with its International settings, its object
// model and C API (on the chosen entry road), the add-ins of start-up and of --addin, the
// workbook the command works on, and saving it afterwards when asked.
#pragma once
#include <memory>
#include <string>

#include "addin_modules.h"
#include "options.h"
#include "sheet/object_model.h"
#include "sheet/workbook.h"
#include "status_line.h"
#include "win32/testing.h"

namespace xlhost {

class Session {
 public:
  explicit Session(const HostOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  sheet::Application& app() { return *app_; }
  sheet::ObjectModel& objectModel() { return *model_; }
  AddInModules& addins() { return *addins_; }
  const HostOptions& options() const { return options_; }

  // Start-up as the spreadsheet does it (XLLs of the OPEN values, COM add-ins of the Office add-in
  // key), then the --addin modules, then the Application handed to modules exporting SolveX. Once;
  // throws HostError when an --addin module cannot be loaded.
  void StartUp();
  // Starts up, opens the workbook file (with its companion macro module "<file>.macros" when there
  // is one) and makes the --sheet sheet active; reports formulas kept unparsed on stderr. Throws
  // HostError when the file cannot be opened. With `savedValues` the formula cells keep the values
  // the file was saved with, even where the file asks for a recalculation on load.
  sheet::Workbook& Open(const std::wstring& path, bool savedValues = false);
  sheet::Workbook& book();
  sheet::Sheet& activeSheet();
  // Saves to the --save file when one was given; refuses to replace the file the command opened
  // unless --overwrite-input. Throws HostError.
  void SaveIfAsked();
  // Ends an open progress line before the command prints.
  void FinishStatusLine() { status_->Finish(); }

 private:
  const HostOptions& options_;
  std::unique_ptr<sheet::Application> app_;
  std::unique_ptr<StatusLine> status_;
  std::unique_ptr<sheet::ObjectModel> model_;
  std::unique_ptr<AddInModules> addins_;
  sheet::Workbook* book_ = nullptr;
  std::wstring input_;  // the workbook file opened
  bool startedUp_ = false;
  win32::InputHook previousInput_;  // put back when the session ends
};

// The Stop button of a paused solve's dialog (Show Trial Solution), or null for any other dialog.
HWND PauseStopButton(HWND dialog);

// The program's own file, for the C API's entry roads and GetModuleHandle(NULL).
std::wstring ProgramPath();

}  // namespace xlhost
