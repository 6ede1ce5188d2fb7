// Numbers and texts of the options dialogs, and the visitor's step on one option (see option_text.h).
#include "dialogs/options/option_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>

#include "afxwin.h"
#include "dialogs/options/engine_dialog.h"
#include "modelformat/engine_params.h"

namespace {

// Turns option values into text and back, and carries a named get or set to the option it
// concerns. Macro text and the texts held for options use ".", while fields use the host's
// separator; LocalNumberText leads from the first to the second and ParseFieldNumber reads either.
// VisitEntries picks the entry, its parameter and its option value, and VisitOption then does the
// get or set. No state is kept between calls: results go into the arguments.
constexpr double kNoLimit = 2147483647.0;

}  // namespace

// Tries 6 to 17 significant digits and stops at the first text that reads back equal: 1234567
// fails at six (1.23457e+06) and passes at seven. A round number may come out with an exponent,
// 1000000 as "1e+06". Seventeen digits are enough for a finite double; NaN never compares equal
// and keeps the last text.
CString MacroNumber(double value) {
  // %g with as few significant digits as still read back as the same double.
  char buffer[64] = "0";
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    double back = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + std::strlen(buffer), back);
    if (error == std::errc() && back == value) break;
  }
  CString out;
  for (const char* p = buffer; *p; ++p) out += static_cast<wchar_t>(*p);
  return out;
}

CString ShownNumber(double value) { return LocalNumberText(MacroNumber(value), AfxGetDecimalSeparator()); }

CString IntegerText(int64_t value) { return CString(std::to_wstring(value).c_str()); }

CString LocalNumberText(const CString& text, wchar_t separator) {
  CString out = text;
  if (separator != L'.') out.Replace(L'.', separator);
  return out;
}

// Each character is checked before the conversion, so inner spaces, grouping marks and words such
// as "inf" are refused. With "," as separator "1,5" gives 1.5 and "1.5" gives none; with `whole`
// both give none.
std::optional<double> ParseFieldNumber(const CString& typed, wchar_t separator, bool whole) {
  CString text = typed;
  text.Trim();
  if (text.IsEmpty()) return std::nullopt;
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c == separator && !whole) narrow += '.';
    else if ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || (!whole && (c == L'e' || c == L'E')))
      narrow += static_cast<char>(c);
    else return std::nullopt;
  }
  const char* begin = narrow.c_str();
  // std::from_chars accepts no leading plus, so it is stepped over.
  if (*begin == '+') ++begin;
  const char* end = narrow.c_str() + narrow.size();
  if (whole) {
    // Sign and digits; a number beyond 32 bits saturates and so stays outside every field's range.
    bool negative = false;
    if (*begin == '-') negative = true, ++begin;
    if (begin == end) return std::nullopt;
    double value = 0;
    for (const char* p = begin; p != end; ++p) {
      if (*p < '0' || *p > '9') return std::nullopt;
      value = std::min(value * 10 + (*p - '0'), 1e12);
    }
    return negative ? -value : value;
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // The conversion must use up the whole text: "1-2" stops at the minus and "1e999" is out of
  // range, so both give none.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The bounds are tested before the cast because casting an out-of-range double to int32_t is
// undefined. NaN gives 0 and -2.7 gives -2.
int32_t SaturatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int32_t>(std::trunc(value));
}

// `found` matters only for the cutoff, where a stored 0 shows as "0" and a missing name as empty.
CString EmptyTextOrNumber(const OptionField& f, double value, bool found) {
  switch (f.empty) {
    case EmptyText::kNoLimit:
      return SaturatedInt(value) == kNoLimit ? CString() : IntegerText(SaturatedInt(value));
    case EmptyText::kNoSeed:
      return SaturatedInt(value) == -1 ? CString() : IntegerText(SaturatedInt(value));
    case EmptyText::kNoCutoff:
      return found && std::isfinite(value) ? MacroNumber(value) : CString();
    case EmptyText::kNone: break;
  }
  return f.kind == OptionKind::kIntText ? IntegerText(SaturatedInt(value)) : MacroNumber(value);
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

CString OptionsCaption() {
  CString caption = LoadText(2001);
  return caption.IsEmpty() ? CString(L"Ambrel V7.0") : caption;
}

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Table order decides when several names reach the field; with no entry the hidden name serves.
// `field` must be a valid index.
CString DefaultFieldCaption(const EngineDialogTable& table, int field) {
  for (const VisitEntry& entry : table.visits)
    if (entry.field == field) return CString(entry.name);
  return CString(table.fields[static_cast<size_t>(field)].key);
}

bool VisitOption(bool set, const OptionField& f, OptionValue& v, const CEngineParam& param, double& value) {
  const double x = value;
  // NaN fails these comparisons, so the kinds that test the range refuse to set it. A get ignores
  // both flags.
  const bool inRange = param.m_minimum <= x && x <= param.m_maximum;
  const bool whole = inRange && x == std::trunc(x);
  switch (f.kind) {
    case OptionKind::kDouble:
      if (!set) return value = v.number, true;
      if (!inRange) return false;
      v.number = x;
      return true;
    case OptionKind::kInt:
      if (!set) return value = v.whole, true;
      if (!whole) return false;
      v.whole = static_cast<int32_t>(x);
      return true;
    case OptionKind::kCheck:
      // A check box holds 0 or 1 only, whatever the parameter's range (Scaling runs from -1).
      if (!set) return value = v.check, true;
      v.check = x != 0 ? 1 : 0;
      return true;
    case OptionKind::kRadio: {
      // Button codes start at the parameter's minimum: from 1, code 2 is the second button. A get
      // with no button on leaves `value` as it came and still answers true.
      const double first = param.m_minimum;
      if (!set) {
        for (int b = 0; b < f.buttons; ++b)
          if (v.radio[static_cast<size_t>(b)]) value = first + b;
        return true;
      }
      if (!whole) return false;
      bool any = false;
      for (int b = 0; b < f.buttons; ++b) {
        v.radio[static_cast<size_t>(b)] = first + b == x ? 1 : 0;
        any = any || v.radio[static_cast<size_t>(b)];
      }
      // A code inside the parameter's range but past the last button selects the first, so a set
      // always leaves a choice: three buttons from 0 and code 4 give button 0.
      if (!any) v.radio[0] = 1;
      return true;
    }
    case OptionKind::kIntText:
    case OptionKind::kDoubleText: {
      // A get reads the text and changes nothing; a set empties the text only where empty means
      // the same as the number (no limit), so a seed or cutoff of 0 stays 0.
      const bool isWhole = f.kind == OptionKind::kIntText;
      if (!set) {
        // An empty cutoff is none: the parameter's default, which the engine takes for no cutoff.
        if (v.text.IsEmpty()) value = f.empty == EmptyText::kNoCutoff ? param.m_default : 0;
        else value = ParseFieldNumber(v.text, L'.', false).value_or(0);
        return true;
      }
      if (isWhole ? !whole : !inRange) return false;
      // The range check has already run, so 0 gets here only if the parameter allows it. After
      // 2147483647 is set, a get answers 0, the other spelling of no limit.
      if (f.empty == EmptyText::kNoLimit && (x == 0 || x == kNoLimit)) v.text.Empty();
      else v.text = isWhole ? IntegerText(static_cast<int64_t>(x)) : MacroNumber(x);
      return true;
    }
  }
  return false;
}

bool VisitEntries(const std::vector<VisitEntry>& entries, const std::vector<OptionField>& fields,
                  std::vector<OptionValue>& values, const CEngineParamCollection& params, int operation,
                  int32_t* position, const std::wstring& name, double* value) {
  if (position) *position = 0;
  if (!value || (operation != 0 && operation != 1)) return false;
  for (const VisitEntry& entry : entries) {
    if (!SameNameNoCase(entry.name, name)) continue;
    const CEngineParam* param = params.FindByName(entry.parameter ? entry.parameter : entry.name);
    // A matching name whose parameter is absent does not end the search; a later entry may still
    // fit.
    if (!param) continue;
    const OptionField& f = fields[static_cast<size_t>(entry.field)];
    OptionValue& v = values[static_cast<size_t>(entry.field)];
    if (!entry.reversed) return VisitOption(operation == 1, f, v, *param, *value);
    // The same buttons numbered from the last one.
    std::reverse(v.radio.begin(), v.radio.begin() + f.buttons);
    const bool answer = VisitOption(operation == 1, f, v, *param, *value);
    // Turned back after a get too, since the option's own array was reversed. With three buttons
    // and a minimum of 1, setting code 1 turns on the third button.
    std::reverse(v.radio.begin(), v.radio.begin() + f.buttons);
    return answer;
  }
  return false;
}
