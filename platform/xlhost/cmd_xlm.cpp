// xlhost xlm BOOK MACROTEXT: runs one macro formula through ExecuteExcel4Macro (in the
// International settings' form, with R1C1 references; a CALL of an add-in's export, say) and
// prints its value.
#include <iostream>

#include "commands.h"
#include "host_error.h"
#include "sheet/xlm.h"
#include "value_text.h"

namespace xlhost {

int RunXlm(Session& session, std::span<const std::wstring> args) {
  session.Open(args[0]);
  sheet::Application& app = session.app();
  const sheet::Value value = sheet::ExecuteExcel4Macro(app, args[1]);
  sheet::ObjectModel::PumpIdle();
  session.FinishStatusLine();
  std::cout << Narrow(ValueText(app, value)) << '\n';
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
