// The stand-in's controls for hosts and tests: the clock, the idle pump, the message-box hook,
// memory status, locale settings and where the registry is kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/api.h"
#include "win32/types.h"

namespace win32 {

// ---- clock: GetTickCount, GetSystemTime/GetLocalTime, Sleep and timers read one clock ----
// Real time by default; once driven, time moves only by AdvanceClock (and Sleep advances it).
void UseDrivenClock(ULONGLONG startTickMs = 0, long long startUnixMs = 1'700'000'000'000LL);
void UseRealClock();
bool ClockIsDriven();
// Advances a driven clock; due timers are not fired here (PumpIdle or a message loop fires them).
void AdvanceClock(DWORD milliseconds);
// On a driven clock, each reading of the tick count by a program (GetTickCount, GetTickCount64)
// lets `milliseconds` pass first, as real time passes while a program works: a search that stops
// after so many seconds stops on a driven clock too, the same way on every run. 0 (the default
// of UseDrivenClock) keeps the clock still between AdvanceClock calls.
void AdvanceClockOnRead(DWORD milliseconds);

// ---- idle: dispatch queued posted messages and due timers of this thread, as a message loop would ----
// Returns the number of messages dispatched.
int PumpIdle();

// ---- modal loops: where user input comes from ----
// A modal loop (a dialog's, a message box's) that finds nothing queued and no timer due asks the
// input hook to act as the user would (post or send input, end a dialog); the hook answers false
// when it has nothing left to do. With no hook, or when the hook has nothing, the loop waits for the
// next timer; with no timer either, nothing could ever end it, so it ends its dialog with IDCANCEL.
using InputHook = std::function<bool()>;
InputHook SetInputHook(InputHook hook);  // returns the previous hook
// What a modal loop calls when it is idle: true when something happened (the hook acted or a timer
// came due), false when nothing ever will.
bool WaitForInput();

// True while this thread runs a window procedure (a message being handled): not an idle moment.
bool InWindowProcedure();

// ---- dialogs, as a driver sees them ----
// Called when a top-level dialog has been created and initialised (opening true) and when
// EndDialog is first called for it (opening false, the dialog still whole). Returns the previous.
using DialogWatcher = std::function<void(HWND dialog, bool opening)>;
DialogWatcher SetDialogWatcher(DialogWatcher watcher);
// True once EndDialog was called for the dialog; its result in *result.
bool DialogEnded(HWND dialog, INT_PTR* result);
// What a click on item `index` of a combo box's dropped list does: the selection changes and the
// parent hears CBN_SELCHANGE, CBN_SELENDOK and CBN_CLOSEUP. False for a bad index or window.
bool ChooseComboItem(HWND combo, int index);

// ---- painting: what windows drew, one line per drawing call ----
std::vector<std::wstring> PaintLog(HWND hwnd);
void ClearPaintLog(HWND hwnd);

// ---- message boxes ----
struct MessageBoxRequest {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;
};
// The hook answers a message box with a button id (IDOK, IDYES, ...). Null restores the default,
// which writes caption and text to stderr and answers the default button.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);  // returns the previous hook
int DefaultMessageBoxButton(UINT type);                 // the button MB_DEFBUTTONn selects
// MessageBeep goes through its own hook (null: silent). Returns the previous hook.
using MessageBeepHook = std::function<void(UINT type)>;
MessageBeepHook SetMessageBeepHook(MessageBeepHook hook);

// ---- cursor and bitmaps: no screen, so they only record what was asked ----
HCURSOR CurrentCursor();  // what SetCursor last set (null at start)
struct BitmapInfo {
  HMODULE module;
  std::wstring name;  // the resource name when it was a string
  UINT id;            // the resource id when it was MAKEINTRESOURCE(id), else 0
  const void* data;
  DWORD size;
};
// Describes a bitmap that LoadBitmapW returned; false for anything else.
bool DescribeBitmap(HBITMAP bitmap, BitmapInfo* info);

// ---- modules ----
// The dynamic linker's message for the last LoadLibrary that failed to map a file (empty if none).
std::string LastLoadError();

// ---- memory status reported by GlobalMemoryStatus (null: the machine's own) ----
void SetMemoryStatusOverride(const MEMORYSTATUS* status);

// ---- the user's locale (the spreadsheet's International settings) ----
struct LocaleSettings {
  wchar_t decimalSeparator = L'.';
  wchar_t listSeparator = L',';
  wchar_t thousandSeparator = L',';
  LANGID languageId = 0x0409;  // English (United States)
};
void SetLocaleSettings(const LocaleSettings& settings);
LocaleSettings GetLocaleSettings();

// ---- registry storage ----
// The registry lives in memory and is written to this file on every change (created when missing).
// An empty path keeps it in memory only. Default: $XDG_CONFIG_HOME (or ~/.config)/ambrel/registry.txt,
// chosen on first use unless set before; the environment variable AMBREL_REGISTRY overrides the default.
bool SetRegistryFile(const std::wstring& path);
std::wstring GetRegistryFile();
void ClearRegistry();  // empties the registry (and its file, when one is set)

// ---- registry change sets ----
// Changes made while a change set is open are written to the file once, when the outermost set
// ends (a process killed before then leaves the file as it was). Every write happens under the
// lock "FILE.lock" and onto the file's content of that moment, so concurrent writers merge rather
// than lose each other's keys. An exclusive set takes the lock at once and reloads the file, so
// that what it reads before changing it is current (a registration reads the list it extends);
// the lock is held until the outermost set ends, and keys opened before answer ERROR_KEY_DELETED.
void BeginRegistryChanges(bool exclusive = false);
bool EndRegistryChanges();  // false when the file could not be written

class RegistryChangeSet {
 public:
  explicit RegistryChangeSet(bool exclusive = false) { BeginRegistryChanges(exclusive); }
  ~RegistryChangeSet() {
    if (open_) EndRegistryChanges();
  }
  RegistryChangeSet(const RegistryChangeSet&) = delete;
  RegistryChangeSet& operator=(const RegistryChangeSet&) = delete;
  bool Commit() {
    open_ = false;
    return EndRegistryChanges();
  }

 private:
  bool open_ = true;
};

// ---- help requests recorded by WinHelpW ----
struct HelpRequest {
  std::wstring file;
  UINT command;
  ULONG_PTR data;
};
const HelpRequest* LastHelpRequest();

// ---- paths: the one rule of the stand-in ----
// Accepts '\' and '/' as separators and gives the native form ('/'); a drive-less path is kept as is.
std::string NativePath(const std::wstring& path);
std::wstring NativePathW(const std::wstring& path);
// Whether a path starts with a drive ("C:", "x:name"), which the native form drops: a program
// taking a path from a user refuses such a path rather than write another file.
bool HasDrivePrefix(std::wstring_view path);

}  // namespace win32
