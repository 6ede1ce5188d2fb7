// xlhost run BOOK SCRIPT: runs a script of macro lines in the macro recorder's syntax
// (`SolverOk SetCell:="$B$5", MaxMinVal:=1`) through the macro runner, against the procedures of
// the companion macro modules (the book's "<file>.macros", and workbooks the script opens), and
// object lines of the macro language (`Set p = CreateObject("...")`, `Print p.Name`; see
// sheet/object_script.h). Prints each recorder line's value and each Print; the first line that
// fails ends the run with its line number (for an object, the error's source and description).
#include <fstream>
#include <iostream>
#include <sstream>

#include <sheet/object_script.h>

#include "commands.h"
#include "host_error.h"
#include "value_text.h"

namespace xlhost {

int RunScript(Session& session, std::span<const std::wstring> args) {
  const std::string scriptPath = Narrow(args[1]);
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) throw HostError("cannot read the script " + scriptPath);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::wstring script = Widen(bytes.str());

  session.Open(args[0]);
  sheet::Application& app = session.app();
  sheet::MacroRunner& runner = session.objectModel().runner();
  const auto recorderLine = [&](std::wstring_view line, std::wstring* error) {
    sheet::RecorderLine parsed;
    if (!sheet::ParseRecorderLine(line, parsed, error)) return false;
    if (parsed.procedure.empty()) return true;  // blank, comment, Sub or End Sub
    const sheet::MacroResult result = runner.RunLine(app, line);
    session.FinishStatusLine();
    if (!result.ok) {
      *error = result.error;
      return false;
    }
    std::cout << Narrow(parsed.procedure) << '\t' << Narrow(ValueText(app, result.value)) << '\n';
    return true;
  };
  // Each Print is shown as it is made, also when the output goes to a pipe: a long macro's progress.
  const auto print = [&](const std::wstring& text) {
    session.FinishStatusLine();
    std::cout << Narrow(text) << '\n' << std::flush;
  };
  sheet::ObjectScript objectLines(session.objectModel().Dispatch(), print, recorderLine);
  sheet::ObjectScript::Failure failure;
  if (!objectLines.Run(script, &failure)) {
    session.FinishStatusLine();
    // A failed call as the macro language reports it: where, then the error's source and text.
    std::string where = scriptPath + ":" + std::to_string(failure.line) + ": ";
    if (failure.number == 1004 && failure.source == L"Macro") throw HostError(where + Narrow(failure.description));
    throw HostError(where + "run-time error " + std::to_string(failure.number) + " (" + Narrow(failure.source) +
                    "): " + Narrow(failure.description));
  }
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
