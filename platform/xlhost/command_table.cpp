// The command table of xlhost and the help text made from it and from the option table.
#include <cstdint>
#include <sstream>

#include "commands.h"

namespace xlhost {

namespace {

constexpr CommandSpec kCommands[] = {
    {"show", "BOOK [RANGE...]",
     "recalculate and print cells (address, value, formula): the RANGEs, or the active sheet's used range; "
     "then the active sheet's solver_ names with what they refer to",
     1, SIZE_MAX, RunShow},
    {"eval", "BOOK FORMULA", "evaluate FORMULA (in the International settings' form) on the active sheet and print its value",
     2, 2, RunEval},
};

}  // namespace

std::span<const CommandSpec> Commands() { return kCommands; }

std::string HelpText() {
  std::ostringstream out;
  out << "usage: xlhost COMMAND ARGUMENTS... [OPTIONS]\n\n"
         "Opens a workbook file (.xlsx) in the stand-in spreadsheet and runs a command on it.\n"
         "Message boxes are printed on stderr and answered with their default button.\n\n"
         "commands:\n";
  for (const CommandSpec& c : Commands()) out << "  " << c.name << " " << c.arguments << "\n      " << c.summary << "\n";
  out << "\noptions:\n";
  for (const OptionSpec& o : CommonOptions()) {
    std::string head = std::string(o.name) + (o.argument ? std::string(" ") + o.argument : std::string());
    out << "  " << head << "\n      " << o.help << "\n";
  }
  out << "\nexit codes:\n"
         "  0  the command ran\n"
         "  2  a usage error, or a file that cannot be opened or saved (one line on stderr)\n";
  return out.str();
}

}  // namespace xlhost
