// The result texts (see result_text.h).
#include "macroapi/result_text.h"

#include <cwchar>
#include <cwctype>
#include <iterator>

#include "solve/cell_faults.h"
#include "solve/run_driver.h"

namespace Ambrel::Macro {
namespace {

// Results that offer no report at all, not even one from an engine's workbook or from stored
// solutions. 18 to 20 have to be caught here because ComposeReportNames otherwise counts
// everything from 14 up as answerable.
bool NoReports(int32_t result) {
  return result == 8 || result == 13 || result == 18 || result == 19 || result == 20;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  // Equal lengths are required first, so the loop can index both strings with one counter.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Replaces the first occurrence of `placeholder`; the format stays as it is without one.
std::wstring ReplaceFirst(std::wstring format, const std::wstring& placeholder, const std::wstring& value) {
  const size_t at = format.find(placeholder);
  if (at != std::wstring::npos) format.replace(at, placeholder.size(), value);
  return format;
}

}  // namespace

// Only the literal "%d" is replaced; the text isn't run as a printf format, so other percent signs
// in it stay as they are.
std::wstring FormatNumber(const std::wstring& format, int32_t value) {
  return ReplaceFirst(format, L"%d", std::to_wstring(value));
}

std::wstring FormatTwoTexts(const std::wstring& format, const std::wstring& a, const std::wstring& b) {
  // The first value is put in before the second is looked for, so a "%s" inside it stays text.
  const size_t first = format.find(L"%s");
  if (first == std::wstring::npos) return format;
  // The search resumes behind the first placeholder. With a single "%s" in the format only the
  // first value is used and the second is dropped.
  const size_t second = format.find(L"%s", first + 2);
  std::wstring out = format.substr(0, first) + a;
  if (second == std::wstring::npos) return out + format.substr(first + 2);
  // For "%s at %s" the placeholders are at 0 and 6, so the middle part is 4 characters from
  // position 2, " at ".
  return out + format.substr(first + 2, second - first - 2) + b + format.substr(second + 2);
}

std::wstring ComposeResultMessage(const ResultFacts& facts, const StringLookup& text) {
  int32_t code = facts.code;
  if (code == kUnexpectedResult) return text(kUnexpectedText);
  // Must precede the table lookup, which adds the code to kFirstResultText and would otherwise
  // fetch an unrelated text for a negative or too large code.
  if (code < 0 || code > kLastTabledResult) return FormatNumber(text(kOtherResultFormat), code);

  std::wstring suffix;
  if (ReportsStopPoint(code) && facts.constraintsSatisfied)
    suffix = text(*facts.constraintsSatisfied ? kAllSatisfiedText : kNotAllSatisfiedText);
  // Done after the suffix was chosen, because ReportsStopPoint has to see the original code. 15
  // and 16 become 23 and 24, which select the wording for engines that count feasible solutions.
  if ((code == 15 || code == 16) && facts.countsFeasibleSolutions) code += 8;

  // An empty message means that no special text was found, and the tabled text is then used. A
  // size reason of 0 or an empty formula error therefore falls back by itself.
  std::wstring message;
  if (code == 8 && facts.sizeReason != 0) message = text(facts.sizeReason);
  if ((code == 9 || code == 12) && !facts.formulaError.empty()) message = facts.formulaError;
  // 12 is only a format for the interpreter's error; without one the code itself is named.
  if (message.empty()) message = code == 12 ? FormatNumber(text(kOtherResultFormat), code) : text(kFirstResultText + code);
  if (!suffix.empty()) message += L" " + suffix;
  if (code == 13 && !facts.modelFault.empty()) message += L" " + facts.modelFault;
  return message;
}

std::wstring ComposeModelFaultText(const ModelFaultFacts& facts, const StringLookup& text) {
  // Fifteen significant digits hide the binary rounding of a double, so 0.1 prints as 0.1. The
  // longest result, with sign and three-digit exponent, fits the 32 characters.
  const auto number = [](double v) {
    wchar_t buffer[32];
    std::swprintf(buffer, std::size(buffer), L"%.15G", v);
    return std::wstring(buffer);
  };
  // A bound of this size or beyond counts as no bound and isn't printed.
  constexpr double kLargest = 1e308;
  switch (facts.kind) {
    case 1:
    case 2:
      // Tested before the case of an open upper end alone, which would also match here and print
      // the huge lower bound.
      if (facts.lowest <= -kLargest && facts.highest >= kLargest) return ReplaceFirst(text(kNameAnyNumberFormat), L"%s", facts.subject);
      if (facts.highest >= kLargest)
        return FormatTwoTexts(text(kNameAtLeastFormat), facts.subject, number(facts.lowest));
      // This format has three places: the subject fills the first, which leaves two for the
      // bounds. Kinds 1 and 2 differ only here.
      return FormatTwoTexts(ReplaceFirst(text(facts.kind == 1 ? kNameNumberFormat : kNameWholeFormat), L"%s", facts.subject),
                            number(facts.lowest), number(facts.highest));
    case 3: return ReplaceFirst(text(kNameCellFormat), L"%s", facts.subject);
    case 4: return ReplaceFirst(text(kNameRangeFormat), L"%s", facts.subject);
    case 5: return ReplaceFirst(text(kNameRightSideFormat), L"%s", facts.subject);
    case 6: return FormatTwoTexts(text(kAtCellFormat), text(kCircularReferenceText), facts.subject);
    case 7: return ReplaceFirst(text(kIntegerCellFormat), L"%s", facts.subject);
    default: return {};
  }
}

// An interpreter error takes precedence; the diagnostic is used only when the error is 0. The text
// is built from the inside out: the fault, then the function around it, then the cell.
std::wstring ComposeFormulaErrorMessage(const FormulaErrorFacts& facts, const StringLookup& text) {
  std::wstring message;
  const bool hasCell = !facts.cell.empty();
  if (facts.error != 0) {
    const bool tabled = facts.error >= 1 && facts.error <= kLastTabledInterpreterError;
    // A linked-book error gets its own text only when the function is known; without one it goes
    // through the remaining choices like any other number.
    const bool linkedBook = facts.error == kLinkedBookError && !facts.function.empty();
    message = linkedBook ? text(kLinkedBookText)
              : tabled   ? text(kFirstInterpreterErrorText + static_cast<unsigned>(facts.error))
              : facts.error == kProjectDeniedError ? text(kProjectDeniedText)
              : facts.error == kCellFaultVariableText ? text(kVariableTextText)
              : facts.error == kCellFaultVariableErrorValue ? text(kVariableErrorValueText)
                                                            : FormatNumber(text(kOtherInterpreterErrorFormat), facts.error);
    if (!facts.function.empty()) message = FormatTwoTexts(text(kFunctionFormat), message, facts.function);
    // Errors below 4 end with a full stop even when a cell is known: 3 with a cell omits it, 4
    // with a cell names it.
    if (facts.error < 4 || !hasCell) message += L".";
    else message = FormatTwoTexts(text(kAtCellFormat), message, facts.cell);
  } else if (facts.diagnostic != 0) {
    const bool tabled = facts.diagnostic >= 1 && facts.diagnostic <= kLastTabledDiagnostic;
    message = tabled ? text(kFirstDiagnosticText + static_cast<unsigned>(facts.diagnostic))
                     : FormatNumber(text(kOtherDiagnosticFormat), facts.diagnostic);
    if (hasCell) message = FormatTwoTexts(text(kAtCellFormat), message, facts.cell);
    else message += L".";
  }
  // The advice is to solve on the recalculation road. It cannot help on that road itself, nor for a
  // fault the recalculation meets the same way: a model cell whose value is text or a logical, a
  // variable cell holding a formula, text or an error value (refused on either road), an error value
  // the spreadsheet computes (a function neither the interpreter nor the spreadsheet has is one),
  // nor where the sheet itself shows an error value in a model cell (an array past the limit).
  const bool sameOnBothRoads = facts.modelCellShowsError || facts.error == kResultTypeMismatchError ||
                               facts.error == kVariableFormulaError ||
                               facts.error == kErrorValueReturnedError || facts.error == kCellFaultVariableText ||
                               facts.error == kCellFaultVariableErrorValue;
  // A stop by the user is recognised by its text inside the composed message, not by a code. The
  // check for an empty text matters because find would report an empty string as present in every
  // message and suppress the advice.
  const std::wstring userStop = text(kUserStopText);
  if (facts.advice && !facts.recalculationRoad && !sameOnBothRoads &&
      (userStop.empty() || message.find(userStop) == std::wstring::npos))
    message += L"\r\n" + text(kAdviceText);
  return message;
}

// A null workbookTitles selects the built-in titles. A list that is present but empty still
// replaces them, leaving only the Scaling and Solutions entries added at the end.
std::vector<std::wstring> ComposeReportNames(const ReportFacts& facts, const std::vector<std::wstring>* workbookTitles) {
  std::vector<std::wstring> names;
  if (!facts.hasRunRecord || NoReports(facts.result)) return names;
  const int32_t r = facts.result, c = facts.reportClass, q = facts.qualifier;
  // True for results up to 7, for 10 and from 14 up; 8, 9, 11, 12 and 13 give no Answer report in
  // the classes that test it.
  const bool answerable = r <= 7 || r == 10 || r >= 14;
  bool solutionsAdded = false;
  if (workbookTitles) {
    // The workbook's own Solutions title is dropped, in any letter case, because the last step
    // adds it when at least two solutions are stored.
    for (const std::wstring& title : *workbookTitles)
      if (!EqualNoCase(title, L"Solutions")) names.push_back(title);
  } else {
    switch (c) {
      case 0:
        if (q == 4) names = {L"Feasibility"};
        else if (q == 5) names = {L"Feasibility", L"Feasibility-Bounds"};
        else if (q == 6) names = {L"Linearity"};
        break;
      case 1:
        // This engine offers Answer without the answerable test, so a result of 9 still lists it.
        // The string table kind is optional and must be tested for presence before its value is
        // compared.
        if (facts.intervalGlobalEngine) {
          names.push_back(L"Answer");
          if ((r == 0 || r == 1002) && facts.stringTableKind && *facts.stringTableKind == 11) {
            names.push_back(L"Solutions");
            solutionsAdded = true;
          }
        } else if (answerable) {
          names.push_back(L"Answer");
        }
        break;
      case 2:
      case 3:
        // Sensitivity needs result 0, 1, 14 or 17. A result of 2 offers Answer alone, and 12
        // offers nothing from this class.
        if (r <= 1 || r == 14 || r == 17) names = {L"Answer", L"Sensitivity"};
        else if (answerable) names = {L"Answer"};
        break;
      case 6: names = {L"Linearity"}; break;
      case 10:
        if (answerable) names = {L"Answer", L"Population"};
        break;
      case 11:
        names = {L"Answer", L"Solutions"};
        solutionsAdded = true;
        break;
      default: break;
    }
    // Applies to the built-in titles only. Class 2 with qualifier 1 and result 0 gives Answer,
    // Sensitivity, Limits.
    if (q == 1 && r <= 2) names.push_back(L"Limits");
  }
  if (facts.scalingCells && (r == 1 || r == 2 || r == 4 || r == 5 || r == 7)) names.push_back(L"Scaling");
  // One stored solution isn't enough for this report, and solutionsAdded keeps the title from
  // appearing twice.
  if (facts.storedSolutions >= 2 && !solutionsAdded) names.push_back(L"Solutions");
  return names;
}

}  // namespace Ambrel::Macro
