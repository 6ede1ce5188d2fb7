// The command table of xlhost and the help text made from it and from the option table.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "commands.h"

namespace xlhost {

namespace {

// main searches the rows by name and keeps the last match, so names must stay unique. It also
// reads the arguments text word by word beside the real arguments: a word that is exactly BOOK,
// SCRIPT or PATH marks the argument at that position as a file name, refused when it starts with a
// drive. With "BOOK FORMULA" only the first argument is checked, so renaming a placeholder changes
// what is checked.
constexpr CommandDef kCommands[] = {
    {"show", "BOOK [RANGE...]",
     "recalculate and print cells (address, value, formula): the RANGEs (a range of more than 65536 cells "
     "prints only the cells that hold something), or the filled cells of the active sheet; then the active "
     "sheet's solver_ names with what they refer to",
     1, SIZE_MAX, RunShow},
    {"eval", "BOOK FORMULA", "evaluate FORMULA (in the International settings' form) on the active sheet and print its value",
     2, 2, RunEval},
    {"check-recalc", "BOOK",
     "recalculate every formula and print the cells whose value differs from the one the file was saved "
     "with (address, saved value, computed value, reason, formula; numbers to 1e-9 relative, texts, "
     "booleans and errors exactly), then a line counting the formula cells compared and those that agree",
     1, 1, RunCheckRecalc},
    {"xlm", "BOOK MACROTEXT",
     "run MACROTEXT, a macro formula in the International settings' form with R1C1 references, through "
     "ExecuteExcel4Macro (for example CALL(\"module\",\"Export\",\"JJ\",1)) and print its value",
     2, 2, RunXlm},
    {"run", "BOOK SCRIPT",
     "run the macro lines of the file SCRIPT, in the macro recorder's syntax (Procedure Name:=value, ...), "
     "against the procedures of the companion macro module BOOK.macros and of the add-in workbooks that are "
     "open (an add-in's companion workbook, say), and object lines of the macro language (Set p = "
     "CreateObject(\"Ambrel32.Problem\"), p.Init, x = p.Name, For Each ... Next, Print ...); print each "
     "recorder line's value and each Print; a failed object call prints its source and description",
     2, 2, RunScript},
    {"solve", "BOOK",
     "solve the model of the active sheet with the loaded add-in's Solve export (action 0, then 1 to keep "
     "the solution or 2 with --restore), as the add-in runs it; print \"Result N\" with the add-in's message "
     "for N after a tab, then the objective and the variable cells (the first 1000 cells of each, then a "
     "line with the count of the others)",
     1, 1, RunSolveCommand},
    {"register", "PATH",
     "register an add-in module as regsvr32 does (its DllRegisterServer) and list it for loading at "
     "start-up (an OPEN value of the spreadsheet's options)",
     1, 1, RunRegister},
    {"ui", "BOOK SCRIPT",
     "run the user actions of the file SCRIPT, one a line (menu CAPTION, click CONTROL, type CONTROL TEXT, "
     "select CONTROL ITEM, tab CAPTION, key KEY, pick RANGE, answer BUTTON, wait MS), against the menu and the "
     "dialogs as they open; print each dialog when it opens and when it closes, and each text the macro recorder "
     "receives (record TEXT). A missing control, an unknown "
     "action or a script that ends with a dialog open cancels the dialogs, saves nothing and exits with 2",
     2, 2, RunUi},
    {"unregister", "PATH", "call the module's DllUnregisterServer and take it off the start-up list", 1, 1,
     RunUnregister},
};

// Breaks TEXT into lines of at most WIDTH characters after INDENT, at spaces.
std::string Wrapped(std::string_view text, size_t indent, size_t width) {
  // Fills each line greedily. WIDTH leaves the indent out and counts bytes, so an indent of 2 with
  // a width of 96 gives lines of up to 98. A longer word is not cut but gets a line of its own,
  // and an empty text gives an empty string.
  std::string out, line;
  auto flush = [&] {
    out.append(indent, ' ').append(line).append("\n");
    line.clear();
  };
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // The 1 is the space before the word: at width 96 a line of 90 takes a word of 5 (96) but not
    // one of 6 (97). The test for an empty line keeps an overlong word from writing a blank line
    // first.
    if (!line.empty() && line.size() + 1 + word.size() > width) flush();
    if (!line.empty()) line += ' ';
    line += word;
    // After the last word the rest must be made empty by hand: npos + 1 wraps to 0, and substr(0)
    // would hand back the same text for ever.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  // The loop writes a line only when the next word does not fit, so the last one is still waiting
  // here.
  if (!line.empty()) flush();
  return out;
}

}  // namespace

std::span<const CommandDef> Commands() { return kCommands; }

// main calls this once the command is known but before it checks the argument count, so "xlhost
// show --help" needs no BOOK.
std::string CommandHelpText(const CommandDef& command) {
  std::ostringstream out;
  out << "usage: xlhost " << command.name << " " << command.arguments << " [OPTIONS]\n\n"
      << Wrapped(command.summary, 2, 96) << "\noptions (xlhost --help describes each):\n";
  // An option and its argument stay on one line: joined by a placeholder until the text is wrapped.
  std::string names;
  for (const OptionDef& o : CommonOptions()) {
    if (!names.empty()) names += ", ";
    // Wrapped breaks at spaces only, so "--sheet\x01NAME," counts as one word of 13 characters. A
    // flag has a null argument, which must be tested first because a std::string cannot be made
    // from a null pointer.
    names += std::string(o.name) + (o.argument ? std::string("\x01") + o.argument : std::string());
  }
  std::string wrapped = Wrapped(names, 2, 96);
  // One character replaces one, so the line lengths found by Wrapped still hold.
  std::replace(wrapped.begin(), wrapped.end(), '\x01', ' ');
  out << wrapped;
  return out.str();
}

std::string HelpText() {
  std::ostringstream out;
  out << "usage: xlhost COMMAND ARGUMENTS... [OPTIONS]\n\n"
         "Opens a workbook file (.xlsx) in the stand-in spreadsheet and runs a command on it. Before the\n"
         "workbook opens, the spreadsheet starts up as it does: the XLLs listed as OPEN values and the COM\n"
         "add-ins of the Office add-in key are loaded from the registry, then the --addin modules; a module\n"
         "that exports SolveX is handed the Application object.\n"
         "Message boxes and dialogs that no script drives are printed on stderr and answered with their\n"
         "default button: a paused solve's Show Trial Solution with Continue, so the solve goes on to its\n"
         "answer (--stop-at-pause answers it with Stop). Status-bar texts are a progress line on a\n"
         "terminal (plain lines otherwise). Ctrl+C is the spreadsheet's break key: it stops a solve (which\n"
         "reports its result), or a running macro with run-time error 18 \"Code execution has been\n"
         "interrupted\" (exit code 2); a second Ctrl+C ends the program.\n"
         "Paths (BOOK, SCRIPT, PATH, --save, --registry, --addin) name files as given; one that starts\n"
         "with a drive (C:) is refused.\n\n"
         "commands:\n";
  for (const CommandDef& c : Commands()) out << "  " << c.name << " " << c.arguments << "\n      " << c.summary << "\n";
  out << "\noptions:\n";
  for (const OptionDef& o : CommonOptions()) {
    std::string head = std::string(o.name) + (o.argument ? std::string(" ") + o.argument : std::string());
    out << "  " << head << "\n      " << o.help << "\n";
  }
  // The numbers are written by hand and must follow ExitCode: 0 is kExitOk, and 2 is kExitFailure,
  // which main also returns for any other standard exception it catches. 130 is not in that enum;
  // it is the usual shell code for an end by SIGINT, 128 + 2.
  out << "\nexit codes:\n"
         "  0  the command ran\n"
         "  2  a usage error, a file that cannot be opened or saved, an add-in that cannot be loaded or\n"
         "     registered, or a macro line that cannot be run or was interrupted by Ctrl+C (one line on\n"
         "     stderr)\n"
         "  130  ended by a second Ctrl+C\n";
  return out.str();
}

}  // namespace xlhost
