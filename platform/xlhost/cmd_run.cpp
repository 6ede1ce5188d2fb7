// xlhost run BOOK SCRIPT: runs a script of macro lines in the macro recorder's syntax
// (`SolverOk SetCell:="$B$5", MaxMinVal:=1`) through the macro runner, against the procedures of
// the companion macro modules (the book's "<file>.macros", and workbooks the script opens). Prints
// each line's value; the first line that fails ends the run with its line number.
#include <fstream>
#include <iostream>
#include <sstream>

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
  size_t lineNumber = 0;
  for (size_t pos = 0; pos <= script.size();) {
    const size_t end = script.find(L'\n', pos);
    std::wstring_view line =
        std::wstring_view(script).substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
    pos = end == std::wstring::npos ? script.size() + 1 : end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    sheet::RecorderLine parsed;
    std::wstring error;
    if (!sheet::ParseRecorderLine(line, parsed, &error))
      throw HostError(scriptPath + ":" + std::to_string(lineNumber) + ": " + Narrow(error));
    if (parsed.procedure.empty()) continue;  // blank, comment, Sub or End Sub
    const sheet::MacroResult result = runner.RunLine(app, line);
    session.FinishStatusLine();
    if (!result.ok) throw HostError(scriptPath + ":" + std::to_string(lineNumber) + ": " + Narrow(result.error));
    std::cout << Narrow(parsed.procedure) << '\t' << Narrow(ValueText(app, result.value)) << '\n';
  }
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
