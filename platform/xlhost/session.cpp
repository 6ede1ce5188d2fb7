// One run of xlhost (see session.h).
#include "session.h"

#include <filesystem>
#include <iostream>
#include <map>

#include <unistd.h>

#include "break_key.h"
#include "host_error.h"
#include "sheet/capi/host.h"
#include "sheet/locale_data.h"
#include "sheet/object_script.h"
#include "sheet/ui_driver.h"
#include "sheet/xlsx.h"
#include "ole2.h"
#include "win32/testing.h"

namespace xlhost {

namespace {

void ApplyInternational(const HostOptions& options, sheet::International& intl) {
  if (options.language) {
    intl.language = *options.language;
    sheet::InternationalSeparators seps = sheet::DefaultSeparators(*options.language);
    intl.decimalSeparator = seps.decimal;
    intl.thousandsSeparator = seps.thousands;
    intl.listSeparator = seps.list;
  }
  if (options.decimal) {
    intl.decimalSeparator = *options.decimal;
    if (intl.thousandsSeparator == *options.decimal) intl.thousandsSeparator = *options.decimal == L',' ? L'.' : L',';
  }
  if (options.listSeparator) intl.listSeparator = *options.listSeparator;
  if (intl.listSeparator == intl.decimalSeparator)
    throw UsageError("the list separator and the decimal separator must differ");
  // The add-in reads the user's locale from the Win32 stand-in: it sees the same settings.
  win32::LocaleSettings locale;
  locale.decimalSeparator = intl.decimalSeparator;
  locale.listSeparator = intl.listSeparator;
  locale.thousandSeparator = intl.thousandsSeparator;
  locale.languageId = intl.language;
  win32::SetLocaleSettings(locale);
}

// Opens .xlsx files for the host and for Workbooks.Open; unparsed formulas are reported.
sheet::Workbook* OpenWorkbookFileWith(sheet::Application& app, const std::wstring& path, std::wstring* error,
                                      const sheet::xlsx::LoadOptions& options) {
  sheet::xlsx::LoadResult r = sheet::xlsx::LoadWorkbook(app, path, options);
  if (!r) {
    if (error) *error = r.error;
    return nullptr;
  }
  for (const auto& issue : r.issues) std::cerr << "xlhost: warning: " << Narrow(issue.Describe()) << "\n";
  return r.book;
}

sheet::Workbook* OpenWorkbookFile(sheet::Application& app, const std::wstring& path, std::wstring* error) {
  return OpenWorkbookFileWith(app, path, error, {});
}

// With no script driving it, a dialog in front is printed on stderr and answered by its default
// button, as message boxes are: a paused solve's Show Trial Solution by Continue, so that the
// solve goes on to its answer. The pause is answered Stop after the break key (Ctrl+C asks the
// solve to stop) and, with --stop-at-pause, always. A dialog that stays open after a few such
// clicks (its default button refuses) is left to the modal loop, which then cancels it.
bool AnswerDialogByDefault(bool stopAtPause) {
  constexpr int kMaxClicks = 3;
  static std::map<HWND, int> clicks;
  HWND dialog = sheet::UiDriver::ActiveDialog();
  for (auto it = clicks.begin(); it != clicks.end();) it = ::IsWindow(it->first) ? std::next(it) : clicks.erase(it);
  if (!dialog || !::IsWindowVisible(dialog) || !::IsWindowEnabled(dialog) || clicks[dialog] >= kMaxClicks) return false;
  const LRESULT defaultId = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
  HWND button = ::GetDlgItem(dialog, id);
  const char* why = "default button";
  if (HWND stop = PauseStopButton(dialog); stop && (TakeUnansweredBreak() || stopAtPause)) {
    button = stop;
    id = ::GetDlgCtrlID(stop);
    why = "Stop button";
  }
  if (!button) return false;
  ++clicks[dialog];
  std::cerr << Narrow(sheet::UiDriver::Render(dialog)) << "-> " << why << " " << id << "\n";
  std::wstring error;
  return sheet::UiDriver().Click(button, &error);
}

}  // namespace

HWND PauseStopButton(HWND dialog) {
  HWND stop = nullptr;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t text[16] = {};
        ::GetWindowTextW(child, text, 16);
        if (std::wstring(text) != L"&Stop") return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&stop));
  return stop;
}

std::wstring ProgramPath() {
  char self[4096];
  const ssize_t size = readlink("/proc/self/exe", self, sizeof self);
  return size <= 0 || size_t(size) == sizeof self ? L"xlhost" : Widen(std::string_view(self, size_t(size)));
}

Session::Session(const HostOptions& options) : options_(options), app_(std::make_unique<sheet::Application>()) {
  ApplyInternational(options, app_->international);
  status_ = std::make_unique<StatusLine>(*app_, options.quiet);
  app_->displayStatusBar = !options.quiet;  // nothing is shown, so add-ins need not draw progress
  sheet::capi::OfferCApi(*app_, options.cApi, ProgramPath());
  sheet::capi::SetBreakKeyPoll(*app_, &TakeBreakKey);
  sheet::ObjectScript::SetBreakPoll(&TakeMacroBreakKey);
  model_ = std::make_unique<sheet::ObjectModel>(*app_);
  model_->SetWorkbookOpener(&OpenWorkbookFile);
  addins_ = std::make_unique<AddInModules>(*app_, *model_);
  previousInput_ = win32::SetInputHook([stop = options.stopAtPause] { return AnswerDialogByDefault(stop); });
}

Session::~Session() {
  win32::SetInputHook(previousInput_);
  status_->Finish();
  // The spreadsheet's exit: COM add-ins disconnected and XLLs closed while everything is whole.
  model_->ShutDown();
  addins_.reset();
  sheet::capi::WithdrawCApi(*app_);
  model_.reset();
  // In-process COM servers whose objects are all gone are unloaded now, so their modules detach
  // while the platform is whole rather than never.
  CoFreeUnusedLibraries();
  status_.reset();
  app_.reset();
}

void Session::StartUp() {
  if (startedUp_) return;
  startedUp_ = true;
  model_->StartUp();
  for (const std::wstring& message : model_->StartupMessages()) std::cerr << "xlhost: warning: " << Narrow(message) << "\n";
  for (const std::wstring& path : options_.addins) addins_->Load(path);
  addins_->HandOverApplication(model_->Dispatch());
  sheet::ObjectModel::PumpIdle();
}

sheet::Workbook& Session::Open(const std::wstring& path, bool savedValues) {
  StartUp();
  std::wstring error;
  sheet::xlsx::LoadOptions load;
  load.savedValues = savedValues;
  sheet::Workbook* opened = OpenWorkbookFileWith(*app_, path, &error, load);
  if (!opened) throw HostError(Narrow(error));
  book_ = opened;
  input_ = path;
  const std::wstring companion = path + L".macros";
  std::error_code ec;
  if (std::filesystem::exists(win32::NativePath(companion), ec)) {
    if (!model_->LoadCompanionModule(book_->name(), companion, &error))
      throw HostError("cannot read the macro module " + Narrow(companion) + ": " + Narrow(error));
  } else {
    // The module's name keeps the workbook's extension: a "Book.macros" beside "Book.xlsx" is a
    // likely slip whose functions would otherwise only show as #NAME?.
    std::filesystem::path misnamed(win32::NativePath(path));
    misnamed.replace_extension(".macros");
    if (std::filesystem::exists(misnamed, ec))
      std::cerr << "xlhost: warning: " << misnamed.filename().string() << " is not read: the macro module of "
                << Narrow(book_->name()) << " is the file " << Narrow(book_->name()) << ".macros\n";
  }
  if (options_.sheet) {
    sheet::Sheet* s = book_->FindSheet(*options_.sheet);
    if (!s) throw HostError("no sheet \"" + Narrow(*options_.sheet) + "\" in " + Narrow(book_->name()));
    book_->Activate(*s);
  }
  return *book_;
}

sheet::Workbook& Session::book() {
  if (!book_) throw HostError("no workbook is open");
  return *book_;
}

sheet::Sheet& Session::activeSheet() {
  sheet::Sheet* s = book().activeSheet();
  if (!s) throw HostError("the workbook has no active sheet");
  return *s;
}

void Session::SaveIfAsked() {
  if (!options_.save) return;
  std::error_code ec;
  // The same file by any name (a link, a relative path) counts as the input.
  if (!options_.overwriteInput && !input_.empty() &&
      std::filesystem::equivalent(win32::NativePath(input_), win32::NativePath(*options_.save), ec))
    throw HostError("--save " + Narrow(*options_.save) +
                    " would replace the workbook file the command opened; give --overwrite-input to allow it");
  sheet::xlsx::SaveResult r = sheet::xlsx::SaveWorkbook(book(), *options_.save);
  if (!r) throw HostError(Narrow(r.error));
  if (!r.note.empty()) std::cerr << "xlhost: note: " << Narrow(r.note) << "\n";
}

}  // namespace xlhost
