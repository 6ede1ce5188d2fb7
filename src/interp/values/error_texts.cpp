// The texts of the interpreter's error codes and diagnostic types.
#include "interp/values/error_codes.h"

#include <array>

namespace interp {

namespace {

// Index 0 to 48: error codes; 49 to 55: diagnostic types 1 to 7.
constexpr std::array<std::wstring_view, kInterpErrorCount + kDiagnosticTypeCount> kMessages = {
    L"OK",
    L"Interrupt request !",
    L"Memory allocation failed !",
    L"Ole error !",
    L"Invalid token !",
    L"Unexpected end of formula !",
    L"Invalid array !",
    L"Invalid number !",
    L"Invalid fraction !",
    L"Invalid exponent !",
    L"Too many digits !",
    L"Real literal out of range !",
    L"Integer literal out of range !",
    L"Invalid expression !",
    L"Undefined identifier !",
    L"Range failure !",
    L"Missing ( !",
    L"Missing ) !",
    L"Wrong number of parameters !",
    L"Type mismatch !",
    L"Code segment overflow !",
    L"Too long expression !",
    L"Symbol table full !",
    L"Circular reference !",
    L"External workbook !",
    L"Multi-area not supported !",
    L"Floating point overflow !",
    L"Runtime stack overflow !",
    L"Runtime stack empty !",
    L"String overflow !",
    L"Division by zero !",
    L"Unfeasible argument !",
    L"Type mismatch !",
    L"Invalid operation !",
    L"Invalid token !",
    L"Variable cell with formula !",
    L"Variable defined more than once !",
    L"Missing Diagnostic/Memory evaluation !",
    L"Unknown function !",
    L"Unsupported Excel function !",
    L"Excel error value returned !",
    L"Non-smooth special function !",
    L"Unsupported Vector operation !",
    L"Correlation error !",
    L"Invalid variable index !",
    L"Circular reference can not converge !",
    L"Access to VB Project denied !",
    L"Multi-random generators per formula not supported !",
    L"OK",
    L"Non-smooth function !",
    L"Unfeasible argument !",
    L"Lost of significance !",
    L"Unknown function !",
    L"External workbook !",
    L"Circular reference !",
    L"Circular reference can not converge !",
};

// User texts of codes 1 to 41 (index = code); code 0 has none.
constexpr std::array<std::wstring_view, 42> kUserTexts = {
    L"",
    L"Solver stopped at user's request",
    L"Out of memory",
    L"OLE error",
    L"Invalid token",
    L"Unexpected end of formula",
    L"Invalid array",
    L"Invalid number",
    L"Invalid fraction",
    L"Invalid exponent",
    L"Too many digits",
    L"Real constant out of range",
    L"Integer constant out of range",
    L"Invalid expression",
    L"Undefined identifier",
    L"Range failure",
    L"Missing (",
    L"Missing )",
    L"Wrong number of parameters",
    L"Type mismatch",
    L"Code segment overflow",
    L"Expression too long",
    L"Symbol table full",
    L"Circular reference",
    L"External name",
    L"Multi-area not supported",
    L"Floating point overflow",
    L"Runtime stack overflow",
    L"Runtime stack empty",
    L"String overflow",
    L"Division by zero",
    L"Unfeasible argument",
    L"Type mismatch",
    L"Invalid operation",
    L"Invalid token",
    L"Decision variable with formula",
    L"Decision variable defined more than once",
    L"Missing Diagnostic/Memory evaluation",
    L"Unknown function",
    L"Unsupported Excel function",
    L"Excel error value returned",
    L"Nonsmooth special function",
};

// Pairs a spreadsheet error number with its display text; the code mapping and the text lookup
// below both search these pairs.
struct ErrorName {
  int32_t n;
  std::wstring_view text;
};
// The pending error, number 44, has no entry, so MapExcelErrorToCode does not convert its VARIANT
// form and ErrorValueText gives it an empty text.
constexpr ErrorName kErrorNames[] = {
    {kSheetErrorNull, L"#NULL!"}, {kSheetErrorDiv0, L"#DIV/0!"}, {kSheetErrorValue, L"#VALUE!"},
    {kSheetErrorRef, L"#REF!"},   {kSheetErrorName, L"#NAME?"},  {kSheetErrorNum, L"#NUM!"},
    {kSheetErrorNA, L"#N/A"},
};

}  // namespace

// Rebases the number by searching the table instead of subtracting, so a code between two known
// errors is not converted. For #DIV/0!, n is 7 and 0x800A07D7 becomes 0xE0040007.
uint32_t MapExcelErrorToCode(uint32_t code) {
  constexpr uint32_t kVariantErrorBase = 0x800A07D0u;
  for (const ErrorName& e : kErrorNames)
    if (code == kVariantErrorBase + static_cast<uint32_t>(e.n)) return kErrorValueBase + static_cast<uint32_t>(e.n);
  return code;
}

// Folds three failure statuses into one error value code, 0xE0040024 read as a signed integer,
// that is -536608732. Zero, positive statuses and those below -3 pass through, so a caller must
// still tell them apart.
int32_t MapStatusToNumError(int32_t status) {
  if (status == -1 || status == -2 || status == -3) return ErrorValueCode(kSheetErrorNum);
  return status;
}

// Exact comparison of doubles is sound here because a double holds every 32-bit integer without
// rounding. #DIV/0! matches only -536608761; a NaN equals nothing and gets the empty text.
std::wstring_view ErrorValueText(double real) {
  for (const ErrorName& e : kErrorNames)
    if (real == ErrorValueReal(e.n)) return e.text;
  return {};
}

std::wstring_view InterpreterMessage(int32_t index) {
  // The sign is tested before the cast to size_t, which would turn a negative index into a huge
  // one. Valid indexes run from 0 to 55, diagnostics included.
  if (index < 0 || index >= static_cast<int32_t>(kMessages.size())) return {};
  return kMessages[static_cast<size_t>(index)];
}

std::wstring_view DiagnosticMessage(int32_t type) {
  if (type < 1 || type > kDiagnosticTypeCount) return {};
  // Diagnostic texts follow the error codes, so the last code, 48, serves as the offset: type 3
  // reads index 51, the loss of significance text.
  return kMessages[static_cast<size_t>(kInterpOkLast + type)];
}

std::wstring_view UserErrorText(int32_t code) {
  // Code 0 is kept out of this branch because its user text is an empty placeholder; it falls
  // through to the interpreter's "OK".
  if (code >= 1 && code < static_cast<int32_t>(kUserTexts.size())) return kUserTexts[static_cast<size_t>(code)];
  // The limit is the number of error codes, not the table size, so codes 49 to 55 never return a
  // diagnostic's text.
  if (code < 0 || code >= kInterpErrorCount) return {};
  // Reached by code 0 and codes 42 to 48; code 42, for example, gives "Unsupported Vector
  // operation !".
  return kMessages[static_cast<size_t>(code)];
}

}  // namespace interp
