// The commands of xlhost: one table, read by the dispatcher and by --help. A command gets the
// session and its arguments and returns the exit code; it throws HostError or UsageError for the
// failures that end the program with code 2.
#pragma once
#include <span>
#include <string>

#include "session.h"

namespace xlhost {

struct CommandDef {
  const char* name;
  const char* arguments;  // as --help shows them: "BOOK [RANGE...]"
  const char* summary;
  size_t minArgs;
  size_t maxArgs;         // SIZE_MAX: any number
  int (*run)(Session& session, std::span<const std::wstring> args);
};

std::span<const CommandDef> Commands();

int RunShow(Session& session, std::span<const std::wstring> args);
int RunEval(Session& session, std::span<const std::wstring> args);
int RunCheckRecalc(Session& session, std::span<const std::wstring> args);
int RunXlm(Session& session, std::span<const std::wstring> args);
int RunScript(Session& session, std::span<const std::wstring> args);
int RunSolveCommand(Session& session, std::span<const std::wstring> args);
int RunRegister(Session& session, std::span<const std::wstring> args);
int RunUnregister(Session& session, std::span<const std::wstring> args);
int RunUi(Session& session, std::span<const std::wstring> args);

// The help text: usage, commands, common options and exit codes.
std::string HelpText();
// One command's help: its usage, what it does and the options' names.
std::string CommandHelpText(const CommandDef& command);

}  // namespace xlhost
