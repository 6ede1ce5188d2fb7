// The process-wide hooks of the Solver Parameters dialog's commands (see main_dialog_commands.h).
#include "model/main_dialog_commands.h"

CMainDialogCommands& GetMainDialogCommands() {
  static CMainDialogCommands commands;
  return commands;
}
