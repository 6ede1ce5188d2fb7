// xlhost eval BOOK FORMULA: evaluates a formula, typed in the International settings' form, as if
// in the active cell of the active sheet, and prints its value.
#include <iostream>

#include "commands.h"
#include "host_error.h"
#include "value_text.h"

namespace xlhost {

int RunEval(Session& session, std::span<const std::wstring> args) {
  session.Open(args[0]);
  sheet::Application& app = session.app();
  app.CalculateFull();
  sheet::Sheet& active = session.activeSheet();
  sheet::EditResult parsed;
  sheet::Operand result = app.EvaluateLocal(args[1], &active, active.activeCell(), &parsed);
  if (!parsed)
    throw UsageError("the formula does not parse: " + Narrow(parsed.reason) + " (at character " +
                     std::to_string(parsed.position) + ")");
  sheet::Value value = result.value;
  if (result.IsRef()) {
    if (result.AreaCount() != 1) {
      value = sheet::Value::Err(sheet::ErrorCode::Value);
    } else {
      const sheet::RangeRef& ref = result.area(0);
      value = ref.area.IsCell() ? ref.sheet->GetValue(ref.area.row1, ref.area.col1)
                                : sheet::Value::Arr(std::make_shared<sheet::ValueArray>(ref.sheet->GetValues(ref.area)));
    }
  }
  // A one-element array shows its element, as a cell holding the formula does.
  if (value.IsArray() && value.array().items.size() == 1) value = sheet::Value(value.array().items.front());
  std::cout << Narrow(ValueText(app, value)) << '\n';
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
