// The command line of xlhost: the common options (a table, so that parsing and --help agree) and
// the command with its arguments.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/capi/entry_roads.h"

namespace xlhost {

struct HostOptions {
  bool help = false;
  std::optional<std::wstring> sheet;       // --sheet: the active sheet
  std::optional<std::wstring> save;        // --save: where to save after the command
  bool overwriteInput = false;             // --overwrite-input: --save may replace the input file
  std::optional<std::wstring> registry;    // --registry: the Win32 stand-in's registry file
  std::optional<wchar_t> decimal;          // International settings
  std::optional<wchar_t> listSeparator;
  std::optional<uint16_t> language;
  std::vector<std::wstring> addins;        // --addin: modules loaded after start-up, in order
  sheet::capi::EntryRoad cApi = sheet::capi::EntryRoad::host;  // --c-api
  bool restore = false;                    // --restore: solve restores the original values
  bool quiet = false;                      // --quiet: no status-bar texts
  bool stopAtPause = false;                // --stop-at-pause: a paused solve is answered Stop
  std::wstring command;
  std::vector<std::wstring> args;          // the command's arguments
};

struct OptionDef {
  const char* name;      // "--sheet"
  const char* argument;  // "NAME"; nullptr for a flag
  const char* help;
  // Takes the option's value; throws UsageError when it does not fit.
  void (*apply)(HostOptions& options, std::string_view value);
};

std::span<const OptionDef> CommonOptions();

// Options may come before or after the command. Throws UsageError.
HostOptions ParseCommandLine(std::span<char* const> argv);

// A path the user gives must name the file it names: one that starts with a drive ("x:name",
// "C:\dir\name"), which the stand-in's path rule would drop, is refused (UsageError) rather than
// read or written as another file.
void RequirePlainPath(std::string_view what, std::wstring_view path);

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view text);

}  // namespace xlhost
