// Error values (the spreadsheet's error numbers held in a value's real), the interpreter's own
// error codes and diagnostic types, and their texts.
#pragma once
#include <cstdint>
#include <string_view>

namespace interp {

// Spreadsheet error numbers n; a value of kind Error holds 0xE0040000 + n as a signed 32-bit
// integer converted to double.
enum SheetError : int32_t {
  kSheetErrorNull = 0,
  kSheetErrorDiv0 = 7,
  kSheetErrorValue = 15,
  kSheetErrorRef = 23,
  kSheetErrorName = 29,
  kSheetErrorNum = 36,
  kSheetErrorNA = 42,
  kSheetErrorPending = 44,  // a result that another evaluation must supply first
};

constexpr uint32_t kErrorValueBase = 0xE0040000u;
constexpr int32_t ErrorValueCode(int32_t n) { return static_cast<int32_t>(kErrorValueBase + static_cast<uint32_t>(n)); }
constexpr double ErrorValueReal(int32_t n) { return static_cast<double>(ErrorValueCode(n)); }

constexpr double kErrorNull = ErrorValueReal(kSheetErrorNull);
constexpr double kErrorDiv0 = ErrorValueReal(kSheetErrorDiv0);
constexpr double kErrorValue = ErrorValueReal(kSheetErrorValue);
constexpr double kErrorRef = ErrorValueReal(kSheetErrorRef);
constexpr double kErrorName = ErrorValueReal(kSheetErrorName);
constexpr double kErrorNum = ErrorValueReal(kSheetErrorNum);
constexpr double kErrorNA = ErrorValueReal(kSheetErrorNA);
constexpr double kErrorPending = ErrorValueReal(kSheetErrorPending);

// The error VARIANT code 0x800A07D0 + n of one of the seven spreadsheet errors becomes the error
// value code 0xE0040000 + n; any other code comes back unchanged.
uint32_t MapExcelErrorToCode(uint32_t code);
// A numeric kernel's status: 0 stays 0, -1 to -3 become #NUM!'s code, others come back unchanged.
int32_t MapStatusToNumError(int32_t status);
// The spreadsheet's text of an error value ("#DIV/0!"), empty for a real that is no error code.
std::wstring_view ErrorValueText(double real);

// The interpreter's own error codes; the context keeps the first one of an evaluation.
enum InterpError : int32_t {
  kInterpOk = 0,
  kInterpInterrupt = 1,
  kInterpNoMemory = 2,
  kInterpOleError = 3,
  kInterpInvalidToken = 4,
  kInterpUnexpectedEnd = 5,
  kInterpInvalidArray = 6,
  kInterpInvalidNumber = 7,
  kInterpInvalidFraction = 8,
  kInterpInvalidExponent = 9,
  kInterpTooManyDigits = 10,
  kInterpRealOutOfRange = 11,
  kInterpIntegerOutOfRange = 12,
  kInterpInvalidExpression = 13,
  kInterpUndefinedIdentifier = 14,
  kInterpRangeFailure = 15,
  kInterpMissingOpen = 16,
  kInterpMissingClose = 17,
  kInterpWrongParameterCount = 18,
  kInterpTypeMismatch = 19,
  kInterpCodeOverflow = 20,
  kInterpExpressionTooLong = 21,
  kInterpSymbolTableFull = 22,
  kInterpCircularReference = 23,
  kInterpExternalWorkbook = 24,
  kInterpMultiArea = 25,
  kInterpFloatOverflow = 26,
  kInterpStackOverflow = 27,
  kInterpStackEmpty = 28,
  kInterpStringOverflow = 29,
  kInterpDivisionByZero = 30,
  kInterpUnfeasibleArgument = 31,
  kInterpResultTypeMismatch = 32,
  kInterpInvalidOperation = 33,
  kInterpInvalidByteCode = 34,
  kInterpVariableWithFormula = 35,
  kInterpVariableTwice = 36,
  kInterpMissingCountingPass = 37,
  kInterpUnknownFunction = 38,
  kInterpUnsupportedSheetFunction = 39,
  kInterpErrorValueReturned = 40,
  kInterpNonsmoothSpecial = 41,
  kInterpUnsupportedVector = 42,
  kInterpCorrelationError = 43,
  kInterpInvalidVariableIndex = 44,
  kInterpCircularNoConvergence = 45,
  kInterpVbaProjectDenied = 46,
  kInterpMultiRandomPerFormula = 47,
  kInterpOkLast = 48,
};
constexpr int32_t kInterpErrorCount = 49;

enum DiagnosticType : int32_t {
  kDiagNonsmooth = 1,
  kDiagUnfeasibleArgument = 2,
  kDiagSignificanceLoss = 3,
  kDiagUnknownFunction = 4,
  kDiagExternalWorkbook = 5,
  kDiagCircular = 6,
  kDiagCircularNoConvergence = 7,
};
constexpr int32_t kDiagnosticTypeCount = 7;

// The interpreter's message table: codes 0 to 48, then diagnostic type t at 48 + t; empty outside.
std::wstring_view InterpreterMessage(int32_t index);
// The interpreter's message of a diagnostic type 1 to 7; empty for other types.
std::wstring_view DiagnosticMessage(int32_t type);
// The text a user is shown for an error code: the user text of codes 1 to 41, the interpreter's
// message for the codes that have no user text of their own, empty for codes outside 0 to 48.
std::wstring_view UserErrorText(int32_t code);

}  // namespace interp
