// xlhost: the command-line front of the stand-in spreadsheet. Reads the command line, sets up the
// Win32 stand-in (registry file, host module) and runs one command from the command table.
#include <malloc.h>

#include <iostream>
#include <sstream>

#include "break_key.h"
#include "commands.h"
#include "host_error.h"
#include "options.h"
#include "win32/testing.h"

int main(int argc, char** argv) {
  using namespace xlhost;
  // A command runs once and exits: blocks of any size come from the heap and stay there when freed,
  // so that a large buffer freed and allocated again (a part read from a file, a tableau) reuses
  // pages already touched instead of mapping fresh ones, each first touch being a page fault.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  try {
    HostOptions options = ParseCommandLine(std::span<char* const>(argv + 1, size_t(argc > 0 ? argc - 1 : 0)));
    if (options.help && options.command.empty()) {
      std::cout << HelpText();
      return kExitOk;
    }
    if (options.command.empty()) throw UsageError("no command given");
    const CommandDef* command = nullptr;
    for (const CommandDef& c : Commands())
      if (Widen(c.name) == options.command) command = &c;
    if (!command) throw UsageError("unknown command \"" + Narrow(options.command) + "\"");
    if (options.help) {
      std::cout << CommandHelpText(*command);
      return kExitOk;
    }
    if (options.args.size() < command->minArgs || options.args.size() > command->maxArgs)
      throw UsageError(std::string("usage: xlhost ") + command->name + " " + command->arguments);
    // The arguments the usage calls BOOK, SCRIPT or PATH are files.
    std::istringstream usage(command->arguments);
    std::string word;
    for (size_t i = 0; usage >> word && i < options.args.size(); ++i)
      if (word == "BOOK" || word == "SCRIPT" || word == "PATH") RequirePlainPath(word, options.args[i]);
    if (options.registry && !win32::SetRegistryFile(*options.registry))
      throw HostError("cannot use the registry file \"" + Narrow(*options.registry) + "\"");
    InstallBreakKey();
    // What the command changes in the registry is written once, at its end.
    win32::RegistryChangeSet registryChanges;
    int code = kExitFailure;
    {
      Session session(options);
      code = command->run(session, options.args);
    }
    if (!registryChanges.Commit())
      throw HostError("cannot write the registry file \"" + Narrow(win32::GetRegistryFile()) + "\"");
    return code;
  } catch (const UsageError& e) {
    std::cerr << "xlhost: " << e.what() << " (see xlhost --help)\n";
  } catch (const HostError& e) {
    std::cerr << "xlhost: " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "xlhost: internal error: " << e.what() << "\n";
  }
  return kExitFailure;
}
