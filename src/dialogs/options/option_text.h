// Helpers the options dialogs share: numbers as recorded macro text ("." and enough digits
// to read back the same double) and as typed into fields (the host's decimal separator), the text
// of an option held as text, strings of the add-in's table, the options' message caption,
// and one visitor step on one option.
#pragma once

#include <afx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/options/option_fields.h"

class CEngineParam;
class CEngineParamCollection;
struct OptionValue;

// The shortest text that reads back as the same double, with ".".
CString MacroNumber(double value);
// A number as a field or a message shows it: the shortest text, with the host's separator.
CString ShownNumber(double value);
CString IntegerText(int64_t value);
// A "." number text with the given separator instead.
CString LocalNumberText(const CString& text, wchar_t separator);
// The whole text as a number with `separator` as decimal separator; an integer only (sign and
// digits) when `whole`. None when the text is no such number.
std::optional<double> ParseFieldNumber(const CString& text, wchar_t separator, bool whole);
// The number truncated toward zero into 32 bits (saturated).
int32_t SaturatedInt(double value);
// The text a field held as text shows for a number: empty where empty has its meaning (no limit
// for 2147483647, no seed for -1, no cutoff for a missing name), otherwise the number.
CString EmptyTextOrNumber(const OptionField& field, double value, bool found);

CString LoadText(UINT id);
CString OptionsCaption();  // "Ambrel V7.0"
bool SameNameNoCase(const std::wstring& a, const std::wstring& b);
// A field's name when no window tells its label: the first public name that reaches it.
CString DefaultFieldCaption(const EngineDialogTable& table, int field);


// One visitor get (set false: `value` := the member's value) or set (the member := `value` when
// the parameter's range allows it) on one option; see CEngineDialog::VisitParameter.
bool VisitOption(bool set, const OptionField& field, OptionValue& member, const CEngineParam& param, double& value);
// The parameter visitor over a list of entries: operation 0 gets, 1 sets. The first entry whose
// name matches (any case) and whose parameter the collection holds decides; none: false.
bool VisitEntries(const std::vector<VisitEntry>& entries, const std::vector<OptionField>& fields,
                  std::vector<OptionValue>& values, const CEngineParamCollection& params, int operation,
                  int32_t* position, const std::wstring& name, double* value);
