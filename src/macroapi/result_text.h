// How the texts around a solve's result are put together from the string table: the message for a
// result code (with the constraint suffix, the size reason of code 8 and the interpreter's error
// of codes 9 and 12), the interpreter's error text, and the report titles an engine offers for a
// result. Plain functions of the facts read from the solve context, so that every rule can be
// checked against the string table alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ambrel::Macro {

using StringLookup = std::function<std::wstring(unsigned id)>;

// String ids.
inline constexpr unsigned kFirstResultText = 1300;    // + code, codes 0 to 24
inline constexpr int32_t kLastTabledResult = 24;
inline constexpr int32_t kUnexpectedResult = 999;
inline constexpr unsigned kUnexpectedText = 1747;
inline constexpr unsigned kAtCellFormat = 1312;       // "%s at cell %s."
inline constexpr unsigned kTooManyVariablesText = 1326;
inline constexpr unsigned kTooManyConstraintsText = 1327;
inline constexpr unsigned kTooManyIntegersText = 1328;
inline constexpr unsigned kAllSatisfiedText = 1335;
inline constexpr unsigned kNotAllSatisfiedText = 1336;
inline constexpr unsigned kFirstDiagnosticText = 1699;  // + diagnostic type 1 to 3
inline constexpr int32_t kLastTabledDiagnostic = 3;
inline constexpr unsigned kFirstInterpreterErrorText = 1702;  // + error code 1 to 41
inline constexpr int32_t kLastTabledInterpreterError = 41;
inline constexpr unsigned kUserStopText = 1703;
inline constexpr unsigned kAdviceText = 1744;
inline constexpr unsigned kOtherResultFormat = 7101;       // "... result code %d."
inline constexpr unsigned kOtherInterpreterErrorFormat = 7102;  // "... error %d"
inline constexpr unsigned kOtherDiagnosticFormat = 7103;   // "... diagnostic %d"
inline constexpr unsigned kFunctionFormat = 7104;          // "%s: %s", the message and the function's name
inline constexpr unsigned kProjectDeniedText = 7105;       // the text of interpreter error 46
inline constexpr unsigned kLinkedBookText = 7113;          // interpreter error 24 naming the workbook
inline constexpr int32_t kProjectDeniedError = 46;
inline constexpr int32_t kLinkedBookError = 24;  // external workbook
inline constexpr int32_t kResultTypeMismatchError = 32;  // a model cell's value is text or a logical
inline constexpr int32_t kVariableFormulaError = 35;     // a variable cell holds a formula
inline constexpr int32_t kErrorValueReturnedError = 40;  // a cell's value is an error value
inline constexpr unsigned kNameNumberFormat = 7106;       // "The name %s does not hold a number from %s to %s."
inline constexpr unsigned kNameWholeFormat = 7107;
inline constexpr unsigned kNameCellFormat = 7108;
inline constexpr unsigned kNameRangeFormat = 7109;
inline constexpr unsigned kNameRightSideFormat = 7110;
inline constexpr unsigned kNameAnyNumberFormat = 7111;
inline constexpr unsigned kNameAtLeastFormat = 7112;
inline constexpr unsigned kCircularReferenceText = 1725;
inline constexpr unsigned kIntegerCellFormat = 7114;  // an integer-kind constraint's cell that is no variable
inline constexpr unsigned kVariableTextText = 7115;        // the solve's fault 101: text in a variable cell
inline constexpr unsigned kVariableErrorValueText = 7116;  // the solve's fault 102: an error value there

struct ResultFacts {
  int32_t code = 0;
  std::optional<bool> constraintsSatisfied;  // the end-of-run record's flag; none without a record
  bool countsFeasibleSolutions = false;      // the engine's feature word has 0x80 (evolutionary)
  unsigned sizeReason = 0;                   // code 8: 1326, 1327, 1328, or 0 when none applies
  std::wstring formulaError;                 // codes 9 and 12: the interpreter's error text
  std::wstring modelFault;                   // code 13: the name or cell the model's read stopped at
};

// The message shown for a result.
std::wstring ComposeResultMessage(const ResultFacts& facts, const StringLookup& text);

struct FormulaErrorFacts {
  int32_t error = 0;       // interpreter error code (0: none)
  int32_t diagnostic = 0;  // diagnostic type (0: none)
  std::wstring cell;       // the cell in display form; empty when none is known
  bool advice = true;      // append the advice line where it can help
  bool recalculationRoad = false;  // the cells were evaluated by the spreadsheet's recalculation
  bool modelCellShowsError = false;  // the sheet shows an error value in a model cell: recalculated alike
  std::wstring function;   // the worksheet function the error is about; empty when none
};

// Why a model's names could not be read (code 13): the name and what it fails to hold, or the cell
// of a circular chain (`subject` then in display form).
struct ModelFaultFacts {
  int32_t kind = 0;  // ModelFaultKind of the solve core
  std::wstring subject;
  double lowest = 0;
  double highest = 0;
};
std::wstring ComposeModelFaultText(const ModelFaultFacts& facts, const StringLookup& text);

std::wstring ComposeFormulaErrorMessage(const FormulaErrorFacts& facts, const StringLookup& text);

struct ReportFacts {
  int32_t result = 0;
  bool hasRunRecord = false;            // the end-of-run record exists
  int32_t reportClass = 0, qualifier = 0;
  std::optional<intptr_t> stringTableKind;  // the first word of the engine's string table record
  bool scalingCells = false;            // the size or list record's fourth word is not 0
  int32_t storedSolutions = 0;
  bool intervalGlobalEngine = false;    // the engine named "Standard Interval Global"
};

// The titles a built-in engine offers. `workbookTitles`, when given, are the titles an engine's own
// macro workbook listed (used in place of the built-in choice by class).
std::vector<std::wstring> ComposeReportNames(const ReportFacts& facts,
                                             const std::vector<std::wstring>* workbookTitles = nullptr);

// Formats a text with one %d or two %s, as the string table's formats need.
std::wstring FormatNumber(const std::wstring& format, int32_t value);
std::wstring FormatTwoTexts(const std::wstring& format, const std::wstring& a, const std::wstring& b);

}  // namespace Ambrel::Macro
