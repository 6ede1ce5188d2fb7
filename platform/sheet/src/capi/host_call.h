// One C API call as the host's handlers see it, and the tables of handlers by function number.
// Each handler file holds one family (the C API's own services, names, cells, the workspace,
// registration, worksheet functions) and publishes its table; the dispatcher joins them.
#pragma once

#include <span>

#include "capi/host_records.h"
#include "sheet/formula_text.h"
#include "sheet/workbook.h"
#include "xlcall.h"

namespace sheet::capi::host {

struct Call {
  Application& app;
  int xlfn;   // without the international bit
  bool intl;  // English names, "," separators and R/C letters whatever the language
  std::span<XLOPER12* const> args;
  XLOPER12* result;

  const XLOPER12& Arg(std::size_t i) const;
  // Given and neither missing nor nil.
  bool Has(std::size_t i) const { return i < args.size() && !IsMissing(*args[i]); }
  // Hands a host-built record out as the result (or releases it when no result is wanted).
  int Return(XLOPER12 record) const;
  // How texts of this call are written: English for the international form, else the user's.
  FormulaDialect Dialect(RefStyle style) const;
};

using Handler = int (*)(Call& call);

struct HandlerEntry {
  int xlfn;
  Handler handler;
  int minArgs;
  int maxArgs;
  bool macroOnly;  // refused (xlretFailed) outside a macro context, like a command
};

std::span<const HandlerEntry> ServiceHandlers();
std::span<const HandlerEntry> NameHandlers();
std::span<const HandlerEntry> CellHandlers();
std::span<const HandlerEntry> WorkspaceHandlers();
std::span<const HandlerEntry> RegistrationHandlers();
std::span<const HandlerEntry> WorksheetFunctionHandlers();

// Whether texts of the dialect read as the English ones of its reference style do (English names,
// separators, decimal and R/C letters), so that they need no translation.
bool IsEnglishForm(const FormulaDialect& d);

// Shared by the families: a record's areas or xlretInvXloper.
int RequireAreas(Call& call, std::size_t index, std::vector<RangeRef>& areas);
// "[Book1]Sheet1", as sheet names are handed out.
std::wstring BookSheetName(const Sheet& sheet);
// A sheet by "[Book]Sheet", "Sheet" (in the active workbook) or "Book" (its active sheet).
Sheet* SheetByText(Application& app, std::wstring_view text);

}  // namespace sheet::capi::host
