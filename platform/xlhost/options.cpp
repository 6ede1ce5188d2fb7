// The common options of xlhost and the command-line parser (see options.h).
#include "options.h"

#include <charconv>

#include "host_error.h"
#include "sheet/locale_data.h"
#include "win32/testing.h"
#include "win32/text.h"

namespace xlhost {

namespace {

// The count is taken after widening, so a separator of two UTF-8 bytes such as "·" still passes as
// one character. An empty value, as in --decimal=, is refused as well.
wchar_t OneCharacter(std::string_view option, std::string_view value) {
  std::wstring w = Widen(value);
  if (w.size() != 1) throw UsageError(std::string(option) + " takes one character, not \"" + std::string(value) + "\"");
  return w[0];
}

// A language as a Windows language id (1031) or a language code ("de").
uint16_t Language(std::string_view value) {
  unsigned id = 0;
  auto r = std::from_chars(value.data(), value.data() + value.size(), id);
  // from_chars stops at the first character that is no digit, so the end pointer must be compared
  // too: "1031" is taken as an id, while "1031x", 0 or 70000 goes on to the search by code.
  if (r.ec == std::errc() && r.ptr == value.data() + value.size() && id > 0 && id <= 0xFFFF) return uint16_t(id);
  std::wstring code = Widen(value);
  // The search below passes over ids whose code is "en", so English has to be answered here. The
  // first match wins: for "de" the id 0x0400 | 0x07 = 0x0407 (1031) is tried before 0x0807.
  if (code == L"en") return sheet::kLanguageEnglish;
  // Primary language ids with their default sublanguage (0x04xx) come first.
  for (unsigned sub : {0x0400u, 0x0800u, 0x0C00u, 0x1000u, 0x1400u})
    for (unsigned primary = 1; primary < 0x100; ++primary)
      if (sheet::LanguageCode(uint16_t(sub | primary)) == code && sheet::LanguageCode(uint16_t(sub | primary)) != L"en")
        return uint16_t(sub | primary);
  throw UsageError("--language: unknown language \"" + std::string(value) + "\"");
}

struct RoadName {
  std::string_view name;
  sheet::capi::EntryRoad road;
};
constexpr RoadName kRoads[] = {
    {"host", sheet::capi::EntryRoad::host},
    {"excel12v", sheet::capi::EntryRoad::excel12v},
    {"excel4v", sheet::capi::EntryRoad::excel4v},
};

sheet::capi::EntryRoad EntryRoadOf(std::string_view value) {
  for (const RoadName& r : kRoads)
    if (r.name == value) return r.road;
  throw UsageError("--c-api: \"" + std::string(value) + "\" is not host, excel12v or excel4v");
}

// A file name that is no valid UTF-8 could not be spelled back: refused, not renamed.
std::wstring UserPath(std::string_view option, std::string_view value) {
  // The conversion is called directly for its flag: Widen passes none, so bad bytes would go
  // unreported.
  bool invalid = false;
  std::wstring path = win32::Utf8ToWide(value, &invalid);
  if (invalid) throw UsageError(std::string(option) + ": the file name is not valid UTF-8");
  if (path.empty()) throw UsageError(std::string(option) + " needs a file name");
  RequirePlainPath(option, path);
  return path;
}

// The parser calls apply each time an option occurs, so a repeated option overwrites its earlier
// value, except --addin, which adds to a list. The lambdas must stay without captures to convert
// to a plain function pointer. The order of --language and --decimal does not matter, since the
// session applies the language first and the single separators over it.
constexpr OptionDef kOptions[] = {
    {"--sheet", "NAME", "make sheet NAME the active sheet",
     [](HostOptions& o, std::string_view v) { o.sheet = Widen(v); }},
    {"--save", "OUT.xlsx",
     "save the workbook to OUT.xlsx after the command; the input file is never touched unless "
     "--overwrite-input is given too. A symbolic link is written through to its file, which keeps its "
     "permissions; a read-only file is refused",
     [](HostOptions& o, std::string_view v) { o.save = UserPath("--save", v); }},
    {"--overwrite-input", nullptr, "let --save replace the workbook file the command opened",
     [](HostOptions& o, std::string_view) { o.overwriteInput = true; }},
    {"--registry", "FILE", "keep the registry in FILE (default: $AMBREL_REGISTRY, else ~/.config/ambrel/registry.txt)",
     [](HostOptions& o, std::string_view v) {
       // UserPath cannot be used, since it refuses an empty name. An empty string still sets the
       // optional, so main sees --registry= as a given option and not as the default.
       o.registry = Widen(v);  // empty: a registry kept in memory only
       RequirePlainPath("--registry", *o.registry);
     }},
    {"--decimal", "C", "decimal separator of the International settings (default \".\")",
     [](HostOptions& o, std::string_view v) { o.decimal = OneCharacter("--decimal", v); }},
    {"--list-separator", "C", "list separator of the International settings (default \",\")",
     [](HostOptions& o, std::string_view v) { o.listSeparator = OneCharacter("--list-separator", v); }},
    {"--language", "LANG", "language of function names: an id (1031) or a code (de); sets its separators too",
     [](HostOptions& o, std::string_view v) { o.language = Language(v); }},
    {"--addin", "PATH",
     "load this module too, after the add-ins of start-up (repeatable): an XLL (opened through xlAutoOpen), "
     "a COM add-in module (its registered Office add-ins are connected), or a module whose exports CALL reaches",
     [](HostOptions& o, std::string_view v) { o.addins.push_back(UserPath("--addin", v)); }},
    {"--c-api", "ROAD",
     "the C API entry the host offers add-ins: host (the program's MdCallBack12, default), excel12v or excel4v "
     "(XLCall32.dll with Excel12v and Excel4v, or with Excel4v only)",
     [](HostOptions& o, std::string_view v) { o.cApi = EntryRoadOf(v); }},
    {"--restore", nullptr, "solve: restore the variable cells' original values instead of keeping the solution",
     [](HostOptions& o, std::string_view) { o.restore = true; }},
    {"--stop-at-pause", nullptr,
     "answer a paused solve's Show Trial Solution dialog with Stop (the solve ends with the limit's "
     "result) instead of its default button Continue; a solve pauses at a limit reached (time, iterations, "
     "subproblems, solutions) and, when the model asks for it, at every trial solution",
     [](HostOptions& o, std::string_view) { o.stopAtPause = true; }},
    {"--quiet", nullptr,
     "print no status-bar texts (else: one line rewritten in place on a terminal; off a terminal the "
     "changes at most four times a second, and the last one)",
     [](HostOptions& o, std::string_view) { o.quiet = true; }},
    {"--help", nullptr, "show this help", [](HostOptions& o, std::string_view) { o.help = true; }},
};

}  // namespace

std::span<const OptionDef> CommonOptions() { return kOptions; }

// The span starts after the program name. A missing command and a wrong number of arguments are
// left to main, so that --help works without them.
HostOptions ParseCommandLine(std::span<char* const> argv) {
  HostOptions out;
  bool positionalOnly = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    std::string_view arg = argv[i];
    if (!positionalOnly && arg == "--") {
      positionalOnly = true;
      continue;
    }
    // A lone "-" and a dash before a digit are positional, so the formula -1+2 can follow eval as
    // it stands; -A1 would be looked up as an option and needs "--" before it.
    if (!positionalOnly && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
      if (arg == "-h") arg = "--help";
      std::string_view name = arg, value;
      bool inlineValue = false;
      // Only the first "=" splits, so --save=a=b.xlsx gives the value a=b.xlsx.
      if (size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inlineValue = true;
      }
      const OptionDef* decl = nullptr;
      for (const OptionDef& o : kOptions)
        if (name == o.name) decl = &o;
      if (!decl) throw UsageError("unknown option " + std::string(name));
      // inlineValue is tested rather than an empty value, so that --registry= counts as given and
      // does not swallow the next word.
      if (decl->argument && !inlineValue) {
        if (i + 1 >= argv.size()) throw UsageError(std::string(name) + " needs " + decl->argument);
        value = argv[++i];
      } else if (!decl->argument && inlineValue) {
        throw UsageError(std::string(name) + " takes no value");
      }
      decl->apply(out, value);
      continue;
    }
    // An empty command means none has been seen, so the first positional word becomes the command
    // and later ones its arguments, with options allowed between them.
    if (out.command.empty()) out.command = Widen(arg);
    else out.args.push_back(Widen(arg));
  }
  return out;
}

// Checks the path without changing it. main calls this for BOOK, SCRIPT and PATH arguments, the
// option table for its own file names. For C:\dir\a.xlsx the message quotes the first two
// characters, C:, as the drive.
void RequirePlainPath(std::string_view what, std::wstring_view path) {
  if (win32::HasDrivePrefix(path))
    throw UsageError(std::string(what) + ": \"" + Narrow(path) + "\" starts with a drive (" + Narrow(path.substr(0, 2)) +
                     "), which names no folder here; give the path without it");
}

std::wstring Widen(std::string_view utf8) { return win32::Utf8ToWide(utf8); }

std::string Narrow(std::wstring_view text) { return win32::WideToUtf8(text); }

}  // namespace xlhost
